// Receipt gathering and layout, and logo conversion, each next to the bare operation it wraps.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>

#include "db/migraciones.hpp"
#include "impresion/logo.hpp"
#include "impresion/reunir_tiquete.hpp"

namespace tindali {
namespace {

// Ties the sale, its lines and its payments together, and is the key both receipt benchmarks look
// up.
constexpr const char* kUuid = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// A sale of 30 lines over products with and without tax rows, two payments, branch and sign-in data.
Base base_con_venta() {
  // An in-memory database lives as long as its connection, so each benchmark that calls this gets
  // a separate store.
  auto abierta = Base::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Base b = std::move(*abierta);
  (void)aplicar_migraciones(b);
  std::string s =
      "INSERT INTO config (clave, valor) VALUES ('sucursal_detalle', '{\"nombre\":\"Tienda\",\"nit\":\"900\","
      "\"direccion\":\"Calle 1\",\"ciudad\":\"Cali\",\"telefono\":\"555\",\"email\":\"a@b.co\"}'),"
      "('sesion', '{\"usuario\":{\"id\":1,\"nombre\":\"Ana\"},\"empresa\":\"Ana SAS\"}');"
      "INSERT INTO monedero (id, nombre, tipo) VALUES (1, 'Caja', 'MENOR');"
      "INSERT INTO venta (uuid, consecutivo, fecha, total, descuento) VALUES ('" +
      std::string(kUuid) + "', 42, '2024-05-01T14:03:22-05:00', 900000, 15000);";
  for (int i = 1; i <= 30; ++i) {
    // Cycles the rate by product: 3 gets 19, 4 gets 5 and 5 gets 0, ten products of each over the
    // 30.
    const int tarifa = i % 3 == 0 ? 19 : i % 3 == 1 ? 5 : 0;
    s += fmt::format("INSERT INTO producto (id, nombre, precio, tarifa_iva) VALUES ({0}, 'Producto {0}', {1}, {2});",
                     i, 1000 * i, tarifa);
    // Products 5, 10 and so on to 30 get a tax row, six in all; the other 24 have none.
    if (i % 5 == 0) s += fmt::format("INSERT INTO producto_impuesto VALUES ({}, 'INC', '04', 8);", i);
    s += fmt::format(
        "INSERT INTO venta_item (uuid_venta, id_producto, nombre, cantidad, precio, total, id_lista, cantidad_lista,"
        " precio_lista) VALUES ('{}', {}, 'Producto número {} de la tienda', 2, {}, {}, {}, {}, NULL);",
        kUuid, i, i, 1000 * i, 2000 * i, i % 4 == 0 ? "1" : "NULL", i % 4 == 0 ? "6" : "NULL");
  }
  // The payments add up to 930,000, the sum of the line totals: 2000 times 465.
  s += fmt::format("INSERT INTO venta_pago VALUES ('{0}', 'EFECTIVO', 500000, 1), ('{0}', 'TARJETA', 430000, NULL);",
                   kUuid);
  // The script runs as one batch, and a failure throws here so that no benchmark times a partly
  // filled store.
  if (auto r = b.lote(s.c_str()); !r) throw std::runtime_error(r.error());
  return b;
}

void BM_ReunirYMaquetar30Lineas(benchmark::State& st) {
  Base b = base_con_venta();
  Config c;
  for (auto _ : st) {
    auto d = reunir_tiquete(b, kUuid, {});
    benchmark::DoNotOptimize(maquetar_tiquete(*d, c, true));
  }
}
BENCHMARK(BM_ReunirYMaquetar30Lineas)->Unit(benchmark::kMicrosecond);

// The floor for the receipt figure: the lines query alone, with no column read and nothing laid
// out.
void BM_SoloSqlItems30Lineas(benchmark::State& st) {
  Base b = base_con_venta();
  for (auto _ : st) {
    // Prepared inside the loop, so the cost of compiling the SQL is part of this figure.
    auto q = b.preparar("SELECT i.nombre, i.cantidad, i.precio, i.total FROM venta_item i LEFT JOIN producto p"
                        " ON p.id = i.id_producto WHERE i.uuid_venta = ?1");
    q->enlazar(1, kUuid);
    int n = 0;
    while (*q->paso()) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SoloSqlItems30Lineas)->Unit(benchmark::kMicrosecond);

// A 2000 x 2000 picture with shapes, gradients and transparency, as PNG.
std::vector<std::uint8_t> png_2000() {
  const int n = 2000;
  // Four bytes per pixel make 16,000,000 bytes. The cast comes first so the product is computed as
  // size_t.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Rows are packed without padding: x = 3, y = 2 starts at byte (2 * 2000 + 3) * 4 = 16,012.
      auto* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
      const double d = std::hypot(x - 1000.0, y - 1000.0);
      // Scales the position to 0..254: x = 1999 gives 509,745 / 2000 = 254 in integer division.
      p[0] = static_cast<std::uint8_t>(x * 255 / n);
      p[1] = static_cast<std::uint8_t>(y * 255 / n);
      // The distance wraps at 256, which draws rings: 300 becomes 44.
      p[2] = static_cast<std::uint8_t>(static_cast<int>(d) % 256);
      // Opaque inside a circle of radius 900 and fully transparent outside, so the corners
      // exercise the alpha handling.
      p[3] = d < 900 ? 255 : 0;
    }
  std::vector<std::uint8_t> salida;
  // The encoder hands its output to the callback, which appends, so the result is right however
  // many pieces arrive.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int len) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + len);
      },
      &salida, n, n, 4, px.data(), n * 4);
  return salida;
}

void BM_ConvertirLogoPng2000(benchmark::State& st) {
  // Encoded once before the loop, so making the picture is not timed.
  const auto png = png_2000();
  for (auto _ : st) benchmark::DoNotOptimize(convertir_logo(png));
  st.counters["bytes_png"] = static_cast<double>(png.size());
}
BENCHMARK(BM_ConvertirLogoPng2000)->Unit(benchmark::kMillisecond);

void BM_SoloDecodificarPng2000(benchmark::State& st) {
  const auto png = png_2000();
  for (auto _ : st) {
    int w, h, c;
    // The final 4 asks for RGBA output whatever the file holds; c receives the file's own channel
    // count.
    stbi_uc* p = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &c, 4);
    benchmark::DoNotOptimize(p);
    // Freed in each iteration, or the loop would pile up 16 MB per decode; the release is part of
    // the time.
    stbi_image_free(p);
  }
}
BENCHMARK(BM_SoloDecodificarPng2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tindali

BENCHMARK_MAIN();
