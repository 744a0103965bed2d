#include "sesion/monedero_defecto.hpp"

namespace tindali {

std::optional<std::int64_t> monedero_por_defecto(Base& base) {
  auto s = base.cache("SELECT id FROM monedero WHERE activo = 1 ORDER BY (tipo = 'MENOR') DESC, orden ASC LIMIT 1");
  if (!s) return std::nullopt;
  auto fila = s->paso();
  if (!fila || !*fila) return std::nullopt;
  return s->entero_opcional(0);
}

}  // namespace tindali
