// Catalogue search on 50,000 products, each figure beside the bare statement for the same page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "db/catalogo.hpp"
#include "generador_catalogo.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali::bench {
namespace {

// The deep-page benchmark starts at row 49,000, so this has to stay well above that figure for its
// page to have rows.
constexpr int kProductos = 50'000;

// Owns a throwaway data folder and the core opened on it. The process id in the folder name keeps
// two runs at the same time apart.
struct Tienda {
  std::filesystem::path raiz;
  std::shared_ptr<Nucleo> nucleo;
  Tienda() {
    raiz = std::filesystem::temp_directory_path() / fmt::format("tindali-bench-{}", ::getpid());
    // A killed run may have left a folder under the same process id, and its rows would mix with
    // the new ones.
    std::filesystem::remove_all(raiz);
    Ajustes a = ajustes_de_fabrica();
    a.carpeta_datos = raiz / "datos";
    a.carpeta_secreto = raiz / "config";
    nucleo = iniciar_nucleo(a).value();
    // The handle is held to the end of the constructor. ANALYZE comes after the rows, so the
    // planner's statistics describe the full table.
    auto b = nucleo->base();
    generar_catalogo(*b, kProductos);
    (void)b->lote("ANALYZE");
  }
  ~Tienda() {
    // The core is let go before the folder is deleted, so this store's hold on the database files
    // ends first.
    nucleo.reset();
    std::filesystem::remove_all(raiz);
  }
};

// Built on the first call and shared by all the benchmarks here; medir calls it before its loop,
// which keeps the generation out of the timings.
Tienda& tienda() {
  static Tienda t;
  return t;
}

// The statement the command runs, stepped over every row and column, with no records built.
constexpr const char* kDesnudoTexto =
    "SELECT id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, categoria, imagen, id_producto,"
    " ventas, descorche, id_categoria, id_marca, precio_compra FROM producto WHERE activo = 1"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1 OR nombre LIKE '%' || ?1 || '%')"
    " ORDER BY CASE WHEN codigo_barras = ?1 OR codigo_interno = ?1 THEN 0 ELSE 1 END,"
    " (existencia > 0) DESC, ventas DESC, id DESC LIMIT 60 OFFSET ?3";
// The offset stays ?3 although ?1 is gone, so desnudo can bind it at one index for both page
// statements.
constexpr const char* kDesnudoTodo =
    "SELECT id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, categoria, imagen, id_producto,"
    " ventas, descorche, id_categoria, id_marca, precio_compra FROM producto WHERE activo = 1"
    " ORDER BY (existencia > 0) DESC, ventas DESC, id DESC LIMIT 60 OFFSET ?3";
constexpr const char* kDesnudoContar =
    "SELECT count(*) FROM producto WHERE activo = 1"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1 OR nombre LIKE '%' || ?1 || '%')";

// Prepares the statement afresh on each call, so parsing and planning count as part of the bare
// figure.
void desnudo(Base& b, const char* sql, const std::string& q, std::int64_t desde) {
  auto st = b.preparar(sql).value();
  if (!q.empty()) st.enlazar(1, q);
  // SQLite returns the highest parameter number, not how many appear: 3 for both page statements,
  // 1 for the count, which therefore gets no offset.
  if (sqlite3_bind_parameter_count(st.crudo()) >= 3) st.enlazar(3, desde);
  std::int64_t suma = 0;
  while (st.paso().value())
    for (int c = 0; c < sqlite3_column_count(st.crudo()); ++c) suma += static_cast<std::int64_t>(st.texto(c).size());
  // Using the sum stops the compiler from dropping the column reads.
  benchmark::DoNotOptimize(suma);
}

// Takes a copy because nth_element reorders it. With four values it returns index 2, the third
// smallest; v must not be empty.
double mediana(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Runs the command and the bare statement alternately, so both see the same machine noise.
template <class Comando>
void medir(benchmark::State& s, Comando comando, const char* sql, std::string q, std::int64_t desde) {
  auto& t = tienda();
  std::vector<double> cmd, bare;
  for (auto _ : s) {
    // Taken before t0 and kept for both halves, so waiting for the store is in neither figure.
    auto b = t.nucleo->base();
    auto t0 = std::chrono::steady_clock::now();
    comando(*b);
    auto t1 = std::chrono::steady_clock::now();
    desnudo(*b, sql, q, desde);
    auto t2 = std::chrono::steady_clock::now();
    cmd.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  // The library's own time per iteration covers both halves together, so the separate figures are
  // reported as counters.
  const double c = mediana(cmd), d = mediana(bare);
  s.counters["comando_ms"] = c;
  s.counters["desnudo_ms"] = d;
  // A command at 3 ms over a statement at 2 ms gives 1.5.
  s.counters["razon"] = c / d;
}

// The search text is written twice, for the command and for the bare statement; the two must stay
// equal or the ratio compares different pages.
void BM_BuscarCodigoExacto(benchmark::State& s) {
  medir(s, [](Base& b) { benchmark::DoNotOptimize(buscar_productos(b, "7700000031337", {}, {})); }, kDesnudoTexto,
        "7700000031337", 0);
}
void BM_BuscarSubcadena(benchmark::State& s) {
  medir(s, [](Base& b) { benchmark::DoNotOptimize(buscar_productos(b, "queso and", {}, {})); }, kDesnudoTexto,
        "queso and", 0);
}
// LIMIT 60 caps the rows returned, not the matches that ORDER BY has to rank, so a very short text
// stresses the sorting.
void BM_BuscarSubcadenaComun(benchmark::State& s) {
  medir(s, [](Base& b) { benchmark::DoNotOptimize(buscar_productos(b, "a", {}, {})); }, kDesnudoTexto, "a", 0);
}
void BM_BuscarVacioPagina0(benchmark::State& s) {
  medir(s, [](Base& b) { benchmark::DoNotOptimize(buscar_productos(b, "", {}, 0)); }, kDesnudoTodo, "", 0);
}
// OFFSET makes SQLite produce and discard 49,000 rows before the first one it returns.
void BM_BuscarVacioDesde49000(benchmark::State& s) {
  medir(s, [](Base& b) { benchmark::DoNotOptimize(buscar_productos(b, "", {}, 49'000)); }, kDesnudoTodo, "", 49'000);
}
void BM_ContarSubcadena(benchmark::State& s) {
  medir(s, [](Base& b) { benchmark::DoNotOptimize(contar_productos(b, "queso", {})); }, kDesnudoContar, "queso", 0);
}

BENCHMARK(BM_BuscarCodigoExacto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscarSubcadena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscarSubcadenaComun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscarVacioPagina0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscarVacioDesde49000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContarSubcadena)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tindali::bench

BENCHMARK_MAIN();
