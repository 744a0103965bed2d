/*
 * Reads loosely typed cloud answers: en_ruta follows nested members and yields a null where a step
 * is missing, which texto_de_valor then turns into nothing, so callers need no checks between.
 */
#include "sesion/texto_de_valor.hpp"

#include "lib/texto.hpp"
#include "sesion/conversion_lectura.hpp"

namespace tindali {

std::optional<std::string> texto_de_valor(const Json& v) {
  if (v.is_string()) {
    const auto t = recortar(v.get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(t);
  }
  if (const auto n = lectura::entero(v)) return std::to_string(*n);
  return std::nullopt;
}

const Json& en_ruta(const Json& raiz, std::initializer_list<const char*> ruta) {
  const Json* v = &raiz;
  for (const char* paso : ruta) v = &lectura::miembro(*v, paso);
  return *v;
}

}  // namespace tindali
