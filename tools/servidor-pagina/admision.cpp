#include "admision.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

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

bool igual_sin_caso(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The items of a comma-separated header value, without their surrounding blanks.
std::vector<std::string_view> lista_cabecera(std::string_view v) {
  std::vector<std::string_view> r;
  while (!v.empty()) {
    const auto coma = v.find(',');
    auto item = v.substr(0, coma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (!item.empty()) r.push_back(item);
    if (coma == std::string_view::npos) break;
    v.remove_prefix(coma + 1);
  }
  return r;
}

// A key is 16 bytes in base64: 22 characters of the alphabet and "==".
bool clave_canal_valida(std::string_view k) {
  if (k.size() != 24 || !k.ends_with("==")) return false;
  return std::all_of(k.begin(), k.end() - 2, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; });
}

// The channel's opening: only from the page of this address (a browser always names the page's
// origin), with this run's token, and a handshake this server speaks.
std::optional<Rechazo> admitir_canal(const httplib::Request& req, const ReglasAdmision& reglas) {
  if (req.method != "GET") return texto(405, "método no permitido");
  if (req.get_header_value_count("Origin") != 1 || req.get_header_value("Origin") != "http://" + reglas.host)
    return texto(403, "origen no admitido");
  bool protocolo = false, token = false;
  // The items are views into these strings: they must outlive the loops.
  const std::string protocolos = req.get_header_value("Sec-WebSocket-Protocol");
  const std::string conexion = req.get_header_value("Connection");
  for (auto p : lista_cabecera(protocolos)) {
    if (p == kProtocoloCanal) protocolo = true;
    else if (p.starts_with(kPrefijoTokenCanal) && token_valido(std::string(p.substr(kPrefijoTokenCanal.size())), reglas.token))
      token = true;
  }
  if (!token) return texto(403, "token ausente o equivocado");
  if (!protocolo) return texto(400, "falta el subprotocolo " + std::string(kProtocoloCanal));
  if (req.get_header_value("Sec-WebSocket-Version") != "13") return texto(426, "versión de WebSocket no admitida");
  if (req.get_header_value_count("Sec-WebSocket-Key") != 1 || !clave_canal_valida(req.get_header_value("Sec-WebSocket-Key")))
    return texto(400, "clave de WebSocket inválida");
  if (req.has_header("Transfer-Encoding") || req.has_header("Content-Length")) return texto(400, "la apertura no lleva cuerpo");
  // Last: a refused request is asked again with "Connection: close" in place of its own, and must
  // meet the same refusal.
  bool mejora = false;
  for (auto c : lista_cabecera(conexion)) mejora = mejora || igual_sin_caso(c, "upgrade");
  if (!mejora || !igual_sin_caso(req.get_header_value("Upgrade"), "websocket"))
    return texto(400, "se espera la apertura de un WebSocket");
  return std::nullopt;
}

}  // namespace

std::optional<Rechazo> admitir_peticion(const httplib::Request& req, const ReglasAdmision& reglas) {
  if (req.get_header_value_count("Host") != 1 || req.get_header_value("Host") != reglas.host)
    return texto(421, "servidor-pagina solo atiende en http://" + reglas.host + "/");
  if (req.path == kRutaCanal) return admitir_canal(req, reglas);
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
