#include "api/mensaje_error.hpp"

#include <array>

#include "api/resultado_api.hpp"

namespace tindali {

std::string mensaje_de_error(const Json& valor) {
  if (!valor.is_object()) return kMensajeErrorGenerico;
  static constexpr std::array kMiembros = {"detalle", "message", "error", "mensaje"};
  for (const char* m : kMiembros) {
    auto it = valor.find(m);
    if (it == valor.end()) continue;
    // The first present member decides, even when it is not text.
    if (it->is_string()) return it->get<std::string>();
    return kMensajeErrorGenerico;
  }
  return kMensajeErrorGenerico;
}

}  // namespace tindali
