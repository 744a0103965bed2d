// The one HTTP transport under every download, against a loopback server of the test's own: redirects
// are answers (the token stays home), bodies are bounded, the deadline is the whole exchange's, and a
// body cut short is no answer. The same test runs against libcurl on Linux and WinHTTP on Windows.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/llamar_api.hpp"
#include "api/transporte_http.hpp"

namespace tindali {
namespace {

using namespace std::chrono_literals;

class ServidorPrueba {
public:
  ServidorPrueba() {
    s_.Get("/redirige", [this](const httplib::Request&, httplib::Response& r) {
      r.status = 302;
      r.set_header("Location", base() + "destino");
    });
    s_.Get("/destino", [this](const httplib::Request&, httplib::Response& r) {
      ++visitas_destino_;
      r.set_content("{}", "application/json");
    });
    s_.Post("/eco", [](const httplib::Request& q, httplib::Response& r) {
      r.status = 201;
      r.set_content(q.get_header_value("X-Prueba") + "|" + q.get_header_value("Content-Type") + "|" + q.body,
                    "text/plain");
    });
    s_.Get("/grande", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(2u << 20, 'x'), "text/plain"); });
    s_.Get("/grande-sin-largo", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [](std::size_t enviado, httplib::DataSink& sink) {
        if (enviado >= (4u << 20)) return sink.done(), true;
        const std::string trozo(64u << 10, 'x');
        return sink.write(trozo.data(), trozo.size());
      });
    });
    // Each phase moves (a byte every 50 ms): only a bound on the whole exchange stops it.
    s_.Get("/goteo", [this](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        if (parar_) return false;
        std::this_thread::sleep_for(50ms);
        return sink.write("x", 1);
      });
    });
    // Announces 100 bytes, sends 10 and hangs up.
    s_.Get("/cortado", [](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(100, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        return false;
      });
    });
    puerto_ = s_.bind_to_any_port("127.0.0.1");
    hilo_ = std::thread([this] { s_.listen_after_bind(); });
    for (int i = 0; i < 2000 && !s_.is_running(); ++i) std::this_thread::sleep_for(1ms);
  }
  ~ServidorPrueba() {
    parar_ = true;
    s_.stop();
    hilo_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_) + "/"; }
  int visitas_destino() const { return visitas_destino_; }

private:
  std::atomic<bool> parar_{false};
  std::atomic<int> visitas_destino_{0};
  httplib::Server s_;
  int puerto_ = 0;
  std::thread hilo_;
};

PeticionHttp peticion(const std::string& url) {
  PeticionHttp p;
  p.url = url;
  p.tiempo_total = 1500ms;
  p.maximo = 1u << 20;
  return p;
}

TEST(TransporteHttp, UnaRedireccionEsUnaRespuestaYNoSeSigue) {
  ServidorPrueba s;
  auto r = enviar_http(peticion(s.base() + "redirige"));
  ASSERT_TRUE(r) << r.error().detalle;
  EXPECT_EQ(r->estado, 302);
  // The cloud client's token goes nowhere else either: the 3xx is an error of the cloud's.
  auto api = llamar_api(Ajustes{}, {s.base(), "GET", "redirige", "secreto", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<api::ErrorApi>(api)) << api.index();
  EXPECT_EQ(std::get<api::ErrorApi>(api).estado, 302);
  EXPECT_EQ(s.visitas_destino(), 0);
}

TEST(TransporteHttp, PostLlevaCabecerasYCuerpo) {
  ServidorPrueba s;
  auto p = peticion(s.base() + "eco");
  p.metodo = "POST";
  p.cabeceras = {"X-Prueba: ñandú", "Content-Type: application/json"};
  p.cuerpo = R"({"a":"José"})";
  auto r = enviar_http(p);
  ASSERT_TRUE(r) << r.error().detalle;
  EXPECT_EQ(r->estado, 201);
  EXPECT_EQ(r->cuerpo, "ñandú|application/json|{\"a\":\"José\"}");
}

TEST(TransporteHttp, CuerposAcotadosPlazoTotalYCortes) {
  ServidorPrueba s;
  enum class Espera { cuerpo, desbordado, tiempo, sin_red };
  struct Caso {
    std::string url;
    Espera espera;
  };
  const Caso casos[] = {
      {s.base() + "destino", Espera::cuerpo},
      {s.base() + "grande", Espera::desbordado},
      {s.base() + "grande-sin-largo", Espera::desbordado},
      {s.base() + "goteo", Espera::tiempo},
      {s.base() + "cortado", Espera::sin_red},
      {"http://127.0.0.1:1/", Espera::sin_red},
      {"ftp://127.0.0.1/archivo", Espera::sin_red},
  };
  for (const auto& c : casos) {
    const auto inicio = std::chrono::steady_clock::now();
    auto r = enviar_http(peticion(c.url));
    // Far above the 1.5 s deadline, far below a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 10s) << c.url;
    switch (c.espera) {
      case Espera::cuerpo:
        ASSERT_TRUE(r) << c.url << ": " << r.error().detalle;
        EXPECT_EQ(r->estado, 200);
        EXPECT_EQ(r->cuerpo, "{}");
        break;
      case Espera::desbordado:
        ASSERT_TRUE(r) << c.url << ": " << r.error().detalle;
        EXPECT_EQ(r->estado, 200) << c.url;
        EXPECT_TRUE(r->desbordado) << c.url;
        EXPECT_TRUE(r->cuerpo.empty()) << c.url;
        break;
      case Espera::tiempo:
        ASSERT_FALSE(r) << c.url;
        EXPECT_TRUE(r.error().tiempo) << c.url << ": " << r.error().detalle;
        break;
      case Espera::sin_red:
        ASSERT_FALSE(r) << c.url << " " << r->estado;
        EXPECT_FALSE(r.error().tiempo) << c.url << ": " << r.error().detalle;
        break;
    }
  }
}

}  // namespace
}  // namespace tindali
