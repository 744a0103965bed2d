/*
 * Builds the data the sale benchmarks start from: a catalogue, and a history of sales that refer
 * to its product ids. Both generators run one transaction with prepared statements, and small
 * helpers turn a failed result into an exception, so a bad row stops the run instead of leaving a
 * smaller store to be measured. The two use separate fixed seeds, so the draws for the history do
 * not shift when the catalogue changes size.
 */
#pragma once
// Stores for the sale benchmarks: a 50,000-product catalogue with package lists, and optionally
// a history of earlier sales (10 lines, 2 payments and a queue entry each), all deterministic.
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "db/base.hpp"
#include "lib/hora_colombia.hpp"
#include "lib/uuid.hpp"

namespace tindali::bench {

// A small deterministic generator (PCG-style step), so every run sells the same goods.
class Semilla {
public:
  explicit Semilla(std::uint64_t s) : s_(s) {}
  std::uint64_t operator()() {
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 31 bits, since the low bits of this kind of generator cycle quickly.
    return s_ >> 33;
  }

private:
  std::uint64_t s_;
};

// Throws with the caller's label and the database's error, which tells which step failed.
inline void exigir(const Resultado<>& r, const char* que) {
  if (!r) throw std::runtime_error(fmt::format("{}: {}", que, r.error()));
}

inline Sentencia preparar(Base& b, std::string_view sql) {
  auto s = b.preparar(sql);
  if (!s) throw std::runtime_error(fmt::format("{}: {}", sql, s.error()));
  // Moves the statement out of the local result, so the caller becomes its owner.
  return std::move(*s);
}

// Runs one row and resets the statement so it can be bound again; on failure it throws before the
// reset.
inline void correr(Sentencia& s, const char* que) {
  exigir(s.ejecutar(), que);
  sqlite3_reset(s.crudo());
}

// Every 5th product has a 6-unit package list with the id 1,000,000 + product id.
inline constexpr std::int64_t kBaseListas = 1'000'000;

inline void generar_catalogo_ventas(Base& b, int productos) {
  // The remainders 8 and 6 used below are the lengths of these two arrays and must change with
  // them.
  static constexpr const char* kPalabras[] = {"Arroz", "Café", "Leche", "Gaseosa", "Pan", "Queso", "Jabón", "Aceite"};
  static constexpr const char* kCategorias[] = {"Granos", "Bebidas", "Lácteos", "Aseo", "Panadería", "Licores"};
  Semilla azar(7);
  exigir(b.lote("BEGIN"), "BEGIN");
  auto p = preparar(b,
                    "INSERT INTO producto (id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, "
                    "categoria, ventas, descorche) VALUES (?1, ?2, ?3, ?4, ?5, 19, ?6, ?7, ?8, 0)");
  auto l = preparar(b, "INSERT INTO lista_precio (id, id_inventario, nombre, cantidad, precio) VALUES (?1, ?2, 'Paca', 6, ?3)");
  for (std::int64_t id = 1; id <= productos; ++id) {
    // Multiples of 50 from 500 to 50,450.
    const auto precio = static_cast<std::int64_t>(50 * (10 + azar() % 1000));
    p.enlazar(1, id)
        .enlazar(2, fmt::format("{} {} {} g", kPalabras[azar() % 8], id, 100 + azar() % 900))
        .enlazar(3, fmt::format("77{:011}", id))
        .enlazar(4, fmt::format("V-{}", id))
        .enlazar(5, precio)
        .enlazar(6, static_cast<double>(azar() % 300))
        .enlazar(7, kCategorias[azar() % 6])
        .enlazar(8, static_cast<std::int64_t>(azar() % 1000));
    correr(p, "producto");
    if (id % 5 == 0) {
      // Product 5 gets list 1,000,005, priced 7% below the product itself: 930 for a price of
      // 1,000.
      l.enlazar(1, kBaseListas + id).enlazar(2, id).enlazar(3, static_cast<double>(precio) * 0.93);
      correr(l, "lista");
    }
  }
  exigir(b.lote("COMMIT"), "COMMIT");
}

// `ventas` earlier sales, `por_dia` a day, the last day being yesterday, with their timings; all
// still in the upload queue (the worst case for the queue count).
inline void generar_ventas_previas(Base& b, int ventas, int por_dia, int productos,
                                   std::chrono::system_clock::time_point ahora, Azar& generador) {
  using namespace std::chrono;
  Semilla azar(11);
  exigir(b.lote("BEGIN"), "BEGIN");
  auto v = preparar(b,
                    "INSERT INTO venta (uuid, consecutivo, fecha, total, cambio, id_usuario, id_sucursal, forma_pago, "
                    "tipo_documento, fecha_documento, ms_venta, ms_guardar, sync_estado) "
                    "VALUES (?1, ?2, ?3, ?4, 0, 1, 1, 'CONTADO', 'FACTURA_POS', ?5, ?6, ?7, ?8)");
  auto i = preparar(b, "INSERT INTO venta_item (uuid_venta, id_producto, nombre, cantidad, precio, total) "
                       "VALUES (?1, ?2, 'Producto', ?3, ?4, ?5)");
  auto pg = preparar(b, "INSERT INTO venta_pago (uuid_venta, forma, valor, id_monedero) VALUES (?1, ?2, ?3, 1)");
  auto c = preparar(b, "INSERT INTO cola_sync (entidad, uuid, creado) VALUES ('VENTA', ?1, ?2)");
  // Rounds up so that a partly filled day counts: 25 sales at 10 a day take 3 days. `por_dia` must
  // be above zero.
  const int dias = (ventas + por_dia - 1) / por_dia;
  for (int k = 0; k < ventas; ++k) {
    // Sales are one minute apart within their day, oldest first. With 25 sales at 10 a day, k = 12
    // falls 3 - 1 = 2 days before `ahora`, plus 120 seconds. More than 1,440 a day would run into
    // the next day.
    const auto cuando = ahora - days(dias - k / por_dia) + seconds(k % por_dia * 60);
    // The uuid takes the sale's own time and the caller's generator, so it does not depend on the
    // seed above.
    const auto uuid = uuid_v7(cuando, generador);
    const auto fecha = hora_colombia(cuando);
    struct Linea {
      std::int64_t producto, precio;
      double cantidad;
    } lineas[10];
    std::int64_t total = 0;
    for (auto& l : lineas) {
      // A braced list is evaluated left to right, so the draws come in the order product, price,
      // quantity. The price is drawn anew rather than read from the catalogue, and `productos`
      // must be above zero for the remainder.
      l = {static_cast<std::int64_t>(1 + azar() % static_cast<std::uint64_t>(productos)),
           static_cast<std::int64_t>(50 * (10 + azar() % 1000)), static_cast<double>(1 + azar() % 3)};
      // Quantities are whole numbers from 1 to 3, so the cast loses nothing and the total equals
      // the sum of the line totals stored below.
      total += static_cast<std::int64_t>(l.cantidad) * l.precio;
    }
    v.enlazar(1, uuid)
        .enlazar(2, static_cast<std::int64_t>(k + 1))
        .enlazar(3, fecha)
        .enlazar(4, total)
        .enlazar(5, fecha.substr(0, 10))
        .enlazar(6, static_cast<std::int64_t>(20'000 + azar() % 60'000))
        .enlazar(7, static_cast<std::int64_t>(1 + azar() % 3))
        .enlazar(8, "PENDIENTE");
    correr(v, "venta");
    for (const auto& l : lineas) {
      i.enlazar(1, uuid)
          .enlazar(2, l.producto)
          .enlazar(3, l.cantidad)
          .enlazar(4, l.precio)
          .enlazar(5, static_cast<std::int64_t>(l.cantidad) * l.precio);
      correr(i, "venta_item");
    }
    // The transfer takes the integer third and cash the rest, so the two add up exactly: 10,000
    // splits into 6,667 and 3,333, matching the zero change stored with the sale.
    pg.enlazar(1, uuid).enlazar(2, "EFECTIVO").enlazar(3, total - total / 3);
    correr(pg, "venta_pago");
    pg.enlazar(1, uuid).enlazar(2, "TRANSFERENCIA").enlazar(3, total / 3);
    correr(pg, "venta_pago");
    c.enlazar(1, uuid).enlazar(2, fecha);
    correr(c, "cola_sync");
  }
  exigir(b.lote("COMMIT"), "COMMIT");
}

}  // namespace tindali::bench
