/*
 * Trims every slash where two address parts meet, then writes one.
 */
#include "api/direccion.hpp"

namespace tindali {

std::string unir_direccion(std::string_view base, std::string_view ruta) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!ruta.empty() && ruta.front() == '/') ruta.remove_prefix(1);
  std::string s;
  s.reserve(base.size() + 1 + ruta.size());
  // The slash stays even beside an empty part: "a//" and "" give "a/".
  s.append(base).push_back('/');
  s.append(ruta);
  return s;
}

}  // namespace tindali
