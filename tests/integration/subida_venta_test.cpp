// Sale upload and the pending queue against the simulated cloud.
#include <gtest/gtest.h>

#include <thread>

#include "integration/caja_con_nube.hpp"

namespace tindali {
namespace {

using pruebas::CajaConNube;

class SubidaVenta : public CajaConNube {
protected:
  void SetUp() override {
    CajaConNube::SetUp();
    entrar();  // cajero: user 7, company 1, branch 1
    // Bread 1000 (cloud product 501); beer 5000 with corkage 5000 (502); soda 1000 sold in packs of 6 by
    // list 7 at 916.67 a unit, without a cloud product id. Wallets: a 'MAYOR' first, the cash box later.
    sql("INSERT INTO producto (id, nombre, precio, existencia, id_producto, descorche, ventas) VALUES "
        "(1, 'Pan', 1000, 50, 501, 0, 4), (2, 'Cerveza', 5000, 50, 502, 5000, 0), (3, 'Gaseosa', 1000, 50, NULL, 0, 0);"
        "INSERT INTO lista_precio (id, id_inventario, nombre, cantidad, precio) VALUES (7, 3, 'Paca x6', 6, 916.67);"
        "INSERT INTO monedero (id, nombre, tipo, orden, activo) VALUES (30, 'Banco', 'MAYOR', 0, 1), "
        "(31, 'Caja', 'MENOR', 3, 1), (32, 'Vieja', 'MENOR', 0, 0);");
    nube.limpiar_registro();
  }

  std::string vender(const Json& items, const Json& pagos, const Json& datos = Json::object()) {
    auto r = correr("guardar_venta", Json{{"items", items}, {"pagos", pagos}, {"datos", datos}});
    EXPECT_TRUE(r) << r.error();
    return r ? (*r)["uuid"].get<std::string>() : "";
  }
  std::string vender_pan(std::int64_t unidades = 10, const Json& datos = Json::object()) {
    return vender(Json::array({{{"id_producto", 1}, {"cantidad", unidades}}}),
                  Json::array({{{"forma", "EFECTIVO"}, {"valor", unidades * 1000}}}), datos);
  }

  Respuesta sincronizar(const std::string& uuid, std::optional<bool> revertir = std::nullopt) {
    Json a = {{"uuid", uuid}};
    if (revertir) a["revertirSiError"] = *revertir;
    return correr("sincronizar_venta", a);
  }

  // The body of the last upload of `uuid` the cloud received.
  Json enviado(const std::string& uuid) {
    Json ultimo;
    for (const auto& p : nube.registro()) {
      if (p.ruta != "ventas/create-v2") continue;
      Json c = Json::parse(p.cuerpo, nullptr, false);
      if (c.is_object() && c.value("uuid_venta", "") == uuid) ultimo = std::move(c);
    }
    EXPECT_TRUE(ultimo.is_object()) << "la nube no recibió " << uuid;
    return ultimo;
  }
  Json subir_y_leer(const std::string& uuid) {
    auto r = sincronizar(uuid);
    EXPECT_TRUE(r) << r.error();
    return enviado(uuid);
  }

