#include "sesion/descarga_catalogo.hpp"

#include <fmt/format.h>

#include <cctype>

#include "api/llamar_api.hpp"
#include "api/resultado_comando.hpp"
#include "sesion/conversion_empleado.hpp"
#include "sesion/conversion_lectura.hpp"
#include "sesion/conversion_sucursal.hpp"

namespace tindali {
namespace {

using lectura::miembro;

// The requests of one download and what they met.
struct Contexto {
  Nucleo& n;
  const DestinoCatalogo& d;
  // Some request got a page that is not JSON: something stands between the till and the cloud (a
  // captive portal, a proxy), and nothing downloaded can be trusted to be the cloud's.
  bool ilegible = false;
};

ResultadoApi pedir(Contexto& x, std::string ruta) {
  auto r = llamar_api(x.n.ajustes(), {x.d.acceso.base, "GET", std::move(ruta), x.d.acceso.token, std::nullopt});
  if (auto* ok = std::get_if<api::Ok>(&r); ok && !ok->legible) {
    x.ilegible = true;
    return api::SinRed{kMensajeIlegible};
  }
  return r;
}

// A request whose failure ends the synchronisation.
Resultado<Json> exigir(Contexto& x, std::string ruta) { return resultado_comando(pedir(x, std::move(ruta)), x.n, x.d.acceso.token); }

// The cloud's cursor is opaque text: anything but the unreserved characters is escaped so that it
// reaches the cloud as it was given.
std::string escapar(std::string_view t) {
  std::string r;
  for (const unsigned char c : t) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') r += static_cast<char>(c);
    else r += fmt::format("%{:02X}", static_cast<unsigned>(c));
  }
  return r;
}

// An answer that is not an object with a `data` array (a proxy's page, a broken body) says nothing
// about what the cloud holds, so it cannot count as the end of a complete list.
bool es_pagina(const Json& v) { return v.is_object() && miembro(v, "data").is_array(); }

Resultado<> paginas_catalogo(Contexto& x, int maximo, DescargaCatalogo& r) {
  const auto& d = x.d;
  std::string cursor = "0";
  for (int pedidas = 1;; ++pedidas) {
    auto pagina = exigir(x, fmt::format("inventario/get-inventario-pos-scroll?id_empresa={}&id_sucursal={}&limit=100&cursor={}",
                                           d.id_empresa, d.id_sucursal, escapar(cursor)));
    if (!pagina) return std::unexpected(std::move(pagina.error()));
    for (const Json& elemento : elementos_pagina(*pagina)) {
      ItemInventario item = convertir_item_inventario(elemento);
      if (item.producto) r.productos.push_back(std::move(*item.producto));
      if (item.lista) r.listas.push_back(std::move(*item.lista));
      for (auto& i : item.impuestos) r.impuestos.push_back(std::move(i));
    }
    auto siguiente = siguiente_cursor(*pagina);
    if (!siguiente) {
      // More announced without a cursor to reach it: what came is not the whole catalogue.
      r.catalogo_completo = es_pagina(*pagina) && !anuncia_mas(*pagina);
      return {};
    }
    if (pedidas >= maximo) {
      r.catalogo_completo = false;
      return {};
    }
    cursor = std::move(*siguiente);
  }
}

Resultado<> paginas_clientes(Contexto& x, int maximo, DescargaCatalogo& r) {
  const auto& d = x.d;
  for (std::int64_t p = 1;; ++p) {
    auto pagina = exigir(x, fmt::format("terceros/get-tercero-paginated?id_empresa={}&limit=500&page={}", d.id_empresa, p));
    if (!pagina) return std::unexpected(std::move(pagina.error()));
    for (const Json& registro : elementos_pagina(*pagina))
      if (auto t = convertir_tercero(registro)) r.clientes.push_back(std::move(*t));
    if (!es_pagina(*pagina)) {
      r.clientes_completos = false;
      return {};
    }
    const std::int64_t total = total_paginas(*pagina);
    if (p >= total) return {};
    if (p >= maximo) {
      r.clientes_completos = false;
      return {};
    }
  }
}

void sucursal(Contexto& x, const LimitesLogo& limites, DescargaCatalogo& r) {
  const auto& d = x.d;
  auto respuesta = pedir(x, fmt::format("sucursals/get-sucursal-by-id/{}", d.id_sucursal));
  auto* ok = std::get_if<api::Ok>(&respuesta);
  // A success that is not a record (a proxy's page) must not blank the stored details.
  if (!ok || !ok->valor.is_object()) return;
  r.sucursal = detalle_sucursal(ok->valor, d.sesion);
  const Json& logo = miembro(ok->valor, "logo");
  if (lectura::texto_no_vacio(logo)) r.logo_escpos = logo_escpos_de(x.n.ajustes(), d.acceso.base, logo.get<std::string>(), limites);
}

void listas_tercero(Contexto& x, DescargaCatalogo& r) {
  auto respuesta = pedir(x, "tercero-lista-precio");
  auto* ok = std::get_if<api::Ok>(&respuesta);
  // Without a real header list every local list would be removed.
  if (!ok || !es_pagina(ok->valor)) return;
  std::vector<TerceroListaPrecio> listas;
  for (const Json& cabecera : elementos_pagina(ok->valor)) {
    if (lectura::texto(miembro(cabecera, "activo")) != "SI") continue;
    const auto id = lectura::entero(miembro(cabecera, "id"));
    if (!id) continue;
    auto detalle = pedir(x, fmt::format("tercero-lista-precio/{}", *id));
    if (auto* l = std::get_if<api::Ok>(&detalle))
      if (auto fila = convertir_lista_tercero(miembro(l->valor, "data"))) listas.push_back(std::move(*fila));
  }
  r.listas_tercero = std::move(listas);
}

std::optional<std::string> descorche(Contexto& x) {
  const auto& d = x.d;
  auto respuesta = pedir(x, fmt::format("descorche/resumen?id_sucursal={}", d.id_sucursal));
  if (std::holds_alternative<api::Ok>(respuesta)) return "SI";
  if (std::holds_alternative<api::ErrorApi>(respuesta)) return "NO";
  return std::nullopt;
}

}  // namespace

