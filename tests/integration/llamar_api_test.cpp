// The cloud client: address, headers, bodies, the four outcomes, the error-message rule and time-outs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "api/llamar_api.hpp"
#include "integration/caja_con_nube.hpp"

namespace tindali {
namespace {

using pruebas::CajaConNube;

// Sends requests through llamar_api and checks both what reaches the server and which of the four
// outcomes comes back. Most tests use the fixture's cloud, which records requests and plays
// replies or failures scripted by path before the call. ServidorCrudo stands in where the exact
// header bytes matter. The time-out tests set a reply delay against the limits and tell the
// outcomes apart by variant type and message.
class LlamarApi : public CajaConNube {
protected:
  // An absent token and an empty one are different cases: nullopt sends no Authorization header,
  // while "" still sends one. An empty base means the fixture's own cloud.
  ResultadoApi pedir(const std::string& metodo, const std::string& ruta, std::optional<std::string> token = "tk",
                     std::optional<Json> cuerpo = std::nullopt, std::string base = "") {
    return llamar_api(nucleo->ajustes(), {base.empty() ? nube.api() : base, metodo, ruta, std::move(token), std::move(cuerpo)});
  }
};

// Balanced brackets, so profundo(2) is "[[]]": valid JSON whose only difficulty is its depth.
std::string profundo(int niveles) { return std::string(niveles, '[') + std::string(niveles, ']'); }

// A one-request server on loopback that keeps the raw request bytes (headers exactly as sent).
class ServidorCrudo {
public:
  // The socket is listening before the thread starts, so a client may connect as soon as the
  // constructor returns; the kernel holds the connection until accept.
  ServidorCrudo() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&dir), largo);
    ::listen(fd_, 1);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&dir), &largo);
    // The port was left at 0, so the kernel picked a free one and getsockname wrote it back into
    // dir.
    puerto_ = ntohs(dir.sin_port);
    hilo_ = std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10'000) <= 0) return;  // bounded: never waits past ten seconds
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      // A client that stalls before the blank line makes recv fail after five seconds, which ends
      // the loop below.
      timeval t{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
      char buf[4096];
      // The whole text is searched each time because the end of the headers may be split between
      // two reads. A body is not waited for.
      while (peticion_.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        peticion_.append(buf, static_cast<std::size_t>(n));
      }
      // The size sent is one less than the array's, to leave out the closing NUL.
      const char respuesta[] = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
      (void)::send(c, respuesta, sizeof respuesta - 1, MSG_NOSIGNAL);
      ::close(c);
    });
  }
  // The thread uses fd_, so it is joined before the socket closes. If no client ever came, this
  // can take the full ten seconds of the poll.
  ~ServidorCrudo() {
    if (hilo_.joinable()) hilo_.join();
    ::close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_) + "/v1/api"; }
  // Joining first makes sure the thread has finished writing peticion_. The joinable check allows
  // repeated calls and the destructor's own join.
  std::string peticion() {
    if (hilo_.joinable()) hilo_.join();
    return peticion_;
  }

private:
  int fd_ = -1;
  int puerto_ = 0;
  // Started in the constructor's body, when peticion_ below is already built and ready for the
  // thread to append to.
  std::thread hilo_;
  std::string peticion_;
};

