// The Windows window's bridge messages: what the page posts, what it gets back, and the pairing of
// both by id through the same dispatcher as on Linux.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "app/atender_mensaje.hpp"
#include "app/mensaje_puente.hpp"
#include "comun/tienda_prueba.hpp"

namespace tindali {
namespace {

// The largest id accepted is 9007199254740991, 2^53 - 1, the last of JavaScript's safe integers;
// one more is refused. Zero, negative, fractional and text ids are refused as well.
TEST(MensajePuente, LeeLlamadasYRechazaLoMalFormado) {
  struct Caso {
    const char* texto;
    bool valido;
    // Empty when the message gives no usable id, so there is no call on the page that an error
    // could be matched to.
    std::optional<std::uint64_t> id;  // the id an error still answers to
  } casos[] = {
      {R"({"id":1,"nombre":"categorias","args":null})", true, 1},
      {R"({"id":7,"nombre":"buscar_productos","args":{"q":"pan"}})", true, 7},
      {R"({"nombre":"categorias","id":9007199254740991})", true, 9007199254740991u},  // no args: null
      {R"({"id":3,"args":{}})", false, 3},
      {R"({"id":3,"nombre":5})", false, 3},
      {R"({"id":0,"nombre":"categorias"})", false, std::nullopt},
      {R"({"id":-2,"nombre":"categorias"})", false, std::nullopt},
      {R"({"id":1.5,"nombre":"categorias"})", false, std::nullopt},
      {R"({"id":"4","nombre":"categorias"})", false, std::nullopt},
      {R"({"id":9007199254740992,"nombre":"categorias"})", false, std::nullopt},
      {R"({"nombre":"categorias"})", false, std::nullopt},
      {R"(["categorias"])", false, std::nullopt},
      {R"("categorias")", false, std::nullopt},
      {"{\"id\":1,", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto m = leer_mensaje_puente(c.texto);
    // ASSERT and not EXPECT: the branches below read either the value or the error, and the wrong
    // one must not be touched.
    ASSERT_EQ(m.has_value(), c.valido);
    if (m) {
      EXPECT_EQ(m->id, *c.id);
      const auto original = *leer_json(c.texto);
      EXPECT_EQ(m->nombre, original["nombre"].get<std::string>());
      // Absent arguments and an explicit null end up the same, so a command sees null in both
      // cases.
      EXPECT_EQ(m->args, original.contains("args") ? original["args"] : Json(nullptr));
    } else {
      EXPECT_EQ(m.error().id, c.id);
      EXPECT_EQ(m.error().texto, kMensajeMalFormado);
    }
  }
}

TEST(MensajePuente, RespuestaLlevaElIdYElResultadoOElTexto) {
  // Whole strings are compared, so the member order counts too. Accented letters travel as plain
  // UTF-8, and quotes inside a text are escaped.
  EXPECT_EQ(respuesta_puente(12, Json{{"total", 1500}, {"nota", "café"}}),
            R"({"id":12,"ok":true,"resultado":{"total":1500,"nota":"café"}})");
  EXPECT_EQ(respuesta_puente(12, Json(nullptr)), R"({"id":12,"ok":true,"resultado":null})");
  EXPECT_EQ(respuesta_puente(3, std::unexpected(std::string("SIN_RED: \"sin\" conexión"))),
            R"({"id":3,"ok":false,"error":"SIN_RED: \"sin\" conexión"})");
}

// A quick local command and a slow one on the workers, with the real dispatcher.
std::promise<void>* soltar_lento = nullptr;
// A constexpr table takes lambdas without captures, so "lento" reaches the test's promise through
// the global pointer above. The pointer must be set before that command runs.
constexpr std::array kTabla = {
    Comando{"eco", Tipo::T,
            [](const Argumentos& a) -> std::expected<Tarea, std::string> {
              // A missing or wrong argument fails here, before any task exists.
              auto q = a.texto("q");
              if (!q) return std::unexpected(q.error());
              // The task runs after this lambda has returned, so it takes its own copy of the
              // text.
              return Tarea([q = *q](Nucleo&) -> Respuesta { return Json{{"q", q}}; });
            }},
    Comando{"lento", Tipo::B,
            [](const Argumentos&) -> std::expected<Tarea, std::string> {
              return Tarea([](Nucleo&) -> Respuesta {
                // Holds the command until the test releases it. A promise gives out its future
                // only once, so each promise serves a single "lento" call.
                soltar_lento->get_future().wait();
                return std::unexpected(std::string("SIN_RED: la nube no contestó"));
              });
            }},
};

// Collects replies in order of arrival. They can come from the test's thread or from a worker,
// hence the mutex around the list and the target.
class Publicadas {
public:
  Publicar publicar() {
    return [this](std::string json) {
      std::lock_guard l(m_);
      lista_.push_back(*leer_json(json));
      // Equality makes this fire once, as a second set_value would throw. Until `esperar` sets a
      // target it is 0, which a list that has just grown cannot match.
      if (lista_.size() == esperadas_) listo_.set_value();
    };
  }
  void esperar(std::size_t n) {
    {
      // Setting the target and checking the size under one lock leaves no gap for a reply to slip
      // through. With three in and n = 4, the next one signals; if the fourth is already in, this
      // returns at once.
      std::lock_guard l(m_);
      esperadas_ = n;
      if (lista_.size() >= n) return;
    }
    // Waits with the lock released, or no publisher could add the reply it waits for. The future
    // can be taken only once, so an object allows one real wait.
    ASSERT_EQ(listo_.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
  std::vector<Json> lista() {
    // Returns a copy, so the caller can read it while further replies arrive.
    std::lock_guard l(m_);
    return lista_;
  }

private:
  std::mutex m_;
  std::vector<Json> lista_;
  std::size_t esperadas_ = 0;
  std::promise<void> listo_;
};

constexpr const char* kNuestra = "https://tindali.example/index.html";

TEST(AtenderMensaje, CadaRespuestaVuelveConElIdDeSuLlamada) {
  pruebas::TiendaPrueba t;
  Despachador d(kTabla);
  d.registrar(t.nucleo);
  std::promise<void> soltar;
  soltar_lento = &soltar;
  Publicadas p;
  // The slow one first: the quick ones behind it answer at once, each with its own id.
  atender_mensaje(d, kNuestra, R"({"id":1,"nombre":"lento","args":null})", p.publicar());
  atender_mensaje(d, kNuestra, R"({"id":2,"nombre":"eco","args":{"q":"pan"}})", p.publicar());
  atender_mensaje(d, kNuestra, R"({"id":3,"nombre":"no_existe","args":{}})", p.publicar());
  atender_mensaje(d, kNuestra, R"({"id":4,"nombre":7})", p.publicar());
  // Read without waiting: the echo, the unknown command and the malformed message are each
  // answered before `atender_mensaje` returns, while "lento" is still held.
  const auto antes = p.lista();
  ASSERT_EQ(antes.size(), 3u);
  EXPECT_EQ(antes[0], (Json{{"id", 2}, {"ok", true}, {"resultado", {{"q", "pan"}}}}));
  EXPECT_EQ(antes[1], (Json{{"id", 3}, {"ok", false}, {"error", "comando desconocido: no_existe"}}));
  EXPECT_EQ(antes[2], (Json{{"id", 4}, {"ok", false}, {"error", kMensajeMalFormado}}));
  soltar.set_value();
  p.esperar(4);
  // Sent first, answered last: only the id ties this reply to its call.
  EXPECT_EQ(p.lista()[3], (Json{{"id", 1}, {"ok", false}, {"error", "SIN_RED: la nube no contestó"}}));
}

TEST(AtenderMensaje, SoloNuestroDocumentoEsAtendido) {
  pruebas::TiendaPrueba t;
  Despachador d(kTabla);
  d.registrar(t.nucleo);
  // Near misses of the page's address: a longer host, plain http, another port, a user part,
  // another host, and documents with no host.
  const char* ajenos[] = {
      "https://tindali.example.evil.co/index.html", "http://tindali.example/index.html",
      "https://tindali.example:8443/index.html",    "https://x@tindali.example/index.html",
      "https://otro.example/index.html",            "about:blank",
      "data:text/html,<p>hola</p>",                 "",
  };
  for (const char* fuente : ajenos) {
    SCOPED_TRACE(fuente);
    bool publicada = false;
    // The echo replies before the call returns, so a flag that is still false means the message
    // was dropped and not merely delayed.
    atender_mensaje(d, fuente, R"({"id":1,"nombre":"eco","args":{}})", [&](std::string) { publicada = true; });
    EXPECT_FALSE(publicada);
  }
  bool publicada = false;
  // A fragment does not change the document's origin, so the message is attended. The test asks
  // only that something is posted, be it a result or an error.
  atender_mensaje(d, "https://tindali.example/index.html#x", R"({"id":1,"nombre":"eco","args":{}})",
                  [&](std::string) { publicada = true; });
  EXPECT_TRUE(publicada);
  // Nobody waits for a message without an id: nothing is posted back.
  publicada = false;
  atender_mensaje(d, kNuestra, R"({"nombre":"eco","args":{}})", [&](std::string) { publicada = true; });
  EXPECT_FALSE(publicada);
}

}  // namespace
}  // namespace tindali
