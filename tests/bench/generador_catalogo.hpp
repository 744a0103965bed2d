/*
 * Fills an open database with products drawn from short word lists, plus package lists and tax
 * rows for some of them. The rows go in through three prepared statements inside one transaction,
 * so SQLite commits once instead of after each insert. A fixed seed drives the random draws, and
 * the product id decides which products get the extra word or the lists.
 */
#pragma once
// A deterministic large catalogue: names from a small vocabulary, barcodes, package lists and taxes.
// Every fourth name ends in "rojo": a word a quarter of the catalogue holds.
#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "db/base.hpp"

namespace tindali::bench {

inline void generar_catalogo(Base& base, int productos) {
  static constexpr std::array<const char*, 12> kPalabras = {"Arroz", "Café", "Leche", "Gaseosa", "Pan",  "Queso",
                                                            "Jabón", "Aceite", "Azúcar", "Galleta", "Jugo", "Cerveza"};
  static constexpr std::array<const char*, 6> kMarcas = {"Sol", "Andina", "Del Valle", "La Vaca", "Roja", "Montaña"};
  static constexpr std::array<const char*, 8> kCategorias = {"Granos",  "Bebidas", "Lácteos", "Aseo",
                                                             "Panadería", "Licores", "Snacks", "Despensa"};
  std::uint64_t semilla = 42;
  // Steps a 64-bit linear congruential generator and returns its top 31 bits; the low bits of such
  // a generator repeat after short cycles, which would show in the small remainders taken below.
  auto azar = [&] {
    semilla = semilla * 6364136223846793005ULL + 1442695040888963407ULL;
    return semilla >> 33;
  };
  (void)base.lote("BEGIN");
  auto p = base.preparar(
                  "INSERT INTO producto (id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia,"
                  " categoria, ventas, descorche) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
               .value();
  auto l = base.preparar("INSERT INTO lista_precio (id, id_inventario, nombre, cantidad, precio) VALUES (?1, ?2, ?3, ?4, ?5)")
               .value();
  auto t = base.preparar("INSERT INTO producto_impuesto (id_producto, nombre, codigo, tarifa) VALUES (?1, ?2, ?3, ?4)")
               .value();
  std::int64_t id_lista = 1;
  for (std::int64_t id = 1; id <= productos; ++id) {
    auto nombre = fmt::format("{} {} {} g", kPalabras[azar() % kPalabras.size()], kMarcas[azar() % kMarcas.size()],
                              100 + azar() % 900);
    if (id % 4 == 2) nombre += " rojo";
    const double iva = std::array{0.0, 5.0, 19.0}[azar() % 3];
    // The barcode pads the id to eleven digits after 77, thirteen in total: id 42 gives
    // 7700000000042.
    p.enlazar(1, id)
        .enlazar(2, nombre)
        .enlazar(3, fmt::format("77{:011}", id))
        .enlazar(4, fmt::format("P-{}", id))
        .enlazar(5, static_cast<std::int64_t>(500 + azar() % 50000))
        .enlazar(6, iva)
        .enlazar(7, static_cast<double>(azar() % 4 == 0 ? 0 : azar() % 200))
        .enlazar(8, kCategorias[azar() % kCategorias.size()])
        .enlazar(9, static_cast<std::int64_t>(azar() % 1000))
        .enlazar(10, 0.0);
    (void)p.ejecutar();
    // SQLite refuses new bindings on a stepped statement until it is reset.
    sqlite3_reset(p.crudo());
    // Ids 4 and 8 get lists 1, 2 and 3, 4; the names ending in "rojo" fall on 2 and 6, so no
    // product has both.
    if (id % 4 == 0) {
      for (int k = 0; k < 2; ++k) {
        l.enlazar(1, id_lista++).enlazar(2, id).enlazar(3, k ? "Caja" : "Paquete").enlazar(4, k ? 24.0 : 6.0).enlazar(5, 900.5);
        (void)l.ejecutar();
        sqlite3_reset(l.crudo());
      }
    }
    // A product drawn with a rate of 0 gets no tax row.
    if (iva > 0) {
      t.enlazar(1, id).enlazar(2, "IVA").enlazar(3, "01").enlazar(4, iva);
      (void)t.ejecutar();
      sqlite3_reset(t.crudo());
    }
  }
  (void)base.lote("COMMIT");
}

}  // namespace tindali::bench