TEST(LlamarApiCrudo, TokenVacioSeEnviaComoBearerSolo) {
  ServidorCrudo s;
  Ajustes a;
  // The base ends in a slash and the path starts with one; the request line must show just one
  // between them.
  auto r = llamar_api(a, {s.base() + "/", "GET", "/auth/verify", "", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<api::Ok>(r));
  const std::string p = s.peticion();
  EXPECT_TRUE(p.starts_with("GET /v1/api/auth/verify HTTP/1.1\r\n")) << p;
  EXPECT_NE(p.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << p;
  EXPECT_NE(p.find("\r\nUser-Agent: TindaliPOS-Mostrador/0.3.5\r\n"), std::string::npos) << p;
}

TEST_F(LlamarApi, UneBaseYRutaConUnaSolaBarra) {
  for (const char* fin_base : {"", "/", "///"}) {
    for (const char* inicio_ruta : {"", "/", "//"}) {
      // Cleared on each of the nine combinations, so the single entry expected below belongs to
      // this request.
      nube.limpiar_registro();
      pedir("GET", std::string(inicio_ruta) + "auth/verify", std::nullopt, std::nullopt, nube.api() + fin_base);
      auto reg = nube.registro();
      ASSERT_EQ(reg.size(), 1u);
      EXPECT_EQ(reg[0].ruta, "auth/verify") << "base …" << fin_base << " ruta " << inicio_ruta;
    }
  }
}

TEST_F(LlamarApi, CabecerasYCuerpoCompacto) {
  pedir("POST", "eco", "secreto", Json{{"a", 1}, {"b", Json::array({1, "dos"})}});
  pedir("GET", "eco", "");
  pedir("GET", "eco", std::nullopt);
  pedir("PUT", "eco");  // anything but POST goes as GET
  auto reg = nube.registro();
  ASSERT_EQ(reg.size(), 4u);
  EXPECT_EQ(reg[0].metodo, "POST");
  // Compact form: no blanks after colons or commas.
  EXPECT_EQ(reg[0].cuerpo, R"({"a":1,"b":[1,"dos"]})");
  EXPECT_EQ(reg[0].tipo_contenido, "application/json");
  EXPECT_EQ(reg[0].autorizacion, "Bearer secreto");
  EXPECT_EQ(reg[0].agente, "TindaliPOS-Mostrador/0.3.5");
  // An empty token is still sent (the server may trim the trailing blank of "Bearer ").
  ASSERT_TRUE(reg[1].autorizacion.has_value());
  EXPECT_TRUE(*reg[1].autorizacion == "Bearer " || *reg[1].autorizacion == "Bearer") << *reg[1].autorizacion;
  EXPECT_EQ(reg[1].agente, "TindaliPOS-Mostrador/0.3.5");
  EXPECT_FALSE(reg[2].autorizacion.has_value());
  EXPECT_EQ(reg[1].metodo, "GET");
  EXPECT_EQ(reg[3].metodo, "GET");
  EXPECT_TRUE(reg[1].cuerpo.empty());
}

// One scripted reply and its expected outcome. valor is compared only for Ok, mensaje only for the
// two error outcomes.
struct CasoRespuesta {
  int estado;
  std::string cuerpo;
  std::size_t tipo;  // index in ResultadoApi: 0 Ok, 1 SesionCerrada, 2 ErrorApi, 3 SinRed
  std::string mensaje;
  Json valor;
};

TEST_F(LlamarApi, CuatroResultadosYReglaDelMensaje) {
  // The rows fix the message rule: the first key present among detalle, message, error and mensaje
  // decides. If its value is not text, as with "error":true or a null detalle, the general message
  // is used and later keys are not tried; an empty text is kept. A 2xx body that cannot be parsed
  // is still Ok, with a null value.
  const std::vector<CasoRespuesta> casos = {
      {200, R"({"a":1})", 0, "", Json{{"a", 1}}},
      {201, "[1,2]", 0, "", Json::array({1, 2})},
      {204, "", 0, "", nullptr},
      {200, "<html>hola</html>", 0, "", nullptr},
      {200, "\"\xff\xfe\"", 0, "", nullptr},
      {200, profundo(300), 0, "", nullptr},
      {200, profundo(100000), 0, "", nullptr},
      {401, R"({"message":"vencida"})", 1, "vencida", {}},
      {401, "no json", 1, "Error en Tindali", {}},
      {500, R"({"detalle":"A","mensaje":"B"})", 2, "A", {}},
      {500, R"({"mensaje":"B"})", 2, "B", {}},
      {500, R"({"error":true,"mensaje":"B"})", 2, "Error en Tindali", {}},
      {500, R"({"message":"M","error":"E","mensaje":"B"})", 2, "M", {}},
      {409, R"({"error":"E","mensaje":"B"})", 2, "E", {}},
      {422, R"({"detalle":""})", 2, "", {}},
      {503, R"({"detalle":null,"message":"M"})", 2, "Error en Tindali", {}},
      {500, "<html>Internal</html>", 2, "Error en Tindali", {}},
      {400, R"(["detalle"])", 2, "Error en Tindali", {}},
      {404, "", 2, "Error en Tindali", {}},
      {302, R"({"message":"movido"})", 2, "movido", {}},
  };
  for (const auto& c : casos) {
    responder("caso", c.estado, c.cuerpo);
    auto r = pedir("GET", "caso");
    // Cut to 40 characters because the deepest body is 200,000 long.
    SCOPED_TRACE(std::to_string(c.estado) + " " + c.cuerpo.substr(0, 40));
    ASSERT_EQ(r.index(), c.tipo);
    if (auto* ok = std::get_if<api::Ok>(&r)) {
      EXPECT_EQ(ok->valor, c.valor);
    }
    if (auto* s = std::get_if<api::SesionCerrada>(&r)) {
      EXPECT_EQ(s->mensaje, c.mensaje);
    }
    if (auto* e = std::get_if<api::ErrorApi>(&r)) {
      EXPECT_EQ(e->mensaje, c.mensaje);
      EXPECT_EQ(e->estado, c.estado);
    }
  }
}

TEST_F(LlamarApi, NumerosEnormesNoRompenNada) {
  responder("caso", 200, R"({"id":123456789012345678901234567890,"n":-99999999999999999999})");
  auto r = pedir("GET", "caso");
  ASSERT_TRUE(std::holds_alternative<api::Ok>(r));
  // Refers into r, so it must not be used once r is assigned again below.
  const Json& v = std::get<api::Ok>(r).valor;
  ASSERT_TRUE(v.is_object());
  EXPECT_FALSE(v["id"].is_number_integer());  // beyond 64 bits: not an integer id
  EXPECT_FALSE(escribir_json(v).empty());
  // A number beyond any double has no JSON value: the whole body counts as not JSON.
  responder("caso", 200, R"({"x":1e999})");
  r = pedir("GET", "caso");
  ASSERT_TRUE(std::holds_alternative<api::Ok>(r));
  EXPECT_TRUE(std::get<api::Ok>(r).valor.is_null());
}

TEST_F(LlamarApi, ConexionCortadaYRechazadaSonSinRed) {
  nube::Falla cortar;
  cortar.cortar = true;
  nube.fallar("corte", cortar);
  auto r = pedir("GET", "corte");
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(r));
  EXPECT_EQ(std::get<api::SinRed>(r).mensaje, "Sin conexión con Tindali");

  sin_red();
  r = pedir("POST", "auth/login", std::nullopt, Json::object());
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(r));
  EXPECT_EQ(std::get<api::SinRed>(r).mensaje, "Sin conexión con Tindali");
}

