#pragma once
#include <string_view>

#include "db/base.hpp"

namespace tindali {

// Removes the local sign-in: `sesion`, `turno` and `descorche_activo`. Each removal is attempted even
// when another fails. The caller holds the core's lock.
void limpiar_sesion(Base& base);

// The same, for a 401 to a request that carried `token`: nothing is removed when the stored sign-in
// now holds another token (the user signed in again while the request was in flight).
void limpiar_sesion_de(Base& base, std::string_view token);

}  // namespace tindali