  std::string valor(const std::string& consulta) {
    auto b = nucleo->base();
    auto s = b->preparar(consulta);
    EXPECT_TRUE(s) << consulta;
    if (!s) return "?";
    auto f = s->paso();
    if (!f || !*f) return "(nada)";
    return s->nulo(0) ? "NULL" : std::string(s->texto(0));
  }
  std::int64_t ventas_recibidas(const std::string& uuid) {
    return nube.con_estado([&](nube::EstadoNube& e) { return e.ventas.contains(uuid) ? e.ventas[uuid].recibida : 0; });
  }
};

std::vector<std::string> claves(const Json& o) {
  std::vector<std::string> k;
  for (const auto& [c, _] : o.items()) k.push_back(c);
  return k;
}

TEST_F(SubidaVenta, VentaDeContadoSeEnviaComoEfectivoYQuedaSincronizada) {
  const auto uuid = vender(Json::array({{{"id_producto", 1}, {"cantidad", 10}}}),
                           Json::array({{{"forma", "EFECTIVO"}, {"valor", 20000}, {"id_monedero", 30}}}),
                           Json{{"forma_pago", "CONTADO"}, {"observacion", nullptr}});
  auto r = sincronizar(uuid);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"estado":"sincronizada","id_nube":5001,"numero":"#5001","cufe":null,"qr_url":null,
                                 "resolucion":null})"));
  const Json b = enviado(uuid);
  EXPECT_EQ(claves(b), (std::vector<std::string>{"id_empresa", "id_sucursal", "id_usuario", "id_empleado", "cliente_id",
                                                  "items", "tipo_documento", "forma_pago", "descuento", "total_final",
                                                  "pagos", "paga_cliente", "observacion", "fecha_documento", "uuid_venta",
                                                  "impresion_remota", "retornar_recibo"}));
  EXPECT_EQ(b["id_empresa"], 1);
  EXPECT_EQ(b["id_sucursal"], 1);
  EXPECT_EQ(b["id_usuario"], 7);
  EXPECT_EQ(b["id_empleado"], nullptr);
  EXPECT_EQ(b["cliente_id"], 1);  // no local final consumer
  EXPECT_EQ(b["forma_pago"], "EFECTIVO");
  EXPECT_EQ(b["total_final"], 10000);
  EXPECT_EQ(b["pagos"], Json::parse(R"([{"id_monedero":30,"monto":20000}])"));
  EXPECT_EQ(b["paga_cliente"], 20000);
  EXPECT_EQ(b["observacion"], "");
  EXPECT_EQ(b["fecha_documento"].get<std::string>().size(), 10u);
  EXPECT_EQ(b["impresion_remota"], false);
  EXPECT_EQ(b["retornar_recibo"], false);
  EXPECT_EQ(b["items"], Json::parse(R"([{"id_inventario":1,"id_producto":501,"nombre":"Pan","cantidad":10.0,
      "precio_venta":1000,"descuento":0,"tipo_producto":"INDIVIDUAL"}])"));

  EXPECT_EQ(valor("SELECT sync_estado || ' ' || id_nube || ' ' || num_documento_nube FROM venta WHERE uuid = '" + uuid + "'"),
            "SINCRONIZADA 5001 #5001");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM cola_sync"), "0");
}

TEST_F(SubidaVenta, FormasDePagoYRespaldos) {
  // Credit: no payments and nothing paid, whatever was stored.
  auto credito = vender_pan(2, Json{{"forma_pago", "CREDITO"}, {"id_tercero", 21}});
  Json b = subir_y_leer(credito);
  EXPECT_EQ(b["forma_pago"], "CREDITO");
  EXPECT_EQ(b["pagos"], Json::array());
  EXPECT_EQ(b["paga_cliente"], 0);
  EXPECT_EQ(b["cliente_id"], 21);

  // A lone payment of 0 on a sale of 8000: the whole amount in the cash box, the default wallet.
  auto cero = vender_pan(8);
  sql("UPDATE venta_pago SET valor = 0 WHERE uuid_venta = '" + cero + "'");
  b = subir_y_leer(cero);
  EXPECT_EQ(b["pagos"], Json::parse(R"([{"id_monedero":31,"monto":8000}])"));
  EXPECT_EQ(b["paga_cliente"], 8000);

  // A payment without wallet goes to the 'MENOR' wallet although a 'MAYOR' one comes first; a 0 row is left out.
  auto sin = vender(Json::array({{{"id_producto", 1}, {"cantidad", 3}}}),
                    Json::array({{{"forma", "EFECTIVO"}, {"valor", 0}}, {{"forma", "NEQUI"}, {"valor", 3000}}}));
  b = subir_y_leer(sin);
  EXPECT_EQ(b["pagos"], Json::parse(R"([{"id_monedero":31,"monto":3000}])"));
  EXPECT_EQ(b["paga_cliente"], 3000);

  // No active wallet at all: null.
  sql("UPDATE monedero SET activo = 0");
  b = subir_y_leer(vender_pan(1));
  EXPECT_EQ(b["pagos"], Json::parse(R"([{"id_monedero":null,"monto":1000}])"));
}

