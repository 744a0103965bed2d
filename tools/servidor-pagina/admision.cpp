#include "admision.hpp"

#include <openssl/crypto.h>

#include <cstdint>
#include <limits>

#include "lib/entero_decimal.hpp"
#include "lib/json_seguro.hpp"
#include "pagina/puente_servidor.hpp"

namespace tindali {
namespace {

bool token_valido(const std::string& dado, const std::string& esperado) {
  return dado.size() == esperado.size() && CRYPTO_memcmp(dado.data(), esperado.data(), dado.size()) == 0;
}

Rechazo texto(int estado, std::string t) { return {estado, std::move(t), "text/plain; charset=utf-8"}; }

// Commands are answered in JSON, so the page's bridge rejects with the text itself.
Rechazo json(int estado, const std::string& error) {
  return {estado, escribir_json({{"ok", false}, {"error", error}}), "application/json"};
}

}  // namespace

std::optional<Rechazo> admitir_peticion(const httplib::Request& req, const ReglasAdmision& reglas) {
  if (req.get_header_value_count("Host") != 1 || req.get_header_value("Host") != reglas.host)
    return texto(421, "servidor-pagina solo atiende en http://" + reglas.host + "/");
  if (req.method == "GET" || req.method == "HEAD") return std::nullopt;
  if (req.path != kRutaComando) return texto(404, "no encontrado");
  if (req.method != "POST") return texto(405, "método no permitido");
  // Before anything else of a command: without this run's token nothing is read and nothing runs.
  if (!token_valido(req.get_header_value(std::string(kCabeceraToken)), reglas.token))
    return json(403, "token ausente o equivocado");
  if (req.has_header("Transfer-Encoding") || !req.has_header("Content-Length"))
    return json(411, "petición de comando sin longitud");
  const auto largo = req.get_header_value_count("Content-Length") == 1
                         ? leer_entero_decimal(req.get_header_value("Content-Length"), 0,
                                               std::numeric_limits<std::int64_t>::max())
                         : std::nullopt;
  if (!largo) return json(400, "petición de comando mal formada");
  if (static_cast<std::uint64_t>(*largo) > reglas.cuerpo_maximo)
    return json(413, "el comando es demasiado grande: " + std::to_string(*largo) + " bytes, el máximo es " +
                         std::to_string(reglas.cuerpo_maximo));
  return std::nullopt;
}

}  // namespace tindali
