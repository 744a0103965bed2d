#include "plataforma/entorno_grafico.hpp"

#include <cstdlib>

namespace tindali {

std::vector<std::pair<std::string, std::string>> entorno_grafico() {
  std::vector<std::pair<std::string, std::string>> r;
  for (const char* nombre : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG"})
    if (const char* v = std::getenv(nombre); v && *v) r.emplace_back(nombre, v);
  return r;
}

}  // namespace tindali
