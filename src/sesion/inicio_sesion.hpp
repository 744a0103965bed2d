#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "lib/nucleo.hpp"

namespace tindali {

// The stored sign-in without its access token: the only form of it the page ever receives.
Json sesion_publica(const Json& sesion);

// Kind B: they take the core's lock only around their database steps.
Resultado<Json> iniciar_sesion(Nucleo& nucleo, std::string_view identificador, const std::string& clave);
Resultado<Json> verificar_sesion(Nucleo& nucleo);
Resultado<Json> cerrar_sesion(Nucleo& nucleo);

// Kind T: the caller holds the lock.
Resultado<Json> estado_sesion(Base& base);
Resultado<Json> elegir_sucursal(Base& base, std::int64_t id);

}  // namespace tindali
