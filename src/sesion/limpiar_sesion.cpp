#include "sesion/limpiar_sesion.hpp"

#include "db/config.hpp"

namespace tindali {

void limpiar_sesion(Base& base) {
  for (const char* clave : {"sesion", "turno", "descorche_activo"}) (void)config_guardar(base, clave, std::nullopt);
}

}  // namespace tindali
