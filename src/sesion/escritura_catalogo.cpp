#include "sesion/escritura_catalogo.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "db/config.hpp"
#include "db/producto_upsert.hpp"
#include "lib/dinero.hpp"
#include "lib/hora_colombia.hpp"

namespace tindali {
namespace {

using Cronometro = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;

// Runs `f` with the store's lock held and keeps how long it was held.
template <class F>
Resultado<> con_bloqueo(Nucleo& n, EscrituraCatalogo& e, std::string_view que, F f) {
  Resultado<> r;
  {
    auto base = n.base();
    const auto inicio = Cronometro::now();
    r = f(*base);
    const auto duracion = duration_cast<microseconds>(Cronometro::now() - inicio);
    e.bloqueos.emplace_back(que, duracion);
    e.bloqueo_maximo = std::max(e.bloqueo_maximo, duracion);
  }
  // The lock is not fair: released and taken again at once, a search waiting on the window's thread
  // could wait through every table. A pause lets it in between two of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return r;
}

// BEGIN, the statements, COMMIT; a failed statement or commit rolls back (the rollback's own failure
// is ignored) and its text is the answer.
template <class F>
Resultado<> en_transaccion(Base& b, F pasos) {
  auto tx = Transaccion::iniciar(b);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = pasos(); !r) return r;
  return tx->confirmar();
}

// One statement prepared for the whole table, run once per row.
Resultado<> correr(Sentencia& st) {
  auto r = st.ejecutar();
  sqlite3_reset(st.crudo());
  return r;
}

Resultado<> monederos(Base& b, const std::vector<Monedero>& filas) {
  return en_transaccion(b, [&]() -> Resultado<> {
    if (auto r = b.lote("UPDATE monedero SET activo = 0"); !r) return r;
    auto st = b.preparar(
        "INSERT INTO monedero (id, nombre, tipo, orden, activo) VALUES (?1, ?2, ?3, ?4, 1) "
        "ON CONFLICT(id) DO UPDATE SET nombre = excluded.nombre, tipo = excluded.tipo, orden = excluded.orden, activo = 1");
    if (!st) return std::unexpected(st.error());
    for (const auto& m : filas) {
      st->enlazar(1, m.id).enlazar(2, m.nombre).enlazar(3, m.tipo).enlazar(4, m.orden);
      if (auto r = correr(*st); !r) return r;
    }
    return {};
  });
}

// A table's own indexes (name and CREATE INDEX text) as the schema wrote them.
Resultado<std::vector<std::pair<std::string, std::string>>> indices_de(Base& b, std::string_view tabla) {
  auto st = b.preparar("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
  if (!st) return std::unexpected(st.error());
  st->enlazar(1, tabla);
  std::vector<std::pair<std::string, std::string>> r;
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) return r;
    r.emplace_back(st->texto(0), st->texto(1));
  }
}

