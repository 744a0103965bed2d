// The core's line totals over the case file the page's own test reads too (tests/comun/redondeo-pesos.json):
// the same cases and the same sweeps give the same pesos on both sides.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/total_linea.hpp"
#include "lib/dinero.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {
namespace {

Json casos_compartidos() {
  std::ifstream f(TINDALI_CASOS_REDONDEO);
  return Json::parse(f);
}

// Runs one case of the file through the core's function for it.
std::int64_t total_de(const Json& caso) {
  if (caso.contains("suelta")) return total_suelta(caso["suelta"][0].get<std::int64_t>(), caso["suelta"][1].get<double>());
  if (caso.contains("lista"))
    return total_lista(caso["lista"][0].get<double>(), caso["lista"][1].get<double>(), caso["lista"][2].get<double>());
  if (caso.contains("descorche"))
    return total_descorche(caso["descorche"][0].get<double>(), caso["descorche"][1].get<std::int64_t>());
  return redondear(caso["valor"].get<double>());
}

TEST(RedondeoPesos, CasosCompartidosConLaPagina) {
  const Json todo = casos_compartidos();
  ASSERT_FALSE(todo["casos"].empty());
  for (const auto& c : todo["casos"]) EXPECT_EQ(total_de(c), c["pesos"].get<std::int64_t>()) << c["nombre"].get<std::string>();
}

// Half away from zero of a non-negative a / b, in whole numbers: the decimal the shop means.
std::int64_t exacto(std::int64_t a, std::int64_t b) { return (2 * a + b) / (2 * b); }

TEST(RedondeoPesos, BarridosDanElResultadoDecimalExacto) {
  const Json todo = casos_compartidos();
  for (const auto& b : todo["barridos"]) {
    SCOPED_TRACE(b["nombre"].get<std::string>());
    long casos = 0, fallas = 0;
    auto anotar = [&](std::int64_t obtenido, std::int64_t esperado, const std::string& que) {
      ++casos;
      if (obtenido == esperado) return;
      if (++fallas <= 5) ADD_FAILURE() << que << ": " << obtenido << " en vez de " << esperado;
    };
    if (b.contains("suelta")) {
      const auto& s = b["suelta"];
      for (std::int64_t k = s["milesimas"][0]; k <= s["milesimas"][1].get<std::int64_t>(); ++k)
        for (const auto& p : s["precios"]) {
          const std::int64_t precio = p.get<std::int64_t>();
          anotar(total_suelta(precio, static_cast<double>(k) / 1000), exacto(k * precio, 1000),
                 std::to_string(k) + "/1000 × " + std::to_string(precio));
        }
    } else {
      const auto& l = b["lista"];
      const std::int64_t paso = l["milesimas"][2];
      for (std::int64_t k = l["milesimas"][0]; k <= l["milesimas"][1].get<std::int64_t>(); k += paso)
        for (const auto& cp : l["por_paquete"])
          for (const auto& ct : l["centavos"]) {
            const std::int64_t c = cp.get<std::int64_t>(), centavos = ct.get<std::int64_t>();
            const std::int64_t paquete = exacto(c * centavos, 100);
            anotar(total_lista(static_cast<double>(k) / 1000, static_cast<double>(c), static_cast<double>(centavos) / 100),
                   exacto(k * paquete, 1000 * c),
                   std::to_string(k) + "/1000 und, " + std::to_string(c) + " por paquete a " + std::to_string(centavos) + "/100");
          }
    }
    EXPECT_EQ(fallas, 0) << "de " << casos;
    EXPECT_GT(casos, 0);
  }
}

}  // namespace
}  // namespace tindali
