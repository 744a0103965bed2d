/*
 * Runs the tiempos_venta and pendientes_sync commands against a test till and compares their
 * answers. Rows are either inserted directly, to control dates and missing times, or created
 * through guardar_venta, to cover the path from saving a sale to its averages.
 */
#include <gtest/gtest.h>

#include "caja_prueba.hpp"

namespace tindali::pruebas {
namespace {

class TiemposVenta : public CajaPrueba {};

// The test clock says 2026-03-01 in Colombia (already 2026-03-02 in UTC).
TEST_F(TiemposVenta, PromediosSoloDeHoyYSoloVentasCronometradas) {
  struct Caso {
    const char* filas;  // extra `venta` rows: (uuid, fecha, ms_venta, ms_guardar)
    const char* esperado;
  };
  // Halves round up: (1000 + 2001) / 2 = 1500.5 gives 1501, and 4.5 gives 5. Having ms_guardar is
  // what makes a sale count as timed; ms_venta may be missing.
  const Caso casos[] = {
      {"", R"({"ventas":0,"prom_venta":0,"prom_guardar":0})"},
      {"('a','2026-03-01T08:00:00-05:00',1000,4),('b','2026-03-01T23:59:59-05:00',2001,5)",
       R"({"ventas":2,"prom_venta":1501,"prom_guardar":5})"},
      // Yesterday, tomorrow (the UTC date) and untimed sales such as consignments are not counted.
      {"('a','2026-03-01T08:00:00-05:00',1000,4),('y','2026-02-28T23:59:59-05:00',90000,90),"
       "('z','2026-03-02T00:00:01-05:00',90000,90),('c','2026-03-01T09:00:00-05:00',90000,NULL)",
       R"({"ventas":1,"prom_venta":1000,"prom_guardar":4})"},
      // A timed sale without the cashier's time averages only what exists.
      {"('a','2026-03-01T08:00:00-05:00',NULL,3),('b','2026-03-01T08:00:00-05:00',NULL,4)",
       R"({"ventas":2,"prom_venta":0,"prom_guardar":4})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.filas);
    // The cases reuse uuid 'a' and expect only their own rows, so each opens the till anew.
    abrir();
    // With no rows the VALUES list would be empty, which is not valid SQL.
    if (*c.filas) {
      auto b = nucleo_->base();
      sql(*b, std::string("INSERT INTO venta (uuid, fecha, ms_venta, ms_guardar, total) SELECT column1, column2, column3, "
                          "column4, 0 FROM (VALUES ") + c.filas + ")");
    }
    auto r = invocar("tiempos_venta");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dump(), c.esperado);
  }
}

TEST_F(TiemposVenta, CuentaLasVentasQueGuardaLaCaja) {
  {
    auto b = nucleo_->base();
    sql(*b, "INSERT INTO producto (id, nombre, precio, existencia) VALUES (1, 'Pan', 3000, 10)");
  }
  // The saving time is measured on the test clock, so the step set here is the prom_guardar
  // expected below; ms_venta comes from the caller instead. (20000 + 40001) / 2 = 30000.5 gives
  // 30001.
  reloj_->paso_ms = 6;
  for (int ms : {20000, 40001}) {
    Json v = {{"items", {{{"id_producto", 1}, {"cantidad", 1}}}},
              {"pagos", {{{"forma", "EFECTIVO"}, {"valor", 3000}}}},
              {"datos", {{"ms_venta", ms}}}};
    ASSERT_TRUE(invocar("guardar_venta", v));
  }
  auto r = invocar("tiempos_venta");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"ventas":2,"prom_venta":30001,"prom_guardar":6})");
}

TEST_F(TiemposVenta, PendientesCuentaTodaLaCola) {
  auto r = invocar("pendientes_sync");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 0);
  {
    auto b = nucleo_->base();
    // Three different kinds of entry: the count must not be limited to sales.
    sql(*b, "INSERT INTO cola_sync (entidad, uuid, creado) VALUES ('VENTA', 'u1', 'x'), ('TURNO', 'u2', 'x'), "
            "('COMPRA', 'u3', 'x')");
  }
  r = invocar("pendientes_sync");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 3);
}

}  // namespace
}  // namespace tindali::pruebas
