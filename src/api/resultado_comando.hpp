#pragma once
#include "api/resultado_api.hpp"
#include "lib/nucleo.hpp"

namespace tindali {

// What a command gives the page for a cloud outcome. Takes the core's lock only to sign out on 401,
// so the caller must not hold it.
Resultado<Json> resultado_comando(ResultadoApi resultado, Nucleo& nucleo);

}  // namespace tindali