// A whole customer list is written into an emptied table whose indexes are built once at the end,
// inside the same transaction: sorting 100,000 names once is several times cheaper than keeping two
// indexes in order row by row, and the lock is held for the whole table.
Resultado<> clientes(Base& b, const std::vector<Tercero>& filas, bool completos) {
  return en_transaccion(b, [&]() -> Resultado<> {
    std::vector<std::pair<std::string, std::string>> indices;
    if (completos) {
      if (auto r = b.lote("DELETE FROM tercero"); !r) return r;
      auto i = indices_de(b, "tercero");
      if (!i) return std::unexpected(i.error());
      indices = std::move(*i);
      for (const auto& [nombre, sql] : indices) {
        auto borrar = b.preparar("DROP INDEX \"" + nombre + "\"");
        if (!borrar) return std::unexpected(borrar.error());
        if (auto r = borrar->ejecutar(); !r) return r;
      }
    }
    auto st = b.preparar(
        "INSERT OR REPLACE INTO tercero (id, nombre, documento, celular, correo, tipo_documento, direccion, id_lista_precio) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!st) return std::unexpected(st.error());
    for (const auto& t : filas) {
      st->enlazar(1, t.id)
          .enlazar(2, t.nombre)
          .enlazar(3, t.documento)
          .enlazar(4, t.celular)
          .enlazar(5, t.correo)
          .enlazar(6, t.tipo_documento)
          .enlazar(7, t.direccion)
          .enlazar(8, t.id_lista_precio);
      if (auto r = correr(*st); !r) return r;
    }
    for (const auto& [nombre, sql] : indices)
      if (auto r = b.lote(sql.c_str()); !r) return r;
    return {};
  });
}

Resultado<> listas_tercero(Base& b, const std::vector<TerceroListaPrecio>& filas) {
  return en_transaccion(b, [&]() -> Resultado<> {
    if (auto r = b.lote("DELETE FROM tercero_lista_precio"); !r) return r;
    auto st = b.preparar(
        "INSERT OR REPLACE INTO tercero_lista_precio (id, nombre, version, redondeo, base_calculo, permitir_bajo_costo, "
        "fecha_inicio, fecha_fin, reglas_json) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!st) return std::unexpected(st.error());
    for (const auto& l : filas) {
      st->enlazar(1, l.id)
          .enlazar(2, l.nombre)
          .enlazar(3, l.version)
          .enlazar(4, l.redondeo)
          .enlazar(5, l.base_calculo)
          .enlazar(6, l.permitir_bajo_costo)
          .enlazar(7, l.fecha_inicio)
          .enlazar(8, l.fecha_fin)
          .enlazar(9, l.reglas_json);
      if (auto r = correr(*st); !r) return r;
    }
    return {};
  });
}

// The units of each product in the sales still waiting in the upload queue (each line rounded to whole
// units, halves away from zero): the cloud's `ventas_count` does not have them yet.
Resultado<std::map<std::int64_t, std::int64_t>> ventas_en_cola(Base& b) {
  auto st = b.preparar(
      "SELECT i.id_producto, i.cantidad FROM venta_item i "
      "WHERE i.uuid_venta IN (SELECT uuid FROM cola_sync WHERE entidad = 'VENTA')");
  if (!st) return std::unexpected(st.error());
  std::map<std::int64_t, std::int64_t> suma;
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) return suma;
    auto& s = suma[st->entero(0)];
    s = sumar_pesos(s, redondear(st->real(1)));
  }
}

// The correction goes only to rows written now: a product the cloud did not send keeps the count it
// had, which already includes the queue from an earlier synchronisation.
Resultado<std::int64_t> productos(Base& b, std::vector<ProductoCatalogo>& filas, bool completo) {
  std::int64_t escritos = 0;
  auto r = en_transaccion(b, [&]() -> Resultado<> {
    if (completo)
      if (auto u = b.lote("UPDATE producto SET activo = 0"); !u) return u;
    auto cola = ventas_en_cola(b);
    if (!cola) return std::unexpected(cola.error());
    for (auto& p : filas) {
      if (auto it = cola->find(p.id); it != cola->end()) p.ventas = sumar_pesos(p.ventas, it->second);
      if (auto g = guardar_producto_catalogo(b, p); !g) return g;
      ++escritos;
    }
    return {};
  });
  if (!r) return std::unexpected(r.error());
  return escritos;
}