TEST_F(SubidaVenta, ClienteEmpleadoYSucursal) {
  // The local final consumer replaces the fallback 1.
  sql("INSERT INTO tercero (id, nombre, documento) VALUES (55, 'Consumidor Final', '222222222222')");
  const auto uuid = vender_pan(1, Json{{"id_empleado", 9}});
  Json b = subir_y_leer(uuid);
  EXPECT_EQ(b["cliente_id"], 55);
  EXPECT_EQ(b["id_empleado"], nullptr);  // no employee table

  guardar("empleados_tabla", R"([{"id":8,"nombre":"Rosa"},{"id":9.0},{"id":"9"}])");
  EXPECT_EQ(subir_y_leer(uuid)["id_empleado"], nullptr);  // 9 only as a decimal and a text
  guardar("empleados_tabla", R"([{"id":8,"nombre":"Rosa"},{"id":9,"nombre":"Juan"}])");
  EXPECT_EQ(subir_y_leer(uuid)["id_empleado"], 9);
  guardar("empleados_tabla", R"({"id":9})");
  EXPECT_EQ(subir_y_leer(uuid)["id_empleado"], nullptr);

  // A sale stored without branch or user takes them from the sign-in.
  sql("UPDATE venta SET id_sucursal = NULL, id_usuario = NULL, observacion = 'mesa 4' WHERE uuid = '" + uuid + "'");
  b = subir_y_leer(uuid);
  EXPECT_EQ(b["id_sucursal"], 1);
  EXPECT_EQ(b["id_usuario"], 7);
  EXPECT_EQ(b["observacion"], "mesa 4");
  sql("UPDATE venta SET id_sucursal = 4, id_usuario = 12 WHERE uuid = '" + uuid + "'");
  b = subir_y_leer(uuid);
  EXPECT_EQ(b["id_sucursal"], 4);
  EXPECT_EQ(b["id_usuario"], 12);
}

TEST_F(SubidaVenta, LineaDeListaYLineaConDescorche) {
  guardar("descorche_activo", "SI");
  const auto uuid = vender(
      Json::array({{{"id_producto", 3}, {"cantidad", 12}, {"id_lista", 7}, {"modo_lista", "paq"}, {"origen_precio", "LISTA"}},
                   {{"id_producto", 1}, {"cantidad", 1}},
                   {{"id_producto", 2}, {"cantidad", 2}, {"descorche", 2}}}),
      Json::array({{{"forma", "EFECTIVO"}, {"valor", 100000}}}));
  const Json items = subir_y_leer(uuid)["items"];
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], Json::parse(R"({"id_inventario":3,"id_producto":null,"nombre":"Paca x6 - Gaseosa","cantidad":12.0,
      "precio_venta":916.67,"descuento":0,"tipo_producto":"INDIVIDUAL","tipo":"lista","id_lista":7,"cantidad_lista":6.0,
      "modo_lista":"paq","origen_precio":"LISTA"})"));
  EXPECT_FALSE(items[1].contains("id_session"));
  EXPECT_EQ(items[2]["id_session"], "dsk2");
  EXPECT_EQ(items[3], Json::parse(R"({"tipo":"descorche","es_descorche":true,"id_inventario":2,"cantidad":2.0,
      "precio_venta":5000,"descuento":0,"nombre":"Servicio de descorche - Cerveza","ref_padre":"dsk2","id_padre_session":"dsk2"})"));

  // A list line stored without its list details still goes as one package of one unit, at 0.
  sql("UPDATE venta_item SET cantidad_lista = NULL, modo_lista = NULL, precio_lista = NULL, descorche_cant = 1 "
      "WHERE uuid_venta = '" + uuid + "' AND id_lista = 7");
  sql("UPDATE venta_item SET descorche_tarifa = 4000 WHERE uuid_venta = '" + uuid + "' AND id_lista = 7");
  const Json otra = subir_y_leer(uuid)["items"];
  ASSERT_EQ(otra.size(), 5u);
  EXPECT_EQ(otra[0]["cantidad_lista"], 1.0);
  EXPECT_EQ(otra[0]["modo_lista"], "paq");
  EXPECT_EQ(otra[0]["precio_venta"], 0.0);
  EXPECT_EQ(otra[0]["id_session"], "dsk0");
  EXPECT_EQ(otra[1]["id_lista"], 7);  // the corkage of a list line names its list
  EXPECT_EQ(otra[1]["precio_venta"], 4000);
}

TEST_F(SubidaVenta, FacturaElectronicaVuelveNumeradaYUnaRepeticionTraeLaMismaRespuesta) {
  const auto uuid = vender_pan(2, Json{{"tipo_documento", "FACTURA_ELECTRONICA"}});
  auto r = sincronizar(uuid, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["numero"], "FE-1");
  EXPECT_EQ((*r)["resolucion"], "18764000001234");
  const std::string cufe = (*r)["cufe"];
  EXPECT_EQ(cufe.size(), 96u);
  EXPECT_EQ((*r)["qr_url"].get<std::string>().find(cufe) != std::string::npos, true);
  EXPECT_EQ(enviado(uuid)["retornar_recibo"], true);
  EXPECT_EQ(valor("SELECT num_documento_nube || ' ' || cufe || ' ' || resolucion_dian || ' ' || (qr_url IS NOT NULL) "
                  "FROM venta WHERE uuid = '" + uuid + "'"),
            "FE-1 " + cufe + " 18764000001234 1");

  // Sent again (the till never heard the answer): the cloud keeps one sale and answers as the first time.
  auto otra = sincronizar(uuid);
  ASSERT_TRUE(otra);
  EXPECT_EQ(*otra, *r);
  EXPECT_EQ(ventas_recibidas(uuid), 2);

  const auto pos = vender_pan(1, Json{{"tipo_documento", "POS_ELECTRONICO"}});
  r = sincronizar(pos);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["numero"], "POSE-1");
}

