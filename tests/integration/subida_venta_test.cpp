// Sale upload and the pending queue against the simulated cloud.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "integration/caja_con_nube.hpp"
#include "sesion/intentos_subida.hpp"

namespace tindali {
namespace {

using pruebas::CajaConNube;

class SubidaVenta : public CajaConNube {
protected:
  void SetUp() override {
    CajaConNube::SetUp();
    preparar();
  }

  void preparar() {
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
  // Uploads the sale as stored now and answers the body the cloud got. An accepted sale is never sent
  // again, so the sale is first put back as never accepted: each variation of its rows goes up anew.
  Json subir_y_leer(const std::string& uuid) {
    sql("UPDATE venta SET sync_estado = 'PENDIENTE' WHERE uuid = '" + uuid + "'");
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
  // Every upload is held by the cloud until the test lets it go: an upload certainly in flight.
  void retener() {
    nube::Falla f;
    f.retener = true;
    nube.fallar("ventas/create-v2", f);
  }
  std::future<Respuesta> en_segundo_plano(const char* comando, Json args = Json::object()) {
    auto promesa = std::make_shared<std::promise<Respuesta>>();
    auto futuro = promesa->get_future();
    despachador->despachar(comando, args, [promesa](Respuesta r) { promesa->set_value(std::move(r)); });
    return futuro;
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

TEST_F(SubidaVenta, FacturaElectronicaVuelveNumeradaYNoSeEnviaOtraVez) {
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

  // Asked again, even with a refusal waiting in the cloud: an accepted sale answers from what it stored
  // and is never sent twice.
  responder("ventas/create-v2", 400, R"({"mensaje":"repetida"})");
  auto otra = sincronizar(uuid, true);
  ASSERT_TRUE(otra);
  EXPECT_EQ(*otra, *r);
  EXPECT_EQ(ventas_recibidas(uuid), 1);
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), "SINCRONIZADA");
  nube.quitar_fallas();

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
  responder("ventas/create-v2", 200, R"({"message":"ok"})", 1);
  auto r = sincronizar(uuid);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Json::parse(R"({"estado":"sincronizada","id_nube":null,"numero":null,"cufe":null,"qr_url":null,
                                 "resolucion":null})"));
  EXPECT_EQ(valor("SELECT sync_estado || ' ' || COALESCE(id_nube, 'nulo') FROM venta"), "SINCRONIZADA nulo");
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
  retener();
  auto futuro = en_segundo_plano("sincronizar_pendientes");
  ASSERT_TRUE(nube.esperar_peticiones("ventas/create-v2", 1));
  auto r = correr("sincronizar_pendientes");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Json::parse(R"({"ocupado":true})"));
  EXPECT_EQ(nube.registro().size(), 1u);  // the second walk sent nothing
  nube.quitar_fallas();
  nube.soltar_retenidas();
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(60)), std::future_status::ready);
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


// ---- One upload of a sale at a time -------------------------------------------------------------------

// A slow electronic invoice is in flight when a walk starts: the walk leaves it alone.
TEST_F(SubidaVenta, UnaVueltaNoEnviaLaFacturaQueSeEstaTransmitiendo) {
  const auto uuid = vender_pan(1, Json{{"tipo_documento", "FACTURA_ELECTRONICA"}});
  retener();
  auto transmision = en_segundo_plano("sincronizar_venta", Json{{"uuid", uuid}, {"revertirSiError", true}});
  ASSERT_TRUE(nube.esperar_peticiones("ventas/create-v2", 1));
  auto vuelta = correr("sincronizar_pendientes");
  ASSERT_TRUE(vuelta) << vuelta.error();
  EXPECT_EQ(*vuelta, Json::parse(R"({"subidas":0,"pendientes":1,"sin_red":false,"ultimo_error":null})"));
  nube.soltar_retenidas();
  ASSERT_EQ(transmision.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto r = transmision.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["numero"], "FE-1");
  EXPECT_EQ(ventas_recibidas(uuid), 1);
}

// A walk listed A and B; B is sent on its own while the walk is busy with A. B reaches the cloud once,
// and the walk counts only what it sent.
TEST_F(SubidaVenta, UnaVueltaNoRepiteLaVentaQueSeSubioSola) {
  const auto a = vender_pan(1);
  const auto b = vender_pan(2);
  retener();
  auto vuelta = en_segundo_plano("sincronizar_pendientes");
  ASSERT_TRUE(nube.esperar_peticiones("ventas/create-v2", 1));
  auto sola = en_segundo_plano("sincronizar_venta", Json{{"uuid", b}});
  ASSERT_TRUE(nube.esperar_peticiones("ventas/create-v2", 2));
  nube.quitar_fallas();
  nube.soltar_retenidas();
  ASSERT_EQ(vuelta.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(sola.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto v = vuelta.get();
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)["subidas"], 1);
  EXPECT_EQ((*sola.get())["estado"], "sincronizada");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM cola_sync"), "0");
  EXPECT_EQ(ventas_recibidas(a), 1);
  EXPECT_EQ(ventas_recibidas(b), 1);
  EXPECT_EQ(nube.registro().size(), 2u);
}

// Asked for a sale a walk is sending, sincronizar_venta waits for that attempt and answers it; a
// definite refusal of that attempt still undoes the sale when undoing was asked for.
TEST_F(SubidaVenta, SincronizarVentaEsperaElIntentoEnCurso) {
  for (bool rechazo : {false, true}) {
    SCOPED_TRACE(rechazo ? "rechazada" : "aceptada");
    const auto uuid = vender_pan(1, Json{{"tipo_documento", "POS_ELECTRONICO"}});
    nube.limpiar_registro();
    nube::Falla f;
    f.retener = true;
    if (rechazo) {
      f.estado = 400;
      f.cuerpo = R"({"mensaje":"Resolución vencida"})";
    }
    nube.fallar("ventas/create-v2", f);
    auto vuelta = en_segundo_plano("sincronizar_pendientes");
    ASSERT_TRUE(nube.esperar_peticiones("ventas/create-v2", 1));
    auto espera = en_segundo_plano("sincronizar_venta", Json{{"uuid", uuid}, {"revertirSiError", true}});
    for (int i = 0; i < 6000 && IntentosSubida::esperando(uuid) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(IntentosSubida::esperando(uuid), 1u);
    nube.soltar_retenidas();
    ASSERT_EQ(espera.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(vuelta.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    nube.quitar_fallas();
    auto r = espera.get();
    if (rechazo) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), "Resolución vencida");
      EXPECT_EQ(valor("SELECT COUNT(*) FROM venta WHERE uuid = '" + uuid + "'"), "0");
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ((*r)["estado"], "sincronizada");
      EXPECT_EQ(ventas_recibidas(uuid), 1);
    }
    EXPECT_EQ(nube.registro().size(), 1u);
  }
}

// ---- Every kind of answer --------------------------------------------------------------------------

struct CasoRespuesta {
  const char* nombre;
  std::function<nube::Falla()> falla;  // how the cloud answers each upload
  const char* estado;                  // the outcome without undo
  const char* error;                   // its message (nullptr when accepted)
  bool definitivo;                     // a refusal that may undo the sale
  bool detiene;                        // a walk stops after it
};

void PrintTo(const CasoRespuesta& c, std::ostream* os) { *os << c.nombre; }

nube::Falla responde(int estado, std::string cuerpo) {
  nube::Falla f;
  f.estado = estado;
  f.cuerpo = std::move(cuerpo);
  return f;
}

const CasoRespuesta kRespuestas[] = {
    {"Json201", [] { return nube::Falla{}; }, "sincronizada", nullptr, false, false},
    {"Vacia204", [] { return responde(204, ""); }, "sincronizada", nullptr, false, false},
    {"PortalWifi200", [] { return responde(200, "<html><body>Acepta las condiciones</body></html>"); }, "sin_red",
     "La respuesta de Tindali no se pudo leer", false, true},
    {"Redireccion302", [] { return responde(302, ""); }, "error", "Error en Tindali", false, false},
    {"Rechazo400", [] { return responde(400, R"({"mensaje":"NIT inválido"})"); }, "error", "NIT inválido", true, false},
    {"NoExiste404", [] { return responde(404, R"({"message":"Sin ruta"})"); }, "error", "Sin ruta", true, false},
    {"Tiempo408", [] { return responde(408, R"({"mensaje":"Lento"})"); }, "error", "Lento", false, false},
    {"Demasiadas429", [] { return responde(429, R"({"mensaje":"Espera"})"); }, "error", "Espera", false, true},
    {"Interno500", [] { return responde(500, R"({"mensaje":"Falló"})"); }, "error", "Falló", false, false},
    {"Pasarela502", [] { return responde(502, "<html>Bad gateway</html>"); }, "error", "Error en Tindali", false, true},
    {"NoDisponible503", [] { return responde(503, ""); }, "error", "Error en Tindali", false, true},
    {"PasarelaTarda504", [] { return responde(504, ""); }, "error", "Error en Tindali", false, true},
    {"TiempoAgotado",
     [] {
       nube::Falla f;
       f.demora = std::chrono::seconds(30);  // cut short when the cloud stops
       f.despues = true;
       return f;
     },
     "sin_red", "La conexión tardó demasiado", false, true},
    {"Cortada",
     [] {
       nube::Falla f;
       f.cortar = true;
       f.despues = true;
       return f;
     },
     "sin_red", "Sin conexión con Tindali", false, true},
};

class RespuestasDeLaNube : public SubidaVenta, public ::testing::WithParamInterface<CasoRespuesta> {
protected:
  void SetUp() override {
    ASSERT_TRUE(nube.iniciar());
    // Long enough for any answer on a loaded machine; the time-out case waits it out.
    abrir([](Ajustes& a) { a.tiempo_post = std::chrono::seconds(3); });
    SubidaVenta::preparar();
  }
};

// An electronic document: accepted, kept for an unknown outcome (never undone), or refused (undone
// only when asked and only when no earlier attempt's outcome is unknown).
TEST_P(RespuestasDeLaNube, DocumentoElectronico) {
  const auto& c = GetParam();
  nube.fallar("ventas/create-v2", c.falla());
  const auto guardado = valor("SELECT existencia FROM producto WHERE id = 1");
  const auto uuid = vender_pan(2, Json{{"tipo_documento", "FACTURA_ELECTRONICA"}});
  auto r = sincronizar(uuid, true);
  const bool aceptada = c.error == nullptr;
  if (c.definitivo) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM venta WHERE uuid = '" + uuid + "'"), "0");
    EXPECT_EQ(valor("SELECT existencia FROM producto WHERE id = 1"), guardado);
  } else {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["estado"], c.estado);
    if (!aceptada) {
      EXPECT_EQ((*r)["error"], c.error);
    }
    EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + uuid + "'"), aceptada ? "SINCRONIZADA" : "PENDIENTE");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM cola_sync WHERE uuid = '" + uuid + "'"), aceptada ? "0" : "1");
  }

  // Without undo a refusal marks the sale refused; the next refusal may still undo it. After an unknown
  // outcome nothing ever undoes it: the first attempt may have issued the document.
  const auto otra = vender_pan(1, Json{{"tipo_documento", "FACTURA_ELECTRONICA"}});
  r = sincronizar(otra, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["estado"], c.estado);
  if (aceptada) return;
  EXPECT_EQ(valor("SELECT sync_estado FROM venta WHERE uuid = '" + otra + "'"), c.definitivo ? "ERROR" : "PENDIENTE");
  nube.fallar("ventas/create-v2", responde(400, R"({"mensaje":"Ahora sí rechazada"})"));
  r = sincronizar(otra, true);
  if (c.definitivo) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Ahora sí rechazada");
  } else {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, Json::parse(R"({"estado":"error","error":"Ahora sí rechazada"})"));
    EXPECT_EQ(valor("SELECT sync_estado || ' ' || intentos FROM venta JOIN cola_sync USING (uuid) WHERE uuid = '" + otra + "'"),
              "PENDIENTE 2");
  }
}

// A walk goes on after any answer but no answer, a gateway's or an overloaded cloud's.
TEST_P(RespuestasDeLaNube, VueltaDeLaCola) {
  const auto& c = GetParam();
  vender_pan(1);
  vender_pan(1);
  nube.fallar("ventas/create-v2", c.falla());
  auto r = correr("sincronizar_pendientes");
  ASSERT_TRUE(r) << r.error();
  std::size_t enviadas = 0;
  for (const auto& p : nube.registro()) enviadas += p.ruta == "ventas/create-v2";
  EXPECT_EQ(enviadas, c.detiene ? 1u : 2u);
  const bool aceptada = c.error == nullptr;
  EXPECT_EQ((*r)["subidas"], aceptada ? 2 : 0);
  EXPECT_EQ((*r)["pendientes"], aceptada ? 0 : 2);
  EXPECT_EQ((*r)["sin_red"], std::string(c.estado) == "sin_red");
  EXPECT_EQ(valor("SELECT COUNT(*) FROM venta"), "2");  // a walk never undoes
}

INSTANTIATE_TEST_SUITE_P(Casos, RespuestasDeLaNube, ::testing::ValuesIn(kRespuestas),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
}  // namespace tindali
