/*
 * Maps command names to the functions that prepare them. Those defined here work in two stages:
 * they decode the arguments, stopping at the first error, and then return a lambda, wrapped by
 * con_base or con_nucleo, that does the database work. The lambda owns its decoded values, so it
 * needs nothing from the Argumentos it came from. The preparar_ functions in the table come from
 * the session headers.
 */
#include "lib/comandos.hpp"

#include <array>

#include "db/catalogo.hpp"
#include "db/guardar_venta.hpp"
#include "db/pendientes_sync.hpp"
#include "db/tiempos_venta.hpp"
#include "lib/tareas.hpp"
#include "sesion/comandos_nube.hpp"
#include "sesion/comandos_subida.hpp"

namespace tindali {
namespace {

// q must be present, though an empty string passes; categoria and desde may be missing or null.
// With several bad arguments, just the first in this order is reported.
Preparado buscar_productos_cmd(const Argumentos& a) {
  auto q = a.texto("q");
  if (!q) return std::unexpected(q.error());
  auto categoria = a.texto_opcional("categoria");
  if (!categoria) return std::unexpected(categoria.error());
  auto desde = a.entero_opcional("desde");
  if (!desde) return std::unexpected(desde.error());
  // The values are moved into the lambda because Argumentos merely refers to the JSON and the
  // lambda runs later.
  return con_base([q = std::move(*q), c = std::move(*categoria), d = *desde](Base& b) {
    return buscar_productos(b, q, c, d);
  });
}

// Decodes q and categoria as buscar_productos_cmd does, so both accept the same filter; there is
// no desde here.
Preparado contar_productos_cmd(const Argumentos& a) {
  auto q = a.texto("q");
  if (!q) return std::unexpected(q.error());
  auto categoria = a.texto_opcional("categoria");
  if (!categoria) return std::unexpected(categoria.error());
  return con_base([q = std::move(*q), c = std::move(*categoria)](Base& b) { return contar_productos(b, q, c); });
}

// These commands ignore their arguments, so unexpected keys are not reported here.
Preparado categorias_cmd(const Argumentos&) { return con_base([](Base& b) { return categorias(b); }); }
Preparado empleados_cmd(const Argumentos&) { return con_base([](Base& b) { return empleados(b); }); }
Preparado monederos_cmd(const Argumentos&) { return con_base([](Base& b) { return monederos(b); }); }
Preparado costo_sucursal_cmd(const Argumentos&) { return con_base([](Base& b) { return config_costo_sucursal(b); }); }
Preparado productos_demo_cmd(const Argumentos&) { return con_base([](Base& b) { return cargar_productos_demo(b); }); }

// Every record is decoded before the handler runs: an ill-formed sale reads and writes nothing.
Preparado guardar_venta_cmd(const Argumentos& a) {
  // One bad element rejects the whole list, and the error gives its position counted from 0. An
  // empty list passes this step.
  auto items = a.lista<ItemNuevo>("items");
  if (!items) return std::unexpected(items.error());
  auto pagos = a.lista<PagoNuevo>("pagos");
  if (!pagos) return std::unexpected(pagos.error());
  auto datos = a.registro<DatosVenta>("datos");
  if (!datos) return std::unexpected(datos.error());
  // con_nucleo is used because the sale needs the clock and the random source as well as the
  // database. The return type is spelled out since the two returns, an unexpected and a Json, have
  // different types.
  return con_nucleo([i = std::move(*items), p = std::move(*pagos), d = std::move(*datos)](
                        Base& b, Nucleo& n) -> Resultado<Json> {
    auto v = guardar_venta(b, n.reloj(), n.azar(), i, p, d);
    if (!v) return std::unexpected(std::move(v.error()));
    return v->a_json();
  });
}

Preparado tiempos_venta_cmd(const Argumentos&) {
  return con_nucleo([](Base& b, Nucleo& n) { return tiempos_venta(b, n.reloj()); });
}
Preparado pendientes_sync_cmd(const Argumentos&) { return con_base([](Base& b) { return pendientes_sync(b); }); }

// The array's size is deduced, so a new command needs just its row. The string is the command's
// name and may differ from the function's: costo_sucursal_cmd is listed as
// "config_costo_sucursal".
constexpr std::array kTabla = {
    Comando{"buscar_productos", Tipo::T, buscar_productos_cmd},
    Comando{"contar_productos", Tipo::T, contar_productos_cmd},
    Comando{"categorias", Tipo::T, categorias_cmd},
    Comando{"empleados", Tipo::T, empleados_cmd},
    Comando{"monederos", Tipo::T, monederos_cmd},
    Comando{"config_costo_sucursal", Tipo::T, costo_sucursal_cmd},
    Comando{"cargar_productos_demo", Tipo::T, productos_demo_cmd},
    // Sale recording.
    Comando{"guardar_venta", Tipo::T, guardar_venta_cmd},
    Comando{"tiempos_venta", Tipo::T, tiempos_venta_cmd},
    Comando{"pendientes_sync", Tipo::T, pendientes_sync_cmd},

    // Sign-in, shifts and the cloud.
    Comando{"estado_sesion", Tipo::T, preparar_estado_sesion},
    Comando{"iniciar_sesion", Tipo::B, preparar_iniciar_sesion},
    Comando{"elegir_sucursal", Tipo::T, preparar_elegir_sucursal},
    Comando{"verificar_sesion", Tipo::B, preparar_verificar_sesion},
    Comando{"cerrar_sesion", Tipo::B, preparar_cerrar_sesion},
    Comando{"turno_activo", Tipo::B, preparar_turno_activo},
    Comando{"descorche_estado", Tipo::T, preparar_descorche_estado},
    Comando{"abrir_turno", Tipo::B, preparar_abrir_turno},
    Comando{"cierre_preview", Tipo::B, preparar_cierre_preview},
    Comando{"cerrar_turno", Tipo::B, preparar_cerrar_turno},

    // Catalogue synchronisation, upload, customers.
    Comando{"sincronizar_venta", Tipo::B, preparar_sincronizar_venta},
    Comando{"sincronizar_pendientes", Tipo::B, preparar_sincronizar_pendientes},
    Comando{"buscar_terceros", Tipo::T, preparar_buscar_terceros},
    Comando{"lista_precio_tercero", Tipo::T, preparar_lista_precio_tercero},
    Comando{"crear_tercero", Tipo::B, preparar_crear_tercero},
    Comando{"entregar_consignacion", Tipo::B, preparar_entregar_consignacion},

    // Printing and the scale.

    // Updates and development mode.

};

}  // namespace

// The span stays valid for the whole run because kTabla has static storage.
std::span<const Comando> tabla_comandos() { return kTabla; }

}  // namespace tindali
