#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali {

// The stored sign-in without its access token: the only form of it the page ever receives.
Json sesion_publica(const Json& sesion);

// The stored sign-in made from the cloud's answers: the sign-in's `data` (d), the branch answer (or its
// stand-in when it failed) and the company answer (null when not fetched).
Json construir_sesion(const std::string& api, const std::string& token, const Json& d, const Json& sucursales_resp,
                      const Json& empresa_resp);

// Kind B: they take the core's lock only around their database steps.
Resultado<Json> iniciar_sesion(Nucleo& nucleo, std::string_view identificador, const std::string& clave);
Resultado<Json> verificar_sesion(Nucleo& nucleo);
Resultado<Json> cerrar_sesion(Nucleo& nucleo);

// Kind T: the caller holds the lock.
Resultado<Json> estado_sesion(Base& base);
Resultado<Json> elegir_sucursal(Base& base, std::int64_t id);

}  // namespace tindali