TEST(AjustesNube, TiemposDeFabrica) {
  EXPECT_EQ(ajustes_de_fabrica().tiempo_post, std::chrono::seconds(25));
  EXPECT_EQ(ajustes_de_fabrica().tiempo_otros, std::chrono::seconds(12));
}

// The rule, fast: the POST limit is longer than the GET one, and running out says so.
TEST_F(LlamarApi, PostMasLentoQueElLimiteGetTermina) {
  // The scripted 1000 ms delay falls between the two limits: over the 400 ms for GET, under the
  // 3000 ms for POST.
  abrir([](Ajustes& a) {
    a.tiempo_post = std::chrono::milliseconds(3000);
    a.tiempo_otros = std::chrono::milliseconds(400);
  });
  nube::Falla lenta;
  lenta.demora = std::chrono::milliseconds(1000);
  lenta.estado = 200;
  lenta.cuerpo = R"({"ok":true})";
  nube.fallar("lento", lenta);
  auto post = pedir("POST", "lento", "tk", Json::object());
  ASSERT_TRUE(std::holds_alternative<api::Ok>(post));
  EXPECT_EQ(std::get<api::Ok>(post).valor, Json({{"ok", true}}));
  auto get = pedir("GET", "lento");
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(get));
  EXPECT_EQ(std::get<api::SinRed>(get).mensaje, "La conexión tardó demasiado");
  // Through a command the page sees the offline prefix.
  guardar("sesion", Json{{"api", nube.api()}, {"token", "x"}}.dump());
  // The same delay on the path the command requests, so its GET runs out of time too.
  nube.fallar("turnomonto/cierre-preview", lenta);
  auto preview = correr("cierre_preview");
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error(), "SIN_RED: La conexión tardó demasiado");
}

// The built-in 12 s limit itself, once.
TEST_F(LlamarApi, LimiteRealDeDoceSegundos) {
  nube::Falla lenta;
  // Longer than the 15 s upper bound below, so a call that waited for the reply would fail the
  // test.
  lenta.demora = std::chrono::seconds(16);
  lenta.estado = 200;
  nube.fallar("lento", lenta);
  const auto inicio = std::chrono::steady_clock::now();
  auto r = pedir("GET", "lento");
  const auto tardo = std::chrono::steady_clock::now() - inicio;
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(r));
  EXPECT_EQ(std::get<api::SinRed>(r).mensaje, "La conexión tardó demasiado");
  // A tenth of a second under 12 s leaves room for a timer that fires slightly early.
  EXPECT_GE(tardo, std::chrono::milliseconds(11900));
  EXPECT_LT(tardo, std::chrono::milliseconds(15000));
}

}  // namespace
}  // namespace tindali
