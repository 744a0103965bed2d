#pragma once
#include "api/resultado_api.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali {

// What a command gives the page for a cloud outcome. `token` is the one the request carried: a 401 signs
// out only while that token is still the stored one, so a late 401 for an old sign-in cannot end a newer
// one. Takes the core's lock only to sign out, so the caller must not hold it.
Resultado<Json> resultado_comando(ResultadoApi resultado, Nucleo& nucleo, std::string_view token);

}  // namespace tindali
