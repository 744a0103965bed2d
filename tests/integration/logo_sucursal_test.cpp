// The branch logo's download is bounded in time and size, whatever the web server does.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sesion/logo_sucursal.hpp"
#include "web_demo.hpp"

namespace tindali {
namespace {

using namespace std::chrono_literals;

// Runs the logo download against a loopback server whose pictures are good, missing, too big,
// endless or never sent, and checks that each call ends in time with a body or with nothing.
// WebHostil serves them from its own thread; its slow handlers watch a stop flag that the
// destructor raises. The last test needs no server and only checks how addresses are built.
constexpr const char* kRuta = "/a/modulo-empresa/sucursales/dom/img/";

// A web application of the test's own on loopback: well-behaved, oversized, trickling and silent pictures.
class WebHostil {
public:
  WebHostil() {
    s_.Get(std::string(kRuta) + "bueno.png", [this](const httplib::Request&, httplib::Response& r) { r.set_content(png_, "image/png"); });
    s_.Get(std::string(kRuta) + "no-hay.png", [](const httplib::Request&, httplib::Response& r) {
      r.status = 404;
      r.set_content("no hay", "text/plain");
    });
    s_.Get(std::string(kRuta) + "grande.png", [](const httplib::Request&, httplib::Response& r) {
      // 2 MiB, twice the limit used here, with its length declared in the headers.
      r.set_content(std::string(2u << 20, 'x'), "image/png");
    });
    // No declared length: only counting the bytes stops it.
    s_.Get(std::string(kRuta) + "grande-sin-largo.png", [](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("image/png", [](std::size_t enviado, httplib::DataSink& sink) {
        // Ends by itself at 4 MiB, after 64 pieces of 64 KiB; the 1 MiB limit is passed on the
        // 17th.
        if (enviado >= (4u << 20)) return sink.done(), true;
        const std::string trozo(64u << 10, 'x');
        return sink.write(trozo.data(), trozo.size());
      });
    });
    // A byte now and then, for ever: only a bound on the whole transfer stops it.
    s_.Get(std::string(kRuta) + "goteo.png", [this](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("image/png", [this](std::size_t, httplib::DataSink& sink) {
        // Returning false aborts the transfer, so the server can shut down while a client is still
        // being served.
        if (parar_) return false;
        std::this_thread::sleep_for(50ms);
        return sink.write("x", 1);
      });
    });
    s_.Get(std::string(kRuta) + "callado.png", [this](const httplib::Request&, httplib::Response& r) {
      while (!parar_) std::this_thread::sleep_for(10ms);
      r.set_content("tarde", "text/plain");
    });
    puerto_ = s_.bind_to_any_port("127.0.0.1");
    hilo_ = std::thread([this] { s_.listen_after_bind(); });
    // Waits up to about two seconds for the loop to run, since stop() in the destructor acts on a
    // running server.
    for (int i = 0; i < 2000 && !s_.is_running(); ++i) std::this_thread::sleep_for(1ms);
  }
  ~WebHostil() {
    // Raised before stopping: the silent handler loops until it sees the flag, and the join below
    // would otherwise wait for it for ever.
    parar_ = true;
    s_.stop();
    hilo_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_) + "/"; }
  const std::string& png() const { return png_; }

private:
  std::string png_ = nube::png_disco(64, 32, 0xFFFFFF, 0x000000);
  std::atomic<bool> parar_{false};
  httplib::Server s_;
  int puerto_ = 0;
  std::thread hilo_;
};

const LimitesLogo kLimites{.tiempo_total = 700ms, .bytes_maximos = 1u << 20};

TEST(LogoSucursal, DescargaAcotada) {
  WebHostil web;
  struct Caso {
    const char* archivo;
    std::optional<std::string> cuerpo;
  };
  // The 404 page counts as a successful download with its text as the body; the status is not what
  // rejects it.
  for (const Caso& c : {Caso{"bueno.png", web.png()}, Caso{"no-hay.png", "no hay"}, Caso{"grande.png", std::nullopt},
                        Caso{"grande-sin-largo.png", std::nullopt}, Caso{"goteo.png", std::nullopt},
                        Caso{"callado.png", std::nullopt}}) {
    const auto inicio = std::chrono::steady_clock::now();
    const auto r = descargar_logo(direccion_logo(web.base(), c.archivo), Ajustes{}, kLimites);
    EXPECT_EQ(r, c.cuerpo) << c.archivo;
    // Far above the 700 ms limit, to tolerate a slow machine while still catching an unbounded
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s) << c.archivo;
  }
}

TEST(LogoSucursal, SoloUnaImagenDaLogo) {
  WebHostil web;
  Ajustes a;
  usar_web(a, web.base());
  const auto logo = logo_escpos_de(a, "http://127.0.0.1:1/v1/api", "bueno.png", kLimites);
  ASSERT_TRUE(logo);
  EXPECT_TRUE(logo->starts_with("1d7630"));
  // This one downloads, but its text is not a picture; the next is stopped by the size limit.
  EXPECT_FALSE(logo_escpos_de(a, "http://127.0.0.1:1/v1/api", "no-hay.png", kLimites));
  EXPECT_FALSE(logo_escpos_de(a, "http://127.0.0.1:1/v1/api", "grande.png", kLimites));
}

TEST(LogoSucursal, BaseWebYDireccion) {
  Ajustes a;
  a.web_base = "https://app.ejemplo.co/";
  a.web_base_desarrollo = "http://localhost:8000/";
  // The API address chooses the base: one on localhost gets the development web, the other the
  // normal one.
  EXPECT_EQ(base_web(a, "https://api.ejemplo.co/v1/api"), "https://app.ejemplo.co/");
  EXPECT_EQ(base_web(a, "http://localhost:47870/v1/api"), "http://localhost:8000/");
  // The blank in the file name is kept as it is, not escaped.
  EXPECT_EQ(direccion_logo("https://app.ejemplo.co/", "logo 1.png"), "https://app.ejemplo.co/a/modulo-empresa/sucursales/dom/img/logo 1.png");
  EXPECT_EQ(direccion_logo("https://app.ejemplo.co", "l.png"), "https://app.ejemplo.co/a/modulo-empresa/sucursales/dom/img/l.png");
}

}  // namespace
}  // namespace tindali
