#include "db/pendientes_sync.hpp"

namespace tindali {

Resultado<std::int64_t> pendientes_sync(Base& base) {
  auto s = base.cache("SELECT COUNT(*) FROM cola_sync");
  if (!s) return std::unexpected(s.error());
  auto fila = s->paso();
  if (!fila) return std::unexpected(fila.error());
  return *fila ? s->entero(0) : 0;
}

}  // namespace tindali
