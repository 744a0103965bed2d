#pragma once
// The operating system's half of enviar_http: one file per system (linux/, windows/), chosen by CMake.
// It is given the absolute deadline; enviar_http checks the request first and sorts the result after.
#include <chrono>

#include "api/transporte_http.hpp"

namespace tindali::so {

ResultadoHttp intercambio_http(const PeticionHttp& peticion, std::chrono::steady_clock::time_point plazo);

}  // namespace tindali::so
