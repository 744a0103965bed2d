#pragma once
#include "db/base.hpp"

namespace tindali {

// Removes the local sign-in: `sesion`, `turno` and `descorche_activo`. Each removal is attempted even
// when another fails. The caller holds the core's lock.
void limpiar_sesion(Base& base);

}  // namespace tindali
