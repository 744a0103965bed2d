#include "impresion/reunir_tiquete.hpp"

#include <fmt/format.h>

#include "db/config.hpp"
#include "lib/dinero.hpp"
#include "lib/texto.hpp"
#include "db/sesion_guardada.hpp"

namespace tindali {
namespace {

constexpr std::string_view kVenta =
    "SELECT fecha, total, cambio, descuento, forma_pago, id_tercero, observacion, consecutivo, tipo_documento,"
    " num_documento_nube, cufe, resolucion_dian, id_empleado, qr_url FROM venta WHERE uuid = ?1";
constexpr std::string_view kTercero =
    "SELECT nombre, COALESCE(documento, ''), COALESCE(tipo_documento, ''), COALESCE(celular, ''),"
    " COALESCE(direccion, '') FROM tercero WHERE id = ?1";
constexpr std::string_view kItems =
    "SELECT i.nombre, i.cantidad, i.precio, i.total, COALESCE(p.tarifa_iva, 0), i.id_producto,"
    " CASE WHEN i.id_lista IS NOT NULL AND COALESCE(i.modo_lista, 'paq') = 'paq' THEN i.cantidad_lista END,"
    " i.precio_lista, i.descorche_cant, i.descorche_tarifa"
    " FROM venta_item i LEFT JOIN producto p ON p.id = i.id_producto WHERE i.uuid_venta = ?1 ORDER BY i.rowid";
constexpr std::string_view kImpuestos =
    "SELECT nombre, codigo, tarifa FROM producto_impuesto WHERE id_producto = ?1 AND tarifa > 0 ORDER BY rowid";
constexpr std::string_view kPagos =
    "SELECT COALESCE(m.nombre, vp.forma), vp.valor FROM venta_pago vp LEFT JOIN monedero m ON m.id = vp.id_monedero"
    " WHERE vp.uuid_venta = ?1 ORDER BY vp.rowid";

using Error = std::unexpected<std::string>;

std::string texto_de(const Json* o, std::string_view clave) {
  if (!o || !o->is_object()) return {};
  auto it = o->find(clave);
  if (it == o->end() || !it->is_string()) return {};
  return std::string(recortar(it->get_ref<const std::string&>()));
}

const Json* miembro(const std::optional<Json>& o, std::string_view clave) {
  if (!o || !o->is_object()) return nullptr;
  auto it = o->find(clave);
  return it == o->end() ? nullptr : &*it;
}

std::optional<std::int64_t> entero_de(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return static_cast<std::int64_t>(v->get<std::uint64_t>());
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::string titulo_documento(std::string_view tipo) {
  if (tipo == "CONSIGNACION") return "Consignación entregada";
  if (tipo == "POS_ELECTRONICO") return "Documento Equivalente Electrónico POS";
  if (tipo == "FACTURA_ELECTRONICA") return "Factura electrónica de venta";
  return "Factura POS";
}

struct Item {
  double tarifa_iva;
  std::int64_t id_producto;
  std::int64_t total;
};

// The tax part of IVA-inclusive line totals, with the sale's discount spread in proportion.
Resultado<std::vector<std::pair<std::string, std::int64_t>>> impuestos(Base& base, const std::vector<Item>& items,
                                                                        std::int64_t total, std::int64_t subtotal) {
  const double f = subtotal > 0 ? static_cast<double>(total) / static_cast<double>(subtotal) : 1.0;
  std::vector<std::pair<std::string, double>> sumas;
  std::vector<std::pair<std::string, double>> tasas;
  for (const Item& it : items) {
    tasas.clear();
    {
      auto st = base.cache(kImpuestos);
      if (!st) return Error(st.error());
      st->enlazar(1, it.id_producto);
      for (;;) {
        auto fila = st->paso();
        if (!fila) return Error(fila.error());
        if (!*fila) break;
        tasas.emplace_back(std::string(st->texto(0)), st->real(2));
      }
    }
    if (tasas.empty() && it.tarifa_iva > 0) tasas.emplace_back("IVA", it.tarifa_iva);
    double s = 0;
    for (const auto& t : tasas) s += t.second;
    if (s <= 0) continue;
    const double base_gravable = static_cast<double>(it.total) * f / (1.0 + s / 100.0);
    for (const auto& [nombre, tarifa] : tasas) {
      const std::string etiqueta = fmt::format("{} ({}%)", nombre, tarifa);
      auto e = std::find_if(sumas.begin(), sumas.end(), [&](const auto& p) { return p.first == etiqueta; });
      if (e == sumas.end()) e = sumas.emplace(sumas.end(), etiqueta, 0.0);
      e->second += tarifa * base_gravable / 100.0;
    }
  }
  std::vector<std::pair<std::string, std::int64_t>> salida;
  salida.reserve(sumas.size());
  for (auto& [etiqueta, suma] : sumas)
    salida.emplace_back(std::move(etiqueta), redondear(suma));
  return salida;
}

}  // namespace

Resultado<DatosTiquete> reunir_tiquete(Base& base, std::string_view uuid, Bytes logo) {
  DatosTiquete d;
  d.logo = std::move(logo);
  std::optional<std::int64_t> id_tercero, id_empleado;
  std::string tipo_documento;
  {
    auto st = base.cache(kVenta);
    if (!st) return Error(st.error());
    st->enlazar(1, uuid);
    auto fila = st->paso();
    if (!fila) return Error(fila.error());
    if (!*fila) return Error(std::string(sqlite3_errstr(SQLITE_DONE)));
    d.fecha = st->texto(0);
    d.total = st->entero(1);
    d.cambio = st->entero(2);
    d.descuento = st->entero(3);
    d.forma_pago = st->texto(4);
    id_tercero = st->entero_opcional(5);
    d.observacion = st->texto(6);
    const auto consecutivo = st->entero_opcional(7);
    tipo_documento = st->texto(8);
    const std::string_view nube = st->texto(9);
    d.cufe = st->texto(10);
    d.resolucion = st->texto(11);
    id_empleado = st->entero_opcional(12);
    d.qr_url = st->texto(13);
    if (!recortar(nube).empty()) d.numero = nube;
    else if (consecutivo) d.numero = "L-" + std::to_string(*consecutivo);
    else d.numero = uuid.substr(uuid.size() >= 8 ? uuid.size() - 8 : 0);
  }
  d.tipo = titulo_documento(tipo_documento);

  d.cliente = "Consumidor Final";
  d.cliente_documento = "222222222222";
  if (id_tercero) {
    auto st = base.cache(kTercero);
    if (st) {
      st->enlazar(1, *id_tercero);
      if (auto fila = st->paso(); fila && *fila) {
        d.cliente = st->texto(0);
        d.cliente_documento = st->texto(1);
        d.cliente_tipo_documento = st->texto(2);
        d.cliente_celular = st->texto(3);
        d.cliente_direccion = st->texto(4);
      }
    }
  }

  std::vector<Item> items;
  {
    auto st = base.cache(kItems);
    if (!st) return Error(st.error());
    st->enlazar(1, uuid);
    for (;;) {
      auto fila = st->paso();
      if (!fila) return Error(fila.error());
      if (!*fila) break;
      LineaTiquete l{std::string(st->texto(0)), st->real(1), st->entero(2), st->entero(3)};
      items.push_back({st->real(4), st->entero(5), l.total});
      d.subtotal = sumar_pesos(d.subtotal, l.total);
      std::optional<PaqueteTiquete> paq;
      if (!st->nulo(6)) paq = PaqueteTiquete{st->real(6), st->nulo(7) ? static_cast<double>(l.precio) : st->real(7)};
      const double botellas = st->real(8);
      const std::int64_t tarifa = st->entero(9);
      std::string nombre_item = l.nombre;
      d.lineas.push_back(std::move(l));
      d.paquetes.push_back(paq);
      if (botellas > 0 && tarifa > 0) {
        const std::int64_t total = redondear(botellas * static_cast<double>(tarifa));
        d.lineas.push_back({std::string(kPrefijoDescorche) + "Servicio de descorche - " + nombre_item, botellas,
                            tarifa, total});
        d.paquetes.emplace_back();
        d.descorche = sumar_pesos(d.descorche, total);
      }
    }
  }

  auto imp = impuestos(base, items, d.total, d.subtotal);
  if (!imp) return Error(imp.error());
  d.impuestos = std::move(*imp);

  {
    auto st = base.cache(kPagos);
    if (!st) return Error(st.error());
    st->enlazar(1, uuid);
    for (;;) {
      auto fila = st->paso();
      if (!fila) return Error(fila.error());
      if (!*fila) break;
      d.pagos.emplace_back(std::string(st->texto(0)), st->entero(1));
    }
  }

  const auto sucursal = config_leer_json(base, "sucursal_detalle");
  const Json* suc = sucursal ? &*sucursal : nullptr;
  d.nombre = texto_de(suc, "nombre");
  d.nit = texto_de(suc, "nit");
  d.direccion = texto_de(suc, "direccion");
  d.ciudad = texto_de(suc, "ciudad");
  d.telefono = texto_de(suc, "telefono");
  d.email = texto_de(suc, "email");

  const auto sesion = leer_sesion(base);
  if (d.nombre.empty()) d.nombre = texto_de(miembro(sesion, "sucursal"), "nombre");
  if (d.ciudad.empty()) d.ciudad = texto_de(miembro(sesion, "sucursal"), "ciudad");
  const Json* usuario = miembro(sesion, "usuario");
  d.cajero = texto_de(usuario, "nombre");
  if (const Json* e = miembro(sesion, "empresa"); e && e->is_string()) d.empresa = e->get<std::string>();

  if (id_empleado && id_empleado != entero_de(usuario && usuario->is_object() && usuario->contains("id")
                                                   ? &(*usuario)["id"]
                                                   : nullptr)) {
    const auto empleados = config_leer_json(base, "empleados_tabla");
    if (empleados && empleados->is_array()) {
      for (const Json& emp : *empleados) {
        if (!emp.is_object() || !emp.contains("id") || entero_de(&emp["id"]) != id_empleado) continue;
        d.vendedor = texto_de(&emp, "nombre");
        break;
      }
    }
  }
  return d;
}

}  // namespace tindali
