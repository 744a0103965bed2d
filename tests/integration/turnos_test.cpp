// Cash-register shifts against the simulated cloud.
#include <gtest/gtest.h>

#include "integration/caja_con_nube.hpp"

namespace tindali {
namespace {

using pruebas::CajaConNube;

const Json kCeros = Json::parse(R"({"ventas":0,"total":0,"efectivo":0,"otros_medios":0})");

class Turnos : public CajaConNube {
protected:
  // Sales of shift `turno`: one cash sale of 42,000 paid with 50,000, one card sale of 10,000.
  void ventas_de(const std::string& turno) {
    sql("INSERT INTO venta (uuid, fecha, total, id_turno, cambio) VALUES ('e-" + turno + "', '2026-01-01T10:00:00-05:00', 42000, '" +
        turno + "', 8000);"
        "INSERT INTO venta_pago (uuid_venta, forma, valor) VALUES ('e-" + turno + "', 'EFECTIVO', 50000);"
        "INSERT INTO venta (uuid, fecha, total, id_turno) VALUES ('t-" + turno + "', '2026-01-01T10:05:00-05:00', 10000, '" +
        turno + "');"
        "INSERT INTO venta_pago (uuid_venta, forma, valor) VALUES ('t-" + turno + "', 'TARJETA', 10000);");
  }
};

TEST_F(Turnos, SinTurnoEnLaNubeBorraElGuardado) {
  entrar();
  guardar("turno", R"({"id_turno":5})");
  auto r = correr("turno_activo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json({{"turno", nullptr}, {"sin_red", false}, {"local", kCeros}}));
  EXPECT_FALSE(leer("turno"));

  guardar("turno", R"({"id_turno":5})");
  responder("turnomonto/activo", 200, R"({"otro":1})", 1);  // no `turno` member: none either
  r = correr("turno_activo");
  ASSERT_TRUE(r);
  EXPECT_TRUE((*r)["turno"].is_null());
  EXPECT_FALSE(leer("turno"));
}

TEST_F(Turnos, AbrirConsultarPrevisualizarYCerrar) {
  entrar();
  auto r = correr("abrir_turno", Json{{"monto", -1}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La base no puede ser negativa");
  nube.limpiar_registro();

  r = correr("abrir_turno", Json{{"monto", 0}});
  ASSERT_TRUE(r) << r.error();
  const auto reg = nube.registro();
  ASSERT_EQ(reg.size(), 2u);
  EXPECT_EQ(reg[0].ruta, "turnomonto/apertura");
  EXPECT_EQ(reg[0].cuerpo, R"({"monto":0,"id_sucursal":1,"notas":"Apertura desde Tindali POS de escritorio"})");
  EXPECT_EQ(reg[1].ruta, "turnomonto/activo");
  const Json turno = (*r)["turno"];
  EXPECT_EQ(turno["monto_apertura"], 0);
  EXPECT_FALSE((*r)["sin_red"].get<bool>());
  EXPECT_EQ(leer_json(*leer("turno")), turno);
  const std::string id = escribir_json(turno["id_turno"]);

  ventas_de(id);
  ventas_de("otro");
  sql("INSERT INTO cola_sync (entidad, uuid, creado) VALUES ('VENTA', 'e-" + id + "', 'x'), ('VENTA', 'e-otro', 'x');");
  r = correr("turno_activo");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["local"], Json::parse(R"({"ventas":2,"total":52000,"efectivo":42000,"otros_medios":10000})"));

  r = correr("cierre_preview");
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> k;
  for (const auto& [c, _] : r->items()) k.push_back(c);
  EXPECT_EQ(k, (std::vector<std::string>{"servidor", "turno", "local", "pendientes"}));
  EXPECT_EQ((*r)["servidor"]["esperado_individual"], 0);
  EXPECT_EQ((*r)["turno"], turno);
  EXPECT_EQ((*r)["local"]["efectivo"], 42000);
  EXPECT_EQ((*r)["pendientes"], 2);

  r = correr("cerrar_turno", Json{{"monto", -1}, {"notas", ""}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El efectivo contado no puede ser negativo");
  r = correr("cerrar_turno", Json{{"monto", 41000}, {"notas", " cuadre "}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["message"], "Turno cerrado");  // the cloud's answer, untouched
  EXPECT_EQ((*r)["turno"]["monto_cierre"], 41000);
  EXPECT_EQ(nube.registro().back().cuerpo, R"({"monto":41000,"notas":" cuadre ","modo":"INDIVIDUAL"})");
  EXPECT_FALSE(leer("turno"));
  EXPECT_EQ(nube.con_estado([](nube::EstadoNube& e) { return e.turnos_cerrados.size(); }), 1u);
}

TEST_F(Turnos, AbrirSinSucursalSinRedOConError) {
  entrar("admin", "admin123");
  nube.limpiar_registro();
  auto r = correr("abrir_turno", Json{{"monto", 1000}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Elige la sucursal");
  EXPECT_TRUE(nube.registro().empty());

  ASSERT_TRUE(correr("elegir_sucursal", Json{{"id", 2}}));
  ASSERT_TRUE(correr("abrir_turno", Json{{"monto", 1000}}));
  r = correr("abrir_turno", Json{{"monto", 1000}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ya tienes un turno abierto");

  sin_red();
  r = correr("abrir_turno", Json{{"monto", 1000}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin conexión con Tindali. Abrir el turno necesita internet para que la caja cuadre con la web.");
}

TEST_F(Turnos, SinRedSeConservaElTurnoGuardado) {
  entrar();
  ASSERT_TRUE(correr("abrir_turno", Json{{"monto", 20000}}));
  const std::string guardado = *leer("turno");
  const std::string id = escribir_json((*leer_json(guardado))["id_turno"]);
  ventas_de(id);
  sql("UPDATE venta SET sync_estado = 'SINCRONIZADA' WHERE uuid = 't-" + id + "';");
  sin_red();
  auto r = correr("turno_activo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["turno"], *leer_json(guardado));
  EXPECT_TRUE((*r)["sin_red"].get<bool>());
  EXPECT_EQ((*r)["local"], Json::parse(R"({"ventas":1,"total":42000,"efectivo":42000,"otros_medios":0})"));
  EXPECT_EQ(leer("turno"), guardado);

  auto p = correr("cierre_preview");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "SIN_RED: Sin conexión con Tindali");
  auto c = correr("cerrar_turno", Json{{"monto", 1}, {"notas", ""}});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "SIN_RED: Sin conexión con Tindali");
  EXPECT_EQ(leer("turno"), guardado);

  guardar("turno", "no es json");  // unreadable counts as none
  r = correr("turno_activo");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Json({{"turno", nullptr}, {"sin_red", true}, {"local", kCeros}}));
}

TEST_F(Turnos, ErroresDeLaNubeLlegan) {
  entrar();
  responder("turnomonto/activo", 500, R"({"mensaje":"Base de datos caída"})", 1);
  guardar("turno", R"({"id":1})");
  auto r = correr("turno_activo");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Base de datos caída");
  EXPECT_TRUE(leer("turno"));  // a failure does not touch the stored shift
  r = correr("cierre_preview");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No tienes un turno abierto");
  // A close cut off mid-answer is not a close: the stored shift stays.
  nube::Falla cortar;
  cortar.cortar = true;
  nube.fallar("turnomonto/cierre", cortar);
  r = correr("cerrar_turno", Json{{"monto", 0}, {"notas", ""}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SIN_RED: Sin conexión con Tindali");
  EXPECT_TRUE(leer("turno"));
}

TEST_F(Turnos, RespuestasRarasNoRompenNada) {
  entrar();
  const std::string profundo = "{\"turno\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  for (const std::string& cuerpo : {std::string(R"({"turno":"texto"})"), std::string(R"({"turno":[1,2]})"),
                                    std::string(R"({"turno":{"id_turno":1e400}})"), profundo, std::string("[]")}) {
    responder("turnomonto/activo", 200, cuerpo, 1);
    auto r = correr("turno_activo");
    ASSERT_TRUE(r) << cuerpo.substr(0, 30) << r.error();
    EXPECT_EQ((*r)["local"], kCeros);
    auto e = correr("estado_sesion");
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["turno"], (*r)["turno"]);
  }
}

TEST_F(Turnos, UnExitoQueNoEsJsonNoBorraElTurno) {
  entrar();
  guardar("turno", R"({"id_turno":8})");
  for (const char* cuerpo : {"<html>Portal cautivo</html>", "", "[1]"}) {
    responder("turnomonto/activo", 200, cuerpo, 1);
    auto r = correr("turno_activo");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["turno"], Json({{"id_turno", 8}})) << cuerpo;
    EXPECT_TRUE((*r)["sin_red"].get<bool>()) << cuerpo;
    EXPECT_EQ(leer("turno"), R"({"id_turno":8})") << cuerpo;
  }
  responder("turnomonto/activo", 204, "", 1);
  auto r = correr("turno_activo");
  ASSERT_TRUE(r);
  EXPECT_TRUE((*r)["turno"].is_null());
  EXPECT_FALSE(leer("turno"));
}

TEST_F(Turnos, MientrasEsperaALaNubeLaBaseQuedaLibre) {
  entrar();
  nube::Falla lenta;
  lenta.demora = std::chrono::seconds(30);
  nube.fallar("turnomonto/activo", lenta);
  nube.limpiar_registro();
  std::promise<Respuesta> promesa;
  auto futuro = promesa.get_future();
  despachador->despachar("turno_activo", Json::object(), [&promesa](Respuesta r) { promesa.set_value(std::move(r)); });
  while (nube.registro().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The request is in flight; a kind T command gets the store at once, before the request ends.
  auto e = correr("estado_sesion");
  ASSERT_TRUE(e);
  EXPECT_EQ(futuro.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  sin_red();  // ends the held request
  auto r = futuro.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE((*r)["sin_red"].get<bool>());
}

}  // namespace
}  // namespace tindali
