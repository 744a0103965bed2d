#pragma once
#include "api/resultado_api.hpp"
#include "nucleo/ajustes.hpp"

namespace tindali {

// One request to the cloud on a client of its own. Never fails other than as one of the four outcomes.
// Time-outs, the extra trusted CA and the version for the user agent come from the built-in settings.
ResultadoApi llamar_api(const Ajustes& ajustes, const PeticionApi& peticion);

}  // namespace tindali
