// Reading one large JSON object (the shape of a cloud answer keyed by id): leer_json beside the bare
// syntax pass of the same parser (SAX events dropped), and how its time grows from 10,000 to 80,000
// members (8 for a linear reader, 64 for a quadratic one). The ordered reader it replaced is
// measured too, at sizes it can still finish. Times are the thread's processor time, medians of
// alternating runs.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "lib/json_seguro.hpp"

namespace tindali::bench {
namespace {

std::string objeto(int n) {
  std::string s = "{";
  for (int i = 0; i < n; ++i)
    s += fmt::format(R"({}"{}":{{"id":{},"nombre":"Producto número {}","precio":{},"activo":true}})", i ? "," : "",
                     (i * 7919) % n, i, i, 1000 + i);
  return s + "}";
}

// The parser's own work with nothing built: every event accepted and dropped.
struct SinConstruir {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(Json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// This thread's processor time: on a shared, loaded machine wall time mostly measures the others.
double ms_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double mediana(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class F>
double medir_una(F&& f) {
  const double t0 = ms_cpu();
  f();
  return ms_cpu() - t0;
}

double leer(const std::string& t) {
  return medir_una([&] { benchmark::DoNotOptimize(leer_json(t)); });
}

double desnudo(const std::string& t) {
  return medir_una([&] {
    SinConstruir s;
    benchmark::DoNotOptimize(Json::sax_parse(t.begin(), t.end(), &s));
  });
}

// leer_json and the bare pass alternately, so both see the same machine noise.
void BM_LeerObjeto(benchmark::State& st) {
  const std::string t = objeto(static_cast<int>(st.range(0)));
  std::vector<double> l, d;
  for (auto _ : st) {
    l.push_back(leer(t));
    d.push_back(desnudo(t));
  }
  st.counters["leer_ms"] = mediana(l);
  st.counters["desnudo_ms"] = mediana(d);
  st.counters["razon"] = mediana(l) / mediana(d);
}
BENCHMARK(BM_LeerObjeto)->Arg(10'000)->Arg(80'000)->Iterations(7)->Unit(benchmark::kMillisecond);

// nlohmann's unordered value (a std::map per object, n log n): a reader that builds as much in
// memory, for how much of the growth past 8 the memory itself takes once the value outgrows the caches.
double arbol(const std::string& t) {
  return medir_una([&] { benchmark::DoNotOptimize(nlohmann::json::parse(t)); });
}

// 80,000 members against 10,000, beside the same ratio of the bare pass and of the std::map value.
// Each size runs in a block of three rounds (the memory a larger value left behind slows the first
// rounds after it); the medians take the steady ones.
void BM_Crecimiento(benchmark::State& st) {
  const std::string chico = objeto(10'000), grande = objeto(80'000);
  std::vector<double> l[2], d[2], a[2];
  for (auto _ : st) {
    for (int i = 0; i < 2; ++i) {
      const std::string& t = i == 0 ? chico : grande;
      for (int k = 0; k < 3; ++k) {
        l[i].push_back(leer(t));
        d[i].push_back(desnudo(t));
        a[i].push_back(arbol(t));
      }
    }
  }
  st.counters["leer_80k_entre_10k"] = mediana(l[1]) / mediana(l[0]);
  st.counters["desnudo_80k_entre_10k"] = mediana(d[1]) / mediana(d[0]);
  st.counters["arbol_80k_entre_10k"] = mediana(a[1]) / mediana(a[0]);
}
BENCHMARK(BM_Crecimiento)->Iterations(5)->Unit(benchmark::kMillisecond);

// nlohmann's own ordered reader, which scans the object for a repeat of every key it inserts.
void BM_LectorOrdenadoAnterior(benchmark::State& st) {
  const std::string t = objeto(static_cast<int>(st.range(0)));
  std::vector<double> a, d;
  for (auto _ : st) {
    a.push_back(medir_una([&] { benchmark::DoNotOptimize(Json::parse(t, nullptr, false)); }));
    d.push_back(desnudo(t));
  }
  st.counters["anterior_ms"] = mediana(a);
  st.counters["desnudo_ms"] = mediana(d);
  st.counters["razon"] = mediana(a) / mediana(d);
}
BENCHMARK(BM_LectorOrdenadoAnterior)->Arg(10'000)->Arg(30'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tindali::bench

BENCHMARK_MAIN();
