/*
 * Reads and writes single settings as text. The JSON pair is layered on the text pair, so the SQL
 * stays in config_leer and config_guardar.
 */
#include "db/config.hpp"

#include "lib/json_seguro.hpp"

namespace tindali {

Resultado<std::optional<std::string>> config_leer(Base& base, std::string_view clave) {
  auto st = base.cache("SELECT valor FROM config WHERE clave = ?1");
  if (!st) return std::unexpected(st.error());
  st->enlazar(1, clave);
  auto fila = st->paso();
  if (!fila) return std::unexpected(fila.error());
  // A missing row is a success that holds nothing, so a caller can tell it from a failed read.
  if (!*fila) return std::optional<std::string>();
  return st->texto_opcional(0);
}

std::optional<Json> config_leer_json(Base& base, std::string_view clave) {
  auto texto = config_leer(base, clave);
  if (!texto || !*texto) return std::nullopt;
  return leer_json(**texto);
}

Resultado<> config_guardar(Base& base, std::string_view clave, std::optional<std::string_view> valor) {
  if (!valor) {
    auto st = base.cache("DELETE FROM config WHERE clave = ?1");
    if (!st) return std::unexpected(st.error());
    return st->enlazar(1, clave).ejecutar();
  }
  // One statement inserts or replaces, so no read has to come first; ?2 is bound once and serves
  // both places.
  auto st = base.cache("INSERT INTO config (clave, valor) VALUES (?1, ?2) ON CONFLICT(clave) DO UPDATE SET valor = ?2");
  if (!st) return std::unexpected(st.error());
  return st->enlazar(1, clave).enlazar(2, *valor).ejecutar();
}

Resultado<> config_guardar_json(Base& base, std::string_view clave, const std::optional<Json>& valor) {
  if (!valor) return config_guardar(base, clave, std::nullopt);
  return config_guardar(base, clave, escribir_json(*valor));
}

}  // namespace tindali
