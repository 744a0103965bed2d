#include "lib/json_seguro.hpp"

namespace tindali {
namespace {

bool profundidad_aceptable(std::string_view t) {
  int nivel = 0;
  bool en_texto = false, escape = false;
  for (char c : t) {
    if (en_texto) {
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') en_texto = false;
      continue;
    }
    if (c == '"') en_texto = true;
    else if (c == '[' || c == '{') {
      if (++nivel > kProfundidadMaxima) return false;
    } else if (c == ']' || c == '}') --nivel;
  }
  return true;
}

}  // namespace

std::optional<Json> leer_json(std::string_view texto) {
  if (!profundidad_aceptable(texto)) return std::nullopt;
  Json v = Json::parse(texto.begin(), texto.end(), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

std::string escribir_json(const Json& valor) { return valor.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace tindali
