#include "api/resultado_comando.hpp"

#include "db/limpiar_sesion.hpp"

namespace tindali {

Resultado<Json> resultado_comando(ResultadoApi resultado, Nucleo& nucleo, std::string_view token) {
  if (auto* ok = std::get_if<api::Ok>(&resultado)) return std::move(ok->valor);
  if (std::holds_alternative<api::SesionCerrada>(resultado)) {
    auto base = nucleo.base();
    limpiar_sesion_de(*base, token);
    return std::unexpected(std::string("SESION_CERRADA"));
  }
  if (auto* e = std::get_if<api::ErrorApi>(&resultado)) return std::unexpected(std::move(e->mensaje));
  return std::unexpected("SIN_RED: " + std::get<api::SinRed>(resultado).mensaje);
}

}  // namespace tindali
