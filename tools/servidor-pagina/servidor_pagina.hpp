#pragma once
#include <httplib.h>

#include <expected>
#include <string>

#include "nucleo/despachador.hpp"
#include "lib/pool_trabajo.hpp"

namespace tindali {

// The embedded page and the commands over HTTP, on 127.0.0.1 only. Every command must carry the
// per-run token; files are served to any loopback request.
class ServidorPagina {
public:
  ServidorPagina(Despachador& despachador, const Ajustes& ajustes, std::string token);
  ~ServidorPagina();

  // Binds 127.0.0.1:puerto (0 picks a free port) and answers the chosen port.
  std::expected<int, std::string> escuchar(int puerto);
  void servir();   // until detener()
  void detener();
  const std::string& token() const { return token_; }

private:
  void archivo(const httplib::Request& req, httplib::Response& res) const;
  void comando(const httplib::Request& req, httplib::Response& res);

  Despachador& despachador_;
  std::string politica_;
  std::string token_;
  PoolTrabajo hilo_t_{1};  // kind T commands, one at a time, in arrival order
  httplib::Server http_;
};

}  // namespace tindali
