// A full catalogue synchronisation from the simulated cloud running as its own process on loopback
// (tests/bench/sincronizacion.sh starts it): wall time, writing phase, longest holding of the store's
// lock, peak RSS of this process, and search latency idle, during the download and during the writing.
//   bench_sincronizacion --api BASE --web BASE
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "db/catalogo.hpp"
#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"
#include "nucleo/nucleo.hpp"
#include "sesion/sincronizar_catalogo.hpp"

namespace tindali::bench {
namespace {

using Cronometro = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// One search: when it began and how long it took. The start time later decides which phase it
// belongs to.
struct Medida {
  Cronometro::time_point cuando;
  double ms;
};

// The kind T search as the window runs it: the lock for the whole query.
double buscar(Nucleo& n, std::string_view q) {
  // The clock starts before base(), so time spent waiting for the store's lock counts as search
  // latency, as a cashier would feel it.
  const auto t0 = Cronometro::now();
  auto b = n.base();
  auto r = buscar_productos(*b, q, std::nullopt, std::nullopt);
  if (!r) std::fprintf(stderr, "búsqueda: %s\n", r.error().c_str());
  return Ms(Cronometro::now() - t0).count();
}

// Returns 0 for no samples, which happens when no search began in a phase. For an even count it
// takes the upper of the two middle values.
double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double maximo(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Linux reports ru_maxrss in KiB, so the division gives MB, rounded down. It is the peak over the
// whole life of the process, not the current use.
long rss_pico_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

constexpr std::array<std::string_view, 4> kConsultas = {"arroz", "Café Sol", "7700000100", "gaseosa andina"};

int correr(const std::string& api, const std::string& web) {
  const auto raiz = std::filesystem::temp_directory_path() / fmt::format("tindali-bench-sync-{}", ::getpid());
  std::filesystem::remove_all(raiz);
  Ajustes a = ajustes_de_fabrica();
  a.carpeta_datos = raiz / "datos";
  a.carpeta_secreto = raiz / "config";
  a.api_base = api;
  usar_web(a, web);
  auto n = iniciar_nucleo(a);
  // The comma expression prints the error and then yields 1 as the return value.
  if (!n) return std::fprintf(stderr, "%s\n", n.error().c_str()), 1;
  // Unwraps the result and then the shared pointer. The reference stays good because n lives until
  // the end of the function.
  Nucleo& nucleo = **n;
  {
    // The dispatcher serves the sign-in alone and is destroyed with this block, before any
    // synchronisation starts.
    Despachador d(tabla_comandos(), 1);
    d.registrar(*n);
    // The reply comes through a callback, so the promise turns it into something to wait on; get()
    // blocks until it arrives.
    std::promise<Respuesta> p;
    d.despachar("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "cajero123"}, {"local", false}},
                [&](Respuesta r) { p.set_value(std::move(r)); });
    auto r = p.get_future().get();
    if (!r) return std::fprintf(stderr, "iniciar_sesion: %s\n", r.error().c_str()), 1;
  }

  // One synchronisation; with `medir_busquedas` a second thread searches meanwhile, as the window would.
  struct Vuelta {
    double total = 0, descarga = 0, escritura = 0, bloqueo = 0;
    std::string_view tabla_bloqueo;
    std::vector<double> busquedas_descarga, busquedas_escritura;
  };
  // Runs one synchronisation and sorts the concurrent searches by phase. A failure is printed and
  // returned as nullopt, which ends the whole run with 1.
  auto sincronizar = [&](bool medir_busquedas) -> std::optional<Vuelta> {
    // Needs no lock: the search thread is the one writer, and the vector is read after that thread
    // has been joined.
    std::vector<Medida> medidas;
    std::atomic<bool> parar{false};
    std::thread buscador;
    if (medir_busquedas)
      buscador = std::thread([&] {
        // A cashier typing fast: one search every 5 ms.
        for (std::size_t i = 0; !parar; ++i) {
          const auto cuando = Cronometro::now();
          medidas.push_back({cuando, buscar(nucleo, kConsultas[i % kConsultas.size()])});
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
    const auto inicio = Cronometro::now();
    auto r = sincronizar_catalogo(nucleo);
    const auto fin = Cronometro::now();
    // Set after fin is taken, so stopping the searches does not lengthen the measured time. The
    // join has to precede the error return, because destroying a joinable thread terminates the
    // program.
    parar = true;
    if (buscador.joinable()) buscador.join();
    if (!r) {
      std::fprintf(stderr, "sincronizar_catalogo: %s\n", r.error().c_str());
      return std::nullopt;
    }
    // A wrong count or an incomplete part prints a warning and the figures are still used, so
    // check for it before comparing runs.
    if (r->productos != 37'500 || r->clientes < 99'000 || !r->catalogo_completo || !r->clientes_completos)
      fmt::print("  ¡atención! {} productos, {} clientes, catálogo {}, clientes {}\n", r->productos, r->clientes,
                 r->catalogo_completo ? "completo" : "INCOMPLETO", r->clientes_completos ? "completos" : "INCOMPLETOS");
    // The three empty braces stand for the table name and the two search lists, filled below.
    Vuelta v{Ms(fin - inicio).count(), Ms(r->descarga).count(), Ms(r->escritura).count(), Ms(r->bloqueo_maximo).count(), {}, {}, {}};
    for (const auto& [que, cuanto] : r->bloqueos)
      if (cuanto == r->bloqueo_maximo) v.tabla_bloqueo = que;
    // The download is measured forward from the start and the writing back from the end. With a
    // total of 10 s, 7 s of download and 2 s of writing, searches begun between 7 s and 8 s go in
    // neither list.
    const auto fin_descarga = inicio + r->descarga, inicio_escritura = fin - r->escritura;
    for (const auto& m : medidas) {
      if (m.cuando < fin_descarga) v.busquedas_descarga.push_back(m.ms);
      else if (m.cuando >= inicio_escritura) v.busquedas_escritura.push_back(m.ms);
    }
    std::string bloqueos;
    for (const auto& [que, cuanto] : r->bloqueos) bloqueos += fmt::format(" {} {:.0f}", que, Ms(cuanto).count());
    fmt::print("  total {:.0f} ms, descarga {:.0f} ms, escritura {:.0f} ms; bloqueos (ms):{}\n", v.total, v.descarga,
               v.escritura, bloqueos);
    return v;
  };

  fmt::print("primera sincronización (tienda vacía):\n");
  // The first pass fills the empty store and runs without searches; its times are printed but stay
  // out of the medians.
  auto primera = sincronizar(false);
  if (!primera) return 1;
  std::vector<double> reposo;
  // The idle baseline uses the same four queries and the same 5 ms pause as the search thread, 100
  // searches per query, on the store just filled.
  for (int i = 0; i < 400; ++i) {
    reposo.push_back(buscar(nucleo, kConsultas[static_cast<std::size_t>(i) % kConsultas.size()]));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  constexpr int kVueltas = 5;
  fmt::print("{} sincronizaciones más (tienda llena, con búsquedas cada 5 ms):\n", kVueltas);
  std::vector<double> total, escritura, bloqueo, descarga_med, escritura_med, escritura_max;
  std::vector<double> todas_descarga;
  for (int i = 0; i < kVueltas; ++i) {
    auto v = sincronizar(true);
    if (!v) return 1;
    total.push_back(v->total);
    escritura.push_back(v->escritura);
    bloqueo.push_back(v->bloqueo);
    // Each round is reduced to its median, and the report takes the median of those, so one
    // disturbed round cannot dominate.
    descarga_med.push_back(mediana(v->busquedas_descarga));
    // The writing phase keeps the slowest search instead, since a median would hide the few that
    // waited for the lock.
    escritura_max.push_back(maximo(v->busquedas_escritura));
  }
  const double en_reposo = mediana(reposo);
  fmt::print("\nmedianas de {} vueltas:\n", kVueltas);
  fmt::print("  sincronización completa (pared): {:.0f} ms (objetivo ≤ 15000)\n", mediana(total));
  fmt::print("  fase de escritura: {:.0f} ms (objetivo ≤ 3000)\n", mediana(escritura));
  fmt::print("  bloqueo más largo: {:.0f} ms, máximo de las vueltas {:.0f} ms (objetivo ≤ 500)\n", mediana(bloqueo),
             maximo(bloqueo));
  // The ratio divides by the idle median: 3 ms during the download over 2 ms idle prints 1.50.
  fmt::print("  búsqueda en reposo: {:.2f} ms; durante la descarga: {:.2f} ms = {:.2f}× (objetivo ≤ 1.5×)\n", en_reposo,
             mediana(descarga_med), mediana(descarga_med) / en_reposo);
  fmt::print("  búsqueda durante la escritura: la más lenta {:.0f} ms (espera una tabla a lo sumo)\n", mediana(escritura_max));
  fmt::print("  RSS pico del proceso de la caja: {} MB (objetivo ≤ 400)\n", rss_pico_mb());
  std::filesystem::remove_all(raiz);
  return 0;
}

}  // namespace
}  // namespace tindali::bench

int main(int argc, char** argv) {
  std::string api, web;
  // Reads arguments in pairs. Unknown names are skipped with their value, and a last name without
  // a value is ignored, so a missing base is caught below.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view a = argv[i];
    if (a == "--api") api = argv[i + 1];
    else if (a == "--web") web = argv[i + 1];
  }
  // Wrong usage exits with 2, while a failed run exits with 1.
  if (api.empty() || web.empty()) {
    std::fprintf(stderr, "uso: bench_sincronizacion --api BASE --web BASE\n");
    return 2;
  }
  return tindali::bench::correr(api, web);
}