Resultado<> listas(Base& b, const std::vector<ListaPrecio>& filas, bool completo) {
  return en_transaccion(b, [&]() -> Resultado<> {
    if (completo)
      if (auto r = b.lote("DELETE FROM lista_precio"); !r) return r;
    auto st = b.preparar(
        "INSERT OR REPLACE INTO lista_precio (id, id_inventario, nombre, cantidad, precio, descorche) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!st) return std::unexpected(st.error());
    for (const auto& l : filas) {
      st->enlazar(1, l.id).enlazar(2, l.id_inventario).enlazar(3, l.nombre).enlazar(4, l.cantidad).enlazar(5, l.precio).enlazar(6, l.descorche);
      if (auto r = correr(*st); !r) return r;
    }
    return {};
  });
}

// An incomplete catalogue replaces the taxes of the products that came and keeps the others'.
Resultado<> impuestos(Base& b, const std::vector<ProductoImpuesto>& filas, const std::vector<ProductoCatalogo>& productos,
                      bool completo) {
  return en_transaccion(b, [&]() -> Resultado<> {
    if (completo) {
      if (auto r = b.lote("DELETE FROM producto_impuesto"); !r) return r;
    } else {
      std::set<std::int64_t> llegados;
      for (const auto& p : productos) llegados.insert(p.id);
      for (const auto& i : filas) llegados.insert(i.id_producto);
      auto borrar = b.preparar("DELETE FROM producto_impuesto WHERE id_producto = ?1");
      if (!borrar) return std::unexpected(borrar.error());
      for (const auto id : llegados) {
        borrar->enlazar(1, id);
        if (auto r = correr(*borrar); !r) return r;
      }
    }
    auto st = b.preparar("INSERT INTO producto_impuesto (id_producto, nombre, codigo, tarifa) VALUES (?1, ?2, ?3, ?4)");
    if (!st) return std::unexpected(st.error());
    for (const auto& i : filas) {
      st->enlazar(1, i.id_producto).enlazar(2, i.nombre).enlazar(3, i.codigo).enlazar(4, i.tarifa);
      if (auto r = correr(*st); !r) return r;
    }
    return {};
  });
}

}  // namespace

Resultado<EscrituraCatalogo> escribir_catalogo(Nucleo& n, DescargaCatalogo& d) {
  EscrituraCatalogo e;
  const auto inicio = Cronometro::now();
  auto fallo = [](std::string t) { return std::unexpected(std::move(t)); };

  // The config keys: a handful of single-row writes, one holding.
  auto r = con_bloqueo(n, e, "config", [&](Base& b) -> Resultado<> {
    if (d.descorche)
      if (auto w = config_guardar(b, "descorche_activo", *d.descorche); !w) return w;
    if (d.sucursal) {
      if (auto w = config_guardar_json(b, "sucursal_detalle", d.sucursal); !w) return w;
      auto logo = d.logo_escpos ? std::optional<std::string_view>(*d.logo_escpos) : std::nullopt;
      if (auto w = config_guardar(b, "logo_escpos", logo); !w) return w;
    }
    if (!d.empleados) return {};
    return config_guardar_json(b, "empleados_tabla", *d.empleados);
  });
  if (!r) return fallo(r.error());

  if (!d.monederos.empty())
    if (auto w = con_bloqueo(n, e, "monedero", [&](Base& b) { return monederos(b, d.monederos); }); !w)
      return fallo(w.error());
  if (!d.clientes.empty())
    if (auto w = con_bloqueo(n, e, "tercero", [&](Base& b) { return clientes(b, d.clientes, d.clientes_completos); }); !w)
      return fallo(w.error());
  if (d.listas_tercero)
    if (auto w = con_bloqueo(n, e, "tercero_lista_precio", [&](Base& b) { return listas_tercero(b, *d.listas_tercero); }); !w)
      return fallo(w.error());

  auto w = con_bloqueo(n, e, "producto", [&](Base& b) -> Resultado<> {
    auto p = productos(b, d.productos, d.catalogo_completo);
    if (!p) return std::unexpected(p.error());
    e.productos = *p;
    return {};
  });
  if (!w) return fallo(w.error());
  if (w = con_bloqueo(n, e, "lista_precio", [&](Base& b) { return listas(b, d.listas, d.catalogo_completo); }); !w)
    return fallo(w.error());
  if (w = con_bloqueo(n, e, "producto_impuesto",
                      [&](Base& b) { return impuestos(b, d.impuestos, d.productos, d.catalogo_completo); });
      !w)
    return fallo(w.error());
  if (w = con_bloqueo(n, e, "catalogo_actualizado",
                      [&](Base& b) { return config_guardar(b, "catalogo_actualizado", hora_colombia(n.reloj().ahora_utc())); });
      !w)
    return fallo(w.error());

  e.duracion = duration_cast<microseconds>(Cronometro::now() - inicio);
  return e;
}

}  // namespace tindali
