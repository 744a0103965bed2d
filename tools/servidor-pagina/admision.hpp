#pragma once
#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

#include "http_acotado.hpp"

namespace tindali {

// What servidor-pagina demands of a request before it reads any of its body.
struct ReglasAdmision {
  std::string host;   // "127.0.0.1:PORT", the address it printed
  std::string token;  // this run's
  std::size_t cuerpo_maximo;
};

// Only the printed address is answered (a page of another site whose name was made to point at
// 127.0.0.1 sends its own name as Host); page files are served to it; a command must carry the
// token and declare a length within the maximum; the channel's opening must come from the page of
// this address, with the token, as a WebSocket handshake. Anything else is refused.
std::optional<Rechazo> admitir_peticion(const httplib::Request& req, const ReglasAdmision& reglas);

}  // namespace tindali
