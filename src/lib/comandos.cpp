#include "lib/comandos.hpp"

#include <array>

#include "db/catalogo.hpp"
#include "lib/actualizacion.hpp"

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

// Updates: neither touches the store, so they take no lock.
Preparado buscar_actualizacion_cmd(const Argumentos&) {
  return Tarea([](Nucleo& n) -> Respuesta {
    auto o = buscar_oferta(n.ajustes());
    if (!o) return std::unexpected(std::move(o.error()));
    if (!*o) return Json(nullptr);
    Json r = Json::object();
    r["version"] = (*o)->version;
    r["actual"] = (*o)->actual;
    r["notas"] = (*o)->notas ? Json((*o)->notas.value()) : Json(nullptr);
    return r;
  });
}

Preparado instalar_actualizacion_cmd(const Argumentos&) {
  return Tarea([](Nucleo& n) -> Respuesta {
    auto r = instalar_oferta(n.ajustes(), [&n] { n.terminar(); });
    if (!r) return std::unexpected(std::move(r.error()));
    return Json(nullptr);  // only reached when the process was not ended (tests)
  });
}

Preparado modo_desarrollo_cmd(const Argumentos&) {
  return Tarea([](Nucleo& n) -> Respuesta { return Json(n.ajustes().modo_desarrollo); });
}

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

    // Catalogue synchronisation, upload, customers.

    // Printing and the scale.

    // Updates and development mode.
    Comando{"buscar_actualizacion", Tipo::B, buscar_actualizacion_cmd},
    Comando{"instalar_actualizacion", Tipo::B, instalar_actualizacion_cmd},
    Comando{"modo_desarrollo", Tipo::T, modo_desarrollo_cmd},

};

}  // namespace

std::span<const Comando> tabla_comandos() { return kTabla; }

}  // namespace tindali
