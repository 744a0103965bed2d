// The till's own shift figures and the corkage taken in cash.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "comun/tienda_prueba.hpp"
#include "db/config.hpp"
#include "sesion/turnos.hpp"

namespace tindali {
namespace {

class RelojFijo final : public Reloj {
public:
  explicit RelojFijo(std::chrono::system_clock::time_point t) : t_(t) {}
  std::chrono::system_clock::time_point ahora_utc() const override { return t_; }
  std::chrono::steady_clock::time_point monotono() const override { return {}; }

private:
  std::chrono::system_clock::time_point t_;
};

// 2026-03-10 02:00 UTC is still 2026-03-09 in Colombia.
const RelojFijo kReloj(std::chrono::sys_days(std::chrono::year(2026) / 3 / 10) + std::chrono::hours(2));

class ResumenTurno : public ::testing::Test {
protected:
  pruebas::TiendaPrueba tienda;

  void sql(const std::string& s) {
    auto b = tienda.base();
    auto r = b->lote(s.c_str());
    ASSERT_TRUE(r) << r.error();
  }
  // A sale with its payments: "FORMA:valor" pairs.
  void venta(const std::string& uuid, const std::string& turno, std::int64_t total, std::int64_t cambio,
             std::vector<std::pair<std::string, std::int64_t>> pagos, const std::string& sync = "PENDIENTE",
             const std::string& estado = "CERRADA", std::int64_t descorche = 0,
             const std::string& fecha = "2026-03-09T20:00:00-05:00") {
    std::string s = fmt::format(
        "INSERT INTO venta (uuid, fecha, total, id_turno, cambio, sync_estado, estado, descorche) "
        "VALUES ('{}', '{}', {}, {}, {}, '{}', '{}', {});",
        uuid, fecha, total, turno.empty() ? "NULL" : "'" + turno + "'", cambio, sync, estado, descorche);
    for (const auto& [forma, valor] : pagos)
      s += fmt::format("INSERT INTO venta_pago (uuid_venta, forma, valor) VALUES ('{}', '{}', {});", uuid, forma, valor);
    sql(s);
  }
  Json resumen(const char* turno) {
    auto b = tienda.base();
    return resumen_local(*b, Json::parse(turno));
  }
  Json descorche() {
    auto b = tienda.base();
    auto r = descorche_estado(*b, kReloj);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : Json();
  }
};

TEST_F(ResumenTurno, VentasSinSubirDelTurno) {
  venta("a", "15", 42000, 8000, {{"EFECTIVO", 50000}});
  venta("b", "15", 30000, 0, {{"TARJETA", 30000}});
  venta("c", "15", 20000, 0, {{"EFECTIVO", 5000}, {"NEQUI", 15000}}, "ERROR");
  venta("d", "15", 99000, 0, {{"EFECTIVO", 99000}}, "SINCRONIZADA");
  venta("e", "15", 77000, 0, {{"EFECTIVO", 77000}}, "PENDIENTE", "ANULADA");
  venta("f", "16", 11000, 0, {{"EFECTIVO", 11000}});
  venta("g", "", 12000, 0, {{"EFECTIVO", 12000}});
  const Json esperado = Json::parse(R"({"ventas":3,"total":92000,"efectivo":47000,"otros_medios":45000})");
  EXPECT_EQ(resumen(R"({"id_turno":"15"})"), esperado);
  EXPECT_EQ(resumen(R"({"id_turno":15})"), esperado);
  EXPECT_EQ(resumen(R"({"id_turno":null,"id":15})"), esperado);
  EXPECT_EQ(resumen(R"({"id_turno":16,"id":15})")["total"], 11000);
  const Json ceros = Json::parse(R"({"ventas":0,"total":0,"efectivo":0,"otros_medios":0})");
  EXPECT_EQ(resumen("null"), ceros);
  EXPECT_EQ(resumen("{}"), ceros);
  EXPECT_EQ(resumen(R"({"id_turno":99})"), ceros);
}

TEST_F(ResumenTurno, DescorcheActivoSoloConSIMayusculas) {
  for (auto [valor, activo] : std::vector<std::pair<const char*, bool>>{{"SI", true}, {"si", false}, {"NO", false}}) {
    {
      auto b = tienda.base();
      ASSERT_TRUE(config_guardar(*b, "descorche_activo", std::string_view(valor)));
    }
    EXPECT_EQ(descorche()["activo"], activo) << valor;
  }
  {
    auto b = tienda.base();
    ASSERT_TRUE(config_guardar(*b, "descorche_activo", std::nullopt));
  }
  EXPECT_EQ(descorche(), Json({{"activo", false}, {"turno", 0}}));
}

TEST_F(ResumenTurno, DescorcheEnEfectivoDeHoyODelTurno) {
  // Half cash, half card: 5,000 of 10,000 is in the drawer.
  venta("a", "15", 60000, 0, {{"EFECTIVO", 30000}, {"TARJETA", 30000}}, "PENDIENTE", "CERRADA", 10000);
  // No payments: counts whole.
  venta("b", "", 5000, 0, {}, "SINCRONIZADA", "CERRADA", 3001);
  // Yesterday in Colombia (already "today" in UTC terms): not counted without a shift.
  venta("c", "", 5000, 0, {{"EFECTIVO", 5000}}, "PENDIENTE", "CERRADA", 7000, "2026-03-08T23:00:00-05:00");
  venta("d", "15", 5000, 0, {{"EFECTIVO", 5000}}, "PENDIENTE", "ANULADA", 9000);
  // One third in cash: 1000/3 = 333.33...
  venta("e", "15", 3000, 0, {{"EFECTIVO", 1000}, {"NEQUI", 2000}}, "PENDIENTE", "CERRADA", 1000);
  EXPECT_EQ(descorche()["turno"], 10000 * 0.5 + 3001 + 333);  // today, no shift: a + b + e
  {
    auto b = tienda.base();
    ASSERT_TRUE(config_guardar(*b, "turno", std::string_view(R"({"id_turno":15})")));
  }
  EXPECT_EQ(descorche()["turno"], 5333);
  venta("f", "15", 1, 0, {{"EFECTIVO", 1}, {"TARJETA", 1}}, "PENDIENTE", "CERRADA", 1);  // 0.5 rounds away
  EXPECT_EQ(descorche()["turno"], 5334);
}

// Rows stored before payments had a ceiling: two payments at the 64-bit limit made SQLite's SUM fail,
// and after one ordinary card sale the shift's summary read all zeros.
TEST_F(ResumenTurno, SumasMasAllaDe64BitsNoBorranElResumen) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  venta("a", "15", 6200, kMax - 6200, {{"EFECTIVO", kMax}, {"TARJETA", kMax}});
  venta("b", "15", 6200, 0, {{"TARJETA", 6200}});
  // A figure that does not fit stops at the limit; the others stay exact.
  EXPECT_EQ(resumen(R"({"id_turno":15})"),
            Json::parse(R"({"ventas":2,"total":12400,"efectivo":6200,"otros_medios":9223372036854775807})"));
  // Past the limit on the way, back within it at the end: exact.
  venta("c", "16", 1, kMax, {{"EFECTIVO", kMax}, {"EFECTIVO", 1}}, "PENDIENTE", "CERRADA", 1000);
  EXPECT_EQ(resumen(R"({"id_turno":16})"), Json::parse(R"({"ventas":1,"total":1,"efectivo":1,"otros_medios":0})"));
  // The corkage taken in cash reads the same payments: all of it was cash.
  EXPECT_EQ(descorche()["turno"], 1000);
}

}  // namespace
}  // namespace tindali