Resultado<DescargaCatalogo> descargar_catalogo(Nucleo& n, const DestinoCatalogo& d, const LimitesCatalogo& limites) {
  DescargaCatalogo r;
  Contexto x{n, d};
  auto descargar = [&]() -> Resultado<> {
    if (auto p = paginas_catalogo(x, limites.paginas_catalogo, r); !p) return p;

    auto monederos = exigir(x, fmt::format("monederos/get-monederos-by-sucursal/{}", d.id_sucursal));
    if (!monederos) return std::unexpected(std::move(monederos.error()));
    r.monederos = convertir_monederos(miembro(*monederos, "data"));

    if (auto p = paginas_clientes(x, limites.paginas_clientes, r); !p) return p;

    // Only a real list replaces the stored one: a failed request keeps the employees the sales name.
    auto empleados = pedir(x, fmt::format("empleados/get-all-empleados?id_empresa={}", d.id_empresa));
    if (auto* ok = std::get_if<api::Ok>(&empleados); ok && miembro(ok->valor, "data").is_array())
      r.empleados = convertir_empleados(miembro(ok->valor, "data"));

    sucursal(x, limites.logo, r);
    listas_tercero(x, r);
    r.descorche = descorche(x);
    return {};
  };
  if (auto p = descargar(); !p) return std::unexpected(std::move(p.error()));
  if (x.ilegible) return std::unexpected(std::string("SIN_RED: ") + kMensajeIlegible);

  if (r.descorche == "NO") {
    for (auto& p : r.productos) p.descorche = 0;
    for (auto& l : r.listas) l.descorche = 0;
  }
  return r;
}

}  // namespace tindali