TEST_F(SubidaVenta, RechazoConYSinDeshacer) {
  const auto uuid = vender_pan(3);
  ASSERT_EQ(valor("SELECT existencia || ' ' || ventas FROM producto WHERE id = 1"), "47.0 7");

  responder("ventas/create-v2", 400, R"({"mensaje":"NIT inválido"})", 1);
  auto r = sincronizar(uuid, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"estado":"error","error":"NIT inválido"})"));
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), "ERROR");
  EXPECT_EQ(valor("SELECT intentos || ' ' || ultimo_error FROM cola_sync WHERE uuid = '" + uuid + "'"), "1 NIT inválido");

  responder("ventas/create-v2", 400, R"({"mensaje":"NIT inválido"})", 1);
  r = sincronizar(uuid, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "NIT inválido");
  for (const char* t : {"venta WHERE uuid", "venta_item WHERE uuid_venta", "venta_pago WHERE uuid_venta", "cola_sync WHERE uuid"})
    EXPECT_EQ(valor(std::string("SELECT COUNT(*) FROM ") + t + " = '" + uuid + "'"), "0") << t;
  EXPECT_EQ(valor("SELECT existencia || ' ' || ventas FROM producto WHERE id = 1"), "50.0 4");

  // Without a message member the cloud's words are the generic ones; the sale is undone all the same.
  const auto otra = vender_pan(1);
  responder("ventas/create-v2", 422, "<html>no</html>", 1);
  r = sincronizar(otra, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Error en Tindali");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM venta WHERE uuid = '" + otra + "'"), "0");
}

TEST_F(SubidaVenta, UnaFallaQueNoEsRechazoNuncaDeshace) {
  const auto uuid = vender_pan(1);
  nube::Falla corte;
  corte.cortar = true;
  corte.veces = 1;
  nube.fallar("ventas/create-v2", corte);
  auto r = sincronizar(uuid, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"estado":"sin_red","error":"Sin conexión con Tindali"})"));
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), "PENDIENTE");
  EXPECT_EQ(valor("SELECT intentos || ' ' || ultimo_error FROM cola_sync"), "1 Sin conexión con Tindali");

  EXPECT_EQ(*sincronizar("no-existe", true), Json::parse(R"({"estado":"no_encontrada"})"));

  responder("ventas/create-v2", 401, "", 1);
  r = sincronizar(uuid, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SESION_CERRADA");
  EXPECT_FALSE(leer("sesion"));
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), "PENDIENTE");
  EXPECT_EQ(valor("SELECT intentos FROM cola_sync"), "1");

  nube.limpiar_registro();
  for (const char* c : {"sincronizar_venta", "sincronizar_pendientes"}) {
    r = correr(c, Json{{"uuid", uuid}});
    ASSERT_FALSE(r) << c;
    EXPECT_EQ(r.error(), "Inicia sesión");
  }
  guardar("sesion", R"({"token":"x","id_empresa":"1"})");
  r = sincronizar(uuid);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sesión sin empresa");
  EXPECT_TRUE(nube.registro().empty());
  EXPECT_EQ(valor("SELECT COUNT(*) FROM venta WHERE uuid = '" + uuid + "'"), "1");
}

TEST_F(SubidaVenta, RespuestaSinMiembrosConocidosTambienSincroniza) {
  const auto uuid = vender_pan(1);
  responder("ventas/create-v2", 200, "<html>ok</html>", 1);
  auto r = sincronizar(uuid);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Json::parse(R"({"estado":"sincronizada","id_nube":null,"numero":null,"cufe":null,"qr_url":null,
                                 "resolucion":null})"));
  EXPECT_EQ(valor("SELECT sync_estado || ' ' || COALESCE(id_nube, 'nulo') FROM venta"), "SINCRONIZADA nulo");
}

