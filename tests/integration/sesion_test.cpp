// Sign-in, branch choice, verification, sign-out, and the sign-in ended by the cloud.
#include <gtest/gtest.h>

#include "api/resultado_comando.hpp"
#include "integration/caja_con_nube.hpp"

namespace tindali {
namespace {

using pruebas::CajaConNube;

// Returns the keys in the object's own order. The tests compare them with lists that are not
// alphabetical, so they also check that Json keeps the order of insertion.
std::vector<std::string> claves(const Json& o) {
  std::vector<std::string> k;
  for (const auto& [c, _] : o.items()) k.push_back(c);
  return k;
}

// Adds two helpers to the shared till and cloud: one replaces the sign-in answer, the other lists
// what the cloud was asked. Tests run commands with correr and then look at the till's stored keys
// through leer.
class Sesion : public CajaConNube {
protected:
  // A sign-in answer of our own, with a token the simulated cloud accepts for the cashier.
  void login_propio(const Json& data) {
    // The token must be known to the cloud, or the branch and company requests that follow the
    // replaced sign-in would be refused.
    nube.con_estado([](nube::EstadoNube& e) { e.tokens["tk-propio"] = 7; });
    // The final 1 makes the answer serve a single sign-in, so a test that signs in several times
    // calls this again before each one.
    responder("auth/login", 200, Json{{"token", "tk-propio"}, {"data", data}}.dump(), 1);
  }
  std::vector<std::string> rutas() {
    std::vector<std::string> r;
    // Joins method and path, giving texts such as "GET empresa/..." that can be checked by prefix.
    for (const auto& p : nube.registro()) r.push_back(p.metodo + " " + p.ruta);
    return r;
  }
};

// The simplest sign-in: the cashier has one branch, so it is chosen without asking. The test
// checks the request sent, the answer given to the page and the session kept on the till.
TEST_F(Sesion, CajeroConUnaSucursalQuedaListoParaVender) {
  // The password itself has spaces at both ends, so the sign-in works only if they are sent
  // untouched, while those around the user name are trimmed.
  nube.con_estado([](nube::EstadoNube& e) { e.usuarios[0].clave = " con espacios "; });
  Json s = entrar(" \tcajero  ", " con espacios ");
  const auto reg = nube.registro();
  ASSERT_FALSE(reg.empty());
  // Comparing the raw body fixes the order of the keys and shows that nothing else is sent.
  EXPECT_EQ(reg[0].cuerpo, R"({"identificador":"cajero","password":" con espacios ","origen":"API"})");
  EXPECT_FALSE(reg[0].autorizacion.has_value());

  // The full list of keys proves that the page gets no token.
  EXPECT_EQ(claves(s), (std::vector<std::string>{"api", "usuario", "id_empresa", "empresa", "empresa_nit", "rol",
                                                  "sucursales", "sucursal"}));
  EXPECT_EQ(s["api"], nube.api());
  EXPECT_EQ(s["usuario"], Json({{"id", 7}, {"nombre", "Camila Rojas"}, {"correo", "camila@laespiga.co"},
                                {"tipo", "VENDEDOR"}, {"pedir_base", "NO"}}));
  EXPECT_EQ(s["empresa"], "Panadería La Espiga S.A.S.");
  EXPECT_EQ(s["empresa_nit"], "901234567-8");
  EXPECT_EQ(s["rol"], "VENDEDOR");
  ASSERT_EQ(s["sucursales"].size(), 1u);
  EXPECT_EQ(s["sucursal"]["id"], 1);
  EXPECT_EQ(s["sucursal"]["nombre"], "Sede Centro");

  auto guardada = leer_json(*leer("sesion"));
  ASSERT_TRUE(guardada);
  EXPECT_TRUE((*guardada)["token"].is_string());
  // In the stored session the token sits second, right after the api address; the page receives
  // the same record without it.
  EXPECT_EQ(claves(*guardada)[1], "token");
}

// With two branches allowed, the sign-in leaves the branch null until elegir_sucursal names one of
// them. An id outside the list, here 9, is refused and the earlier choice of 2 stays.
TEST_F(Sesion, AdministradorConDosSucursalesElige) {
  Json s = entrar("admin", "admin123");
  EXPECT_TRUE(s["sucursal"].is_null());
  EXPECT_EQ(s["sucursales"].size(), 2u);
  EXPECT_EQ(s["usuario"]["pedir_base"], "GLOBAL");
  EXPECT_EQ(s["rol"], "ADMINISTRADOR");

  auto r = correr("elegir_sucursal", Json{{"id", 2}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["sucursal"]["nombre"], "Sede Chapinero");
  EXPECT_FALSE(r->contains("token"));
  r = correr("elegir_sucursal", Json{{"id", 9}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Esa sucursal no está entre las permitidas para tu usuario");
  // The choice survives: it was written back.
  auto e = correr("estado_sesion");
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["sucursal"]["id"], 2);
}

// Runs the commands that answer with session data and searches their whole serialised text, so a
// token would be found at any depth and under any key.
TEST_F(Sesion, ElTokenNoLlegaNuncaALaPagina) {
  entrar("admin", "admin123");
  const std::string token = (*leer_json(*leer("sesion")))["token"];
  ASSERT_FALSE(token.empty());
  for (auto [cmd, args] : std::vector<std::pair<const char*, Json>>{
           {"estado_sesion", Json::object()}, {"elegir_sucursal", Json{{"id", 1}}},
           {"iniciar_sesion", Json{{"identificador", "admin"}, {"clave", "admin123"}, {"local", true}}}}) {
    auto r = correr(cmd, args);
    ASSERT_TRUE(r) << cmd << ": " << r.error();
    // Read again after each command, because iniciar_sesion stores a new session. Both the first
    // token and the current one must be absent from the answer.
    const std::string nuevo = (*leer_json(*leer("sesion")))["token"];
    EXPECT_EQ(escribir_json(*r).find(token), std::string::npos) << cmd;
    EXPECT_EQ(escribir_json(*r).find(nuevo), std::string::npos) << cmd;
  }
}

// A failed sign-in must leave the earlier stored session exactly as it was, compared here as raw
// text.
TEST_F(Sesion, FallasDelIngreso) {
  guardar("sesion", R"({"api":"x","token":"viejo"})");
  auto r = correr("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "mala"}, {"local", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Usuario o contraseña incorrectos");  // a 401 here is not SESION_CERRADA
  EXPECT_EQ(leer("sesion"), R"({"api":"x","token":"viejo"})");

  struct Caso {
    int estado;
    std::string cuerpo;
    std::string error;
  };
  // A 200 is not enough: without a token that is a string, the sign-in fails with a fixed text.
  // For error statuses the message comes from the body, and an empty body gives the general text.
  for (const Caso& c : std::vector<Caso>{
           {200, R"({"data":{"id":1}})", "Tindali no devolvió la sesión"},
           {200, R"({"token":5})", "Tindali no devolvió la sesión"},
           {200, "no es json", "Tindali no devolvió la sesión"},
           {500, R"({"detalle":"Mantenimiento"})", "Mantenimiento"},
           {403, "", "Error en Tindali"},
       }) {
    responder("auth/login", c.estado, c.cuerpo, 1);
    r = correr("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "cajero123"}, {"local", false}});
    ASSERT_FALSE(r) << c.cuerpo;
    EXPECT_EQ(r.error(), c.error) << c.cuerpo;
  }
  // Leaving out the argument local fails the command, with an error that names it.
  auto sin_local = correr("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "x"}});
  ASSERT_FALSE(sin_local);
  EXPECT_NE(sin_local.error().find("local"), std::string::npos);
}

// The two ways of not reaching the cloud have different messages: a slow answer and no connection
// at all.
TEST_F(Sesion, IngresoSinRedOLento) {
  // The client gives up after 300 ms while the answer takes 1500 ms, so the time-out is certain
  // and the test stays short.
  abrir([](Ajustes& a) { a.tiempo_post = std::chrono::milliseconds(300); });
  nube::Falla lenta;
  lenta.demora = std::chrono::milliseconds(1500);
  nube.fallar("auth/login", lenta);
  auto r = correr("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "cajero123"}, {"local", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La conexión tardó demasiado. El primer ingreso necesita internet.");
  sin_red();
  r = correr("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "cajero123"}, {"local", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin conexión con Tindali. El primer ingreso necesita internet.");
}

// When the branch list fails, the id_sucursal of the sign-in answer becomes the one allowed
// branch, under a fixed name, and is chosen at once.
TEST_F(Sesion, SucursalesFallanYSeUsaLaDelIngreso) {
  // Leftovers from an earlier user, stored before the sign-in so the checks at the end can show it
  // removes them.
  guardar("turno", R"({"id_turno":3})");
  guardar("descorche_activo", "SI");
  login_propio(Json{{"id", 7}, {"tipo", "VENDEDOR"}, {"id_sucursal", 7}, {"id_empresa", 1}});
  responder("yros/mis-sucursales", 500, R"({"message":"caído"})", 1);
  Json s = entrar();
  EXPECT_EQ(s["sucursales"], Json::parse(R"([{"id":7,"nombre":"Sucursal principal"}])"));
  EXPECT_EQ(s["sucursal"], Json::parse(R"({"id":7,"nombre":"Sucursal principal"})"));
  EXPECT_EQ(s["rol"], "VENDEDOR");
  EXPECT_EQ(s["empresa"], "Panadería La Espiga S.A.S.");
  // A new sign-in starts with no shift and no corkage flag.
  EXPECT_FALSE(leer("turno"));
  EXPECT_FALSE(leer("descorche_activo"));
}

// The company details are optional for a sign-in: a failed request, an id of the wrong kind or an
// answer of the wrong shape leaves empty texts and the sign-in still succeeds.
TEST_F(Sesion, EmpresaFallaOIdNoEntero) {
  login_propio(Json{{"id_empresa", 1}});
  responder("empresa/get-empresa-by-id/1", 500, "", 1);
  Json s = entrar();
  EXPECT_EQ(s["empresa"], "");
  EXPECT_EQ(s["empresa_nit"], "");
  EXPECT_EQ(s["sucursales"].size(), 1u);  // the branch list still came

  // A text, a decimal and a null are not integers, so no company request is made for them, though
  // id_empresa is passed on unchanged.
  for (Json id : {Json("1"), Json(1.0), Json(nullptr)}) {
    // Needed because earlier rounds did ask for the company, and their requests would fail the
    // prefix check below.
    nube.limpiar_registro();
    login_propio(Json{{"id_empresa", id}});
    s = entrar();
    EXPECT_EQ(s["id_empresa"], id);
    EXPECT_EQ(s["empresa"], "");
    for (const auto& r : rutas()) EXPECT_FALSE(r.starts_with("GET empresa/")) << r;
  }

  login_propio(Json{{"id_empresa", 1}});
  responder("empresa/get-empresa-by-id/1", 200, R"({"nombre":"  Tienda Uno  ","nit":" 900 "})", 1);
  s = entrar();
  EXPECT_EQ(s["empresa"], "Tienda Uno");
  EXPECT_EQ(s["empresa_nit"], "900");
  login_propio(Json{{"id_empresa", 1}});
  // doc_identidad wins over nit when both are present: " 800-1 " is trimmed and used, and "900" is
  // ignored. A name that is a number counts as no name.
  responder("empresa/get-empresa-by-id/1", 200, R"({"nombre":5,"doc_identidad":" 800-1 ","nit":"900"})", 1);
  s = entrar();
  EXPECT_EQ(s["empresa"], "");
  EXPECT_EQ(s["empresa_nit"], "800-1");
  login_propio(Json{{"id_empresa", 1}});
  responder("empresa/get-empresa-by-id/1", 200, R"(["no es objeto"])", 1);
  s = entrar();
  EXPECT_EQ(s["empresa_nit"], "");
}

// The shown name is nombre_completo, then usuario, then the word "Usuario"; values that are not
// text are passed over. Likewise pedir_base is kept when it is text, so true becomes "NO".
TEST_F(Sesion, NombresYPedirBase) {
  struct Caso {
    Json data;
    std::string nombre;
    std::string pedir_base;
  };
  for (const Caso& c : std::vector<Caso>{
           {Json{{"nombre_completo", nullptr}, {"usuario", "pepe"}}, "pepe", "NO"},
           {Json{{"nombre_completo", "Ana Ruiz"}, {"usuario", "ana"}, {"pedir_base", "SI"}}, "Ana Ruiz", "SI"},
           {Json{{"usuario", 5}, {"pedir_base", true}}, "Usuario", "NO"},
           {Json::object(), "Usuario", "NO"},
           {nullptr, "Usuario", "NO"},
       }) {
    login_propio(c.data);
    Json s = entrar();
    EXPECT_EQ(s["usuario"]["nombre"], c.nombre) << c.data;
    EXPECT_EQ(s["usuario"]["pedir_base"], c.pedir_base) << c.data;
    EXPECT_EQ(claves(s["usuario"]), (std::vector<std::string>{"id", "nombre", "correo", "tipo", "pedir_base"}));
    EXPECT_TRUE(s["usuario"]["id"].is_null());  // absent in every case: a null copy
  }
}

// An id matches only as a JSON integer, both in the stored list and in the command's argument.
TEST_F(Sesion, ElegirSucursalSoloConIdsEnteros) {
  auto r = correr("elegir_sucursal", Json{{"id", 7}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Inicia sesión");
  // Near misses come before the right record: "7" as text, 7.0, 7.5, a bare 7 and a record without
  // id. A loose comparison would stop at one of them and not reach "La buena".
  guardar("sesion", R"({"api":"a","token":"t","sucursales":[{"id":"7"},{"id":7.0},{"id":7.5},7,{"nombre":"x"},)"
                    R"({"id":18446744073709551615},{"id":7,"nombre":"La buena"}],"sucursal":null})");
  r = correr("elegir_sucursal", Json{{"id", 7}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["sucursal"]["nombre"], "La buena");
  EXPECT_FALSE(r->contains("token"));
  // The largest unsigned 64-bit number in the stored list would turn into -1 if cast to a signed
  // integer, so asking for -1 shows that it is not.
  r = correr("elegir_sucursal", Json{{"id", -1}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Esa sucursal no está entre las permitidas para tu usuario");
  r = correr("elegir_sucursal", Json{{"id", "7"}});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("id"), std::string::npos);
}

// estado_sesion answers from what is stored, so it works without a network. With nobody signed in
// it gives null rather than an error, and a stored shift is added as the last key.
TEST_F(Sesion, EstadoSesionSinRedConSuTurno) {
  auto r = correr("estado_sesion");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_null());
  entrar();
  guardar("turno", R"({"id_turno":15,"monto":1000})");
  sin_red();
  r = correr("estado_sesion");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["turno"], Json::parse(R"({"id_turno":15,"monto":1000})"));
  EXPECT_EQ(claves(*r).back(), "turno");
  EXPECT_FALSE(r->contains("token"));
}

// Three outcomes are told apart: "activa", "sin_red" when the cloud cannot confirm, and "cerrada"
// when it refuses the token. Only the last one erases the stored session and shift.
TEST_F(Sesion, VerificarSesion) {
  auto r = correr("verificar_sesion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Inicia sesión");
  // Without a session the command fails before anything is sent.
  EXPECT_TRUE(nube.registro().empty());

  entrar();
  r = correr("verificar_sesion");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "activa");
  EXPECT_EQ(nube.registro().back().ruta, "auth/verify");
  // A 500 says nothing about the token, so it is reported like a missing network and the session
  // is kept.
  responder("auth/verify", 500, R"({"message":"x"})", 1);
  r = correr("verificar_sesion");
  EXPECT_EQ(*r, "sin_red");
  guardar("turno", "{}");
  nube.revocar_tokens();
  r = correr("verificar_sesion");
  EXPECT_EQ(*r, "cerrada");
  EXPECT_FALSE(leer("sesion"));
  EXPECT_FALSE(leer("turno"));
  EXPECT_TRUE(correr("estado_sesion")->is_null());

  entrar();
  sin_red();
  r = correr("verificar_sesion");
  EXPECT_EQ(*r, "sin_red");
  EXPECT_TRUE(leer("sesion"));
}

// Signing out tells the cloud when it can, but the local data is erased whether or not the cloud
// hears it.
TEST_F(Sesion, CerrarSesionConYSinRed) {
  entrar();
  // Taken before signing out, which erases it; it is needed later to check the header of the
  // logout request.
  const std::string token = (*leer_json(*leer("sesion")))["token"];
  guardar("turno", "{}");
  guardar("descorche_activo", "SI");
  auto r = correr("cerrar_sesion");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_null());
  EXPECT_EQ(nube.registro().back().ruta, "auth/logout");
  EXPECT_EQ(nube.registro().back().autorizacion, "Bearer " + token);
  EXPECT_TRUE(nube.registro().back().cuerpo.empty());
  for (const char* k : {"sesion", "turno", "descorche_activo"}) EXPECT_FALSE(leer(k)) << k;

  entrar();
  sin_red();
  r = correr("cerrar_sesion");
  ASSERT_TRUE(r);
  EXPECT_FALSE(leer("sesion"));
  r = correr("cerrar_sesion");  // nobody signed in: still fine
  ASSERT_TRUE(r);
}

// Runs the four shift commands against revoked tokens: each must fail with SESION_CERRADA and
// erase the three stored keys.
TEST_F(Sesion, Un401EnCualquierComandoCierraLaSesionLocal) {
  const std::vector<std::pair<const char*, Json>> comandos = {
      {"turno_activo", Json::object()},
      {"abrir_turno", Json{{"monto", 0}}},
      {"cierre_preview", Json::object()},
      {"cerrar_turno", Json{{"monto", 0}, {"notas", ""}}},
  };
  for (const auto& [cmd, args] : comandos) {
    // The previous round erased the session, so each command needs a new sign-in before its token
    // is revoked.
    entrar();
    guardar("turno", R"({"id_turno":1})");
    guardar("descorche_activo", "SI");
    nube.revocar_tokens();
    auto r = correr(cmd, args);
    ASSERT_FALSE(r) << cmd;
    EXPECT_EQ(r.error(), "SESION_CERRADA") << cmd;
    for (const char* k : {"sesion", "turno", "descorche_activo"}) EXPECT_FALSE(leer(k)) << cmd << " " << k;
  }
}

// The last argument is the token the request was sent with. A late 401 for "viejo" still fails its
// own command, but erases nothing because the stored token is already "nuevo".
TEST_F(Sesion, Un401TardioNoCierraUnIngresoMasNuevo) {
  guardar("sesion", R"({"api":"a","token":"nuevo"})");
  guardar("turno", "{}");
  auto r = resultado_comando(api::SesionCerrada{"x"}, *nucleo, "viejo");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SESION_CERRADA");
  EXPECT_TRUE(leer("sesion"));
  EXPECT_TRUE(leer("turno"));
  r = resultado_comando(api::SesionCerrada{"x"}, *nucleo, "nuevo");
  EXPECT_EQ(r.error(), "SESION_CERRADA");
  EXPECT_FALSE(leer("sesion"));
  EXPECT_FALSE(leer("turno"));
}

// Success and cloud errors pass through unchanged, even an empty message. A network failure gains
// the prefix "SIN_RED: ".
TEST_F(Sesion, ResultadoComandoPasaLosMensajes) {
  EXPECT_EQ(resultado_comando(api::Ok{Json{{"a", 1}}}, *nucleo, "").value(), Json({{"a", 1}}));
  EXPECT_EQ(resultado_comando(api::ErrorApi{"Tal cual", 500}, *nucleo, "").error(), "Tal cual");
  EXPECT_EQ(resultado_comando(api::ErrorApi{"", 400}, *nucleo, "").error(), "");
  EXPECT_EQ(resultado_comando(api::SinRed{"Sin conexión con Tindali"}, *nucleo, "").error(),
            "SIN_RED: Sin conexión con Tindali");
}

TEST_F(Sesion, SinSesionNoSeEnviaNada) {
  for (const auto& [cmd, args] : std::vector<std::pair<const char*, Json>>{
           {"turno_activo", Json::object()},
           {"abrir_turno", Json{{"monto", 0}}},
           {"cierre_preview", Json::object()},
           {"cerrar_turno", Json{{"monto", 0}, {"notas", ""}}},
           {"verificar_sesion", Json::object()}}) {
    auto r = correr(cmd, args);
    ASSERT_FALSE(r) << cmd;
    EXPECT_EQ(r.error(), "Inicia sesión") << cmd;
  }
  // A stored session that cannot be parsed counts as no session.
  guardar("sesion", "no es json");
  EXPECT_EQ(correr("turno_activo").error(), "Inicia sesión");
  // Covers the whole test: not one of the commands above reached the cloud.
  EXPECT_TRUE(nube.registro().empty());
}

}  // namespace
}  // namespace tindali
