/*
 * Turns one stored sale into the JSON body of its upload in two stages. First, under the core's
 * lock, the sale and the surrounding context are copied out of the database into plain structs.
 * Then cuerpo_subida builds the body from those structs alone, without touching the database, so
 * it can run after the lock is released. The sign-in fields of the context are not filled here:
 * the caller sets them, and they serve when the sale has no branch or user of its own.
 */
#include "sesion/venta_para_subir.hpp"

#include <cmath>

#include "db/config.hpp"
#include "lib/dinero.hpp"
#include "sesion/conversion_lectura.hpp"
#include "sesion/monedero_defecto.hpp"

namespace tindali {
namespace {

constexpr std::string_view kLeerVenta =
    "SELECT id_sucursal, id_usuario, id_empleado, id_tercero, forma_pago, tipo_documento, descuento, total, cambio, "
    "observacion, fecha_documento FROM venta WHERE uuid = ?1";
// The LEFT JOIN keeps a line whose product is no longer in the catalogue; its second column is
// then NULL and "id_producto" goes out as null. An inner join would drop the line from the sale.
constexpr std::string_view kLeerLineas =
    "SELECT vi.id_producto, p.id_producto, vi.nombre, vi.cantidad, vi.precio, vi.id_lista, vi.cantidad_lista, "
    "vi.modo_lista, vi.precio_lista, vi.descorche_cant, vi.descorche_tarifa, vi.origen_precio "
    "FROM venta_item vi LEFT JOIN producto p ON p.id = vi.id_producto WHERE vi.uuid_venta = ?1";
constexpr std::string_view kLeerPagos = "SELECT id_monedero, forma, valor FROM venta_pago WHERE uuid_venta = ?1";
constexpr std::string_view kConsumidorFinal = "SELECT id FROM tercero WHERE documento = '222222222222' LIMIT 1";

using Falla = std::unexpected<std::string>;

// Keeps a stored NULL apart from a stored 0, which SQLite's plain numeric read would merge.
// cuerpo_subida needs the difference: a missing `cantidad_lista` is sent as 1, a stored 0 as 0.
std::optional<double> real_opcional(const Sentencia& s, int c) {
  if (s.nulo(c)) return std::nullopt;
  return s.real(c);
}

// JSON has no way to write infinity or NaN, so such a value becomes null.
Json numero(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

template <class T>
Json o_nulo(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

Resultado<std::optional<VentaParaSubir>> leer_venta_para_subir(Base& base, std::string_view uuid) {
  VentaParaSubir v;
  v.uuid = uuid;
  {
    auto s = base.cache(kLeerVenta);
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid);
    auto fila = s->paso();
    if (!fila) return Falla(fila.error());
    // No row is a success with an empty optional, so the caller can tell an unknown sale from a
    // database failure.
    if (!*fila) return std::optional<VentaParaSubir>();
    v.id_sucursal = s->entero_opcional(0);
    v.id_usuario = s->entero_opcional(1);
    v.id_empleado = s->entero_opcional(2);
    v.id_tercero = s->entero_opcional(3);
    v.forma_pago = s->texto(4);
    v.tipo_documento = s->texto(5);
    v.descuento = s->entero(6);
    v.total = s->entero(7);
    v.cambio = s->entero(8);
    v.observacion = s->texto_opcional(9);
    v.fecha_documento = s->texto_opcional(10);
  }
  {
    auto s = base.cache(kLeerLineas);
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid);
    for (;;) {
      auto fila = s->paso();
      if (!fila) return Falla(fila.error());
      if (!*fila) break;
      VentaParaSubir::Linea l;
      l.id_inventario = s->entero(0);
      l.id_producto = s->entero_opcional(1);
      l.nombre = s->texto(2);
      l.cantidad = s->real(3);
      l.precio = s->entero(4);
      l.id_lista = s->entero_opcional(5);
      l.cantidad_lista = real_opcional(*s, 6);
      l.modo_lista = s->texto_opcional(7);
      l.precio_lista = real_opcional(*s, 8);
      l.descorche_cant = s->real(9);
      l.descorche_tarifa = s->entero(10);
      l.origen_precio = s->texto_opcional(11);
      v.lineas.push_back(std::move(l));
    }
  }
  {
    auto s = base.cache(kLeerPagos);
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid);
    for (;;) {
      auto fila = s->paso();
      if (!fila) return Falla(fila.error());
      if (!*fila) break;
      v.pagos.push_back({s->entero_opcional(0), std::string(s->texto(1)), s->entero(2)});
    }
  }
  return std::optional<VentaParaSubir>(std::move(v));
}

// Fills three fields and leaves the company, branch and user as the caller set them. The final
// consumer is cleared first, so a failed or empty query cannot leave the value of an earlier call.
void completar_contexto(Base& base, ContextoSubida& c) {
  c.empleados = config_leer_json(base, "empleados_tabla");
  c.consumidor_final.reset();
  if (auto s = base.cache(kConsumidorFinal))
    if (auto fila = s->paso(); fila && *fila) c.consumidor_final = s->entero_opcional(0);
  c.monedero_defecto = monedero_por_defecto(base);
}

Json cuerpo_subida(const VentaParaSubir& v, const ContextoSubida& c) {
  // An employee removed in the cloud must not be sent: the cloud would refuse the whole sale.
  Json empleado = nullptr;
  if (v.id_empleado && c.empleados && c.empleados->is_array())
    for (const auto& e : *c.empleados)
      if (lectura::entero(lectura::miembro(e, "id")) == v.id_empleado) empleado = *v.id_empleado;

  Json items = Json::array();
  for (std::size_t k = 0; k < v.lineas.size(); ++k) {
    const auto& l = v.lineas[k];
    Json m = Json::object();
    m["id_inventario"] = l.id_inventario;
    m["id_producto"] = o_nulo(l.id_producto);
    m["nombre"] = l.nombre;
    m["cantidad"] = numero(l.cantidad);
    m["precio_venta"] = l.precio;
    m["descuento"] = 0;
    m["tipo_producto"] = "INDIVIDUAL";
    // A price-list line replaces the "precio_venta" set above with the list's own price, so this
    // block must come after it.
    if (l.id_lista) {
      m["tipo"] = "lista";
      m["id_lista"] = *l.id_lista;
      m["cantidad_lista"] = numero(l.cantidad_lista.value_or(1));
      m["modo_lista"] = l.modo_lista.value_or("paq");
      // A package's unit price keeps its decimals: the cloud prices the package from it.
      m["precio_venta"] = numero(l.precio_lista.value_or(0));
    }
    if (l.origen_precio) m["origen_precio"] = *l.origen_precio;
    // Corkage needs both a quantity and a rate. Such a line yields two items, the product and its
    // corkage: three lines with corkage only on the second give four items, the third of them
    // pointing to "dsk1".
    const bool con_descorche = l.descorche_cant > 0 && l.descorche_tarifa > 0;
    if (!con_descorche) {
      items.push_back(std::move(m));
      continue;
    }
    // The corkage line names its bottle line by this session id.
    const std::string sesion = "dsk" + std::to_string(k);
    m["id_session"] = sesion;
    items.push_back(std::move(m));
    Json d = Json::object();
    d["tipo"] = "descorche";
    d["es_descorche"] = true;
    d["id_inventario"] = l.id_inventario;
    d["cantidad"] = numero(l.descorche_cant);
    d["precio_venta"] = l.descorche_tarifa;
    d["descuento"] = 0;
    d["nombre"] = "Servicio de descorche - " + l.nombre;
    d["ref_padre"] = sesion;
    d["id_padre_session"] = sesion;
    if (l.id_lista) d["id_lista"] = *l.id_lista;
    items.push_back(std::move(d));
  }

  const bool credito = v.forma_pago == "CREDITO";
  // What the customer handed over: a total of 18500 with 1500 of change gives 20000.
  const std::int64_t entregado = sumar_pesos(v.total, v.cambio);
  Json pagos = Json::array();
  std::int64_t paga_cliente = 0;
  if (!credito) {
    for (const auto& p : v.pagos) {
      // Payments of zero or less are left out of both the list and the sum.
      if (p.valor <= 0) continue;
      pagos.push_back({{"id_monedero", o_nulo(p.id_monedero ? p.id_monedero : c.monedero_defecto)}, {"monto", p.valor}});
      paga_cliente = sumar_pesos(paga_cliente, p.valor);
    }
    // A sale that is not on credit always sends at least one payment. With none usable, the 20000
    // of the example goes to the default wallet and also becomes "paga_cliente". A credit sale
    // sends an empty list and 0.
    if (pagos.empty()) pagos.push_back({{"id_monedero", o_nulo(c.monedero_defecto)}, {"monto", entregado}});
    if (paga_cliente < 1) paga_cliente = entregado;
  }

  const bool electronico = v.tipo_documento == "POS_ELECTRONICO" || v.tipo_documento == "FACTURA_ELECTRONICA";
  Json b = Json::object();
  b["id_empresa"] = c.id_empresa;
  b["id_sucursal"] = o_nulo(v.id_sucursal ? v.id_sucursal : c.id_sucursal);
  b["id_usuario"] = o_nulo(v.id_usuario ? v.id_usuario : c.id_usuario);
  b["id_empleado"] = std::move(empleado);
  // The sale's own customer comes first, then the local final consumer, then 1 when neither is
  // known.
  b["cliente_id"] = v.id_tercero ? *v.id_tercero : c.consumidor_final.value_or(1);
  b["items"] = std::move(items);
  b["tipo_documento"] = v.tipo_documento;
  b["forma_pago"] = credito ? "CREDITO" : "EFECTIVO";
  b["descuento"] = v.descuento;
  b["total_final"] = v.total;
  b["pagos"] = std::move(pagos);
  b["paga_cliente"] = paga_cliente;
  b["observacion"] = v.observacion.value_or("");
  b["fecha_documento"] = o_nulo(v.fecha_documento);
  b["uuid_venta"] = v.uuid;
  b["impresion_remota"] = false;
  b["retornar_recibo"] = electronico;
  return b;
}

}  // namespace tindali
