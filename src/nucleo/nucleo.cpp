/*
 * Start-up runs in a fixed order: folders, folder lock, key protection, store. The first failing
 * step that reports an error ends it with that error.
 */
#include "nucleo/nucleo.hpp"

#include "db/apertura.hpp"
#include "plataforma/carpetas.hpp"

namespace tindali {

Resultado<std::shared_ptr<Nucleo>> iniciar_nucleo(Ajustes ajustes, Plataforma plataforma) {
  // A folder already set by the caller is kept; only an empty one is resolved from the application
  // id.
  if (ajustes.carpeta_datos.empty()) {
    auto c = carpeta_datos_usuario(ajustes.id_app);
    if (!c) return std::unexpected(c.error());
    ajustes.carpeta_datos = *c;
  }
  if (ajustes.carpeta_secreto.empty()) {
    auto c = carpeta_config_usuario(ajustes.id_app);
    if (!c) return std::unexpected(c.error());
    ajustes.carpeta_secreto = *c;
  }
  // Before the store is touched: two processes walking one upload queue would send each sale twice.
  auto bloqueo = tomar_carpeta(ajustes.carpeta_datos);
  if (!bloqueo) return std::unexpected(bloqueo.error());
  auto proteccion = proteccion_clave_del_sistema(ajustes.carpeta_secreto, ajustes.archivo_id_maquina, *plataforma.azar);
  auto base = abrir_base(ajustes.carpeta_datos, *proteccion, *plataforma.azar);
  if (!base) return std::unexpected(base.error());
  // The platform is moved only here, after its random generator has served the steps above; the
  // folder lock passes to the core, which holds it from now on.
  return std::make_shared<Nucleo>(std::move(ajustes), std::move(*base), std::move(plataforma), std::move(*bloqueo));
}

}  // namespace tindali
