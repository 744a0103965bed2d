#include "lib/comandos.hpp"

#include <array>

#include "db/catalogo.hpp"
#include "impresion/comandos_impresion.hpp"
#include "sesion/comandos_nube.hpp"

namespace tindali {
namespace {

using Preparado = std::expected<Tarea, std::string>;

// Turns any handler result (Json, an integer, a Resultado of either) into the bridge's answer.
template <class T>
Respuesta a_respuesta(T&& v) {
  if constexpr (requires { v.has_value(); v.error(); }) {
    if (!v) return std::unexpected(std::move(v.error()));
    return Json(std::move(*v));
  } else {
    return Json(std::forward<T>(v));
  }
}

// A handler that holds the store's lock for its whole run.
template <class F>
Tarea con_base(F f) {
  return [f = std::move(f)](Nucleo& n) mutable -> Respuesta {
    auto base = n.base();
    return a_respuesta(f(*base));
  };
}

Preparado buscar_productos_cmd(const Argumentos& a) {
  auto q = a.texto("q");
  if (!q) return std::unexpected(q.error());
  auto categoria = a.texto_opcional("categoria");
  if (!categoria) return std::unexpected(categoria.error());
  auto desde = a.entero_opcional("desde");
  if (!desde) return std::unexpected(desde.error());
  return con_base([q = std::move(*q), c = std::move(*categoria), d = *desde](Base& b) {
    return buscar_productos(b, q, c, d);
  });
}

Preparado contar_productos_cmd(const Argumentos& a) {
  auto q = a.texto("q");
  if (!q) return std::unexpected(q.error());
  auto categoria = a.texto_opcional("categoria");
  if (!categoria) return std::unexpected(categoria.error());
  return con_base([q = std::move(*q), c = std::move(*categoria)](Base& b) { return contar_productos(b, q, c); });
}

Preparado categorias_cmd(const Argumentos&) { return con_base([](Base& b) { return categorias(b); }); }
Preparado empleados_cmd(const Argumentos&) { return con_base([](Base& b) { return empleados(b); }); }
Preparado monederos_cmd(const Argumentos&) { return con_base([](Base& b) { return monederos(b); }); }
Preparado costo_sucursal_cmd(const Argumentos&) { return con_base([](Base& b) { return config_costo_sucursal(b); }); }
Preparado productos_demo_cmd(const Argumentos&) { return con_base([](Base& b) { return cargar_productos_demo(b); }); }

constexpr std::array kTabla = {
    Comando{"buscar_productos", Tipo::T, buscar_productos_cmd},
    Comando{"contar_productos", Tipo::T, contar_productos_cmd},
    Comando{"categorias", Tipo::T, categorias_cmd},
    Comando{"empleados", Tipo::T, empleados_cmd},
    Comando{"monederos", Tipo::T, monederos_cmd},
    Comando{"config_costo_sucursal", Tipo::T, costo_sucursal_cmd},
    Comando{"cargar_productos_demo", Tipo::T, productos_demo_cmd},
    // Sale recording.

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

    // Printing and the scale.
    Comando{"config_impresion", Tipo::T, config_impresion_cmd},
    Comando{"guardar_config_impresion", Tipo::T, guardar_config_impresion_cmd},
    Comando{"impresoras", Tipo::T, impresoras_cmd},
    Comando{"imprimir_prueba", Tipo::T, imprimir_prueba_cmd},
    Comando{"imprimir_venta", Tipo::T, imprimir_venta_cmd},
    Comando{"leer_balanza", Tipo::T, leer_balanza_cmd},

    // Updates and development mode.

};

}  // namespace

std::span<const Comando> tabla_comandos() { return kTabla; }

}  // namespace tindali