// An error arriving after another upload of the same sale was accepted must not undo that acceptance.
TEST_F(SubidaVenta, UnErrorTardioNoDesmarcaUnaVentaAceptada) {
  const auto uuid = vender_pan(1);
  ASSERT_TRUE(sincronizar(uuid));
  responder("ventas/create-v2", 500, R"({"mensaje":"ocupado"})", 2);
  auto r = sincronizar(uuid, false);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["estado"], "error");
  r = sincronizar(uuid, true);  // nothing to undo either: the sale is in the cloud
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["estado"], "error");
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), "SINCRONIZADA");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM cola_sync"), "0");
}

// A refusal while another upload of the same sale still waits for the cloud keeps the sale: that upload
// is then accepted, and the cloud and the till agree.
TEST_F(SubidaVenta, UnRechazoNoDeshaceMientrasOtraSubidaEspera) {
  const auto uuid = vender_pan(1);
  nube::Falla lenta;
  lenta.demora = std::chrono::milliseconds(800);
  lenta.veces = 1;
  nube.fallar("ventas/create-v2", lenta);
  std::promise<Respuesta> primera;
  auto futuro = primera.get_future();
  despachador->despachar("sincronizar_venta", Json{{"uuid", uuid}}, [&](Respuesta r) { primera.set_value(std::move(r)); });
  while (nube.registro().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  responder("ventas/create-v2", 400, R"({"mensaje":"rechazada"})", 1);
  auto r = sincronizar(uuid, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"estado":"error","error":"rechazada"})"));
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto a = futuro.get();
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ((*a)["estado"], "sincronizada");
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), "SINCRONIZADA");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM cola_sync"), "0");
}

TEST_F(SubidaVenta, TreintaEnColaSinRed) {
  for (int i = 0; i < 30; ++i) vender_pan(1);
  sin_red();
  auto r = correr("sincronizar_pendientes");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"subidas":0,"pendientes":30,"sin_red":true,"ultimo_error":"Sin conexión con Tindali"})"));
  EXPECT_EQ(valor("SELECT group_concat(intentos, '') FROM (SELECT intentos FROM cola_sync ORDER BY id)"),
            "1" + std::string(29, '0'));
}

TEST_F(SubidaVenta, LaColaSubeEnOrdenDeVeinticincoEnVeinticincoYSigueTrasUnRechazo) {
  std::vector<std::string> ids;
  for (int i = 0; i < 27; ++i) ids.push_back(vender_pan(1));
  sql("INSERT INTO cola_sync (entidad, uuid, creado) VALUES ('VENTA', 'huerfana', 'x')");  // no sale: skipped, kept
  responder("ventas/create-v2", 400, R"({"mensaje":"malo"})", 1);
  auto r = correr("sincronizar_pendientes");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"subidas":24,"pendientes":4,"sin_red":false,"ultimo_error":"malo"})"));
  std::vector<std::string> orden;
  for (const auto& p : nube.registro()) orden.push_back(Json::parse(p.cuerpo)["uuid_venta"]);
  EXPECT_EQ(orden, std::vector<std::string>(ids.begin(), ids.begin() + 25));

  r = correr("sincronizar_pendientes");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Json::parse(R"({"subidas":3,"pendientes":1,"sin_red":false,"ultimo_error":null})"));
  EXPECT_EQ(valor("SELECT uuid FROM cola_sync"), "huerfana");
}

TEST_F(SubidaVenta, UnaSolaVueltaDeLaColaALaVez) {
  vender_pan(1);
  vender_pan(2);
  nube::Falla lenta;
  lenta.demora = std::chrono::milliseconds(600);
  lenta.veces = 1;
  nube.fallar("ventas/create-v2", lenta);
  std::promise<Respuesta> primera;
  auto futuro = primera.get_future();
  despachador->despachar("sincronizar_pendientes", Json::object(), [&](Respuesta r) { primera.set_value(std::move(r)); });
  while (nube.registro().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto r = correr("sincronizar_pendientes");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Json::parse(R"({"ocupado":true})"));
  EXPECT_EQ(nube.registro().size(), 1u);  // the second walk sent nothing
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ((*futuro.get())["subidas"], 2);
  r = correr("sincronizar_pendientes");  // the flag is clear again
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["subidas"], 0);
}

TEST_F(SubidaVenta, UnCierreDeSesionDetieneLaVuelta) {
  vender_pan(1);
  vender_pan(1);
  responder("ventas/create-v2", 401, "", 1);
  auto r = correr("sincronizar_pendientes");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SESION_CERRADA");
  EXPECT_EQ(nube.registro().size(), 1u);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM cola_sync WHERE intentos = 0"), "2");
}

}  // namespace
}  // namespace tindali
