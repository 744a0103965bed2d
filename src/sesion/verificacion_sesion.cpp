#include "api/llamar_api.hpp"
#include "api/sesion_api.hpp"
#include "sesion/inicio_sesion.hpp"
#include "db/limpiar_sesion.hpp"

namespace tindali {

Resultado<Json> verificar_sesion(Nucleo& n) {
  Resultado<SesionApi> s;
  {
    auto base = n.base();
    s = sesion_api(*base, n.ajustes());
  }
  if (!s) return std::unexpected(s.error());
  auto r = llamar_api(n.ajustes(), {s->base, "GET", "auth/verify", s->token, std::nullopt});
  // A page that is not JSON comes from whoever stands between the till and the cloud (a captive portal).
  if (auto* ok = std::get_if<api::Ok>(&r)) return Json(ok->legible ? "activa" : "sin_red");
  if (std::holds_alternative<api::SesionCerrada>(r)) {
    auto base = n.base();
    limpiar_sesion_de(*base, s->token);
    return Json("cerrada");
  }
  // An error reported by the cloud counts as no network: the heartbeat only asks "still signed in?".
  return Json("sin_red");
}

Resultado<Json> cerrar_sesion(Nucleo& n) {
  Resultado<SesionApi> s;
  {
    auto base = n.base();
    s = sesion_api(*base, n.ajustes());
  }
  // Signing out never depends on the cloud: its answer is not read.
  if (s) (void)llamar_api(n.ajustes(), {s->base, "POST", "auth/logout", s->token, std::nullopt});
  auto base = n.base();
  limpiar_sesion(*base);
  return Json(nullptr);
}

}  // namespace tindali
