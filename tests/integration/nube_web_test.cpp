// The simulated cloud's web application: seeded photos and logos.
#include <gtest/gtest.h>

#include "api/llamar_api.hpp"
#include "nube_demo.hpp"

namespace tindali {
namespace {

TEST(NubeWeb, FotosYLogosSembrados) {
  nube::NubeDemo nube;
  ASSERT_TRUE(nube.iniciar());
  const auto fotos = nube.con_imagenes([](nube::ImagenesWeb& w) { return w.fotos; });
  ASSERT_GE(fotos.size(), 3u);
  for (const auto& [nombre, png] : fotos) {
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << nombre;
  }
  Ajustes a;
  struct Caso {
    std::string ruta;
    long estado;
  };
  for (const Caso& c : std::vector<Caso>{{"a/modulo-producto/productos/dom/img/" + fotos.begin()->first, 200},
                                        {"a/modulo-empresa/sucursales/dom/img/logo-la-espiga.png", 200},
                                        {"a/modulo-producto/productos/dom/img/no-existe.png", 404},
                                        {"a/modulo-empresa/sucursales/dom/img/" + fotos.begin()->first, 404}}) {
    auto r = llamar_api(a, {nube.web(), "GET", c.ruta, std::nullopt, std::nullopt});
    if (c.estado == 200) {
      ASSERT_TRUE(std::holds_alternative<api::Ok>(r)) << c.ruta;
      EXPECT_TRUE(std::get<api::Ok>(r).valor.is_null());  // a picture, not JSON
    } else {
      ASSERT_TRUE(std::holds_alternative<api::ErrorApi>(r)) << c.ruta;
      EXPECT_EQ(std::get<api::ErrorApi>(r).estado, 404);
    }
  }
}

TEST(NubeWeb, ArchivosPublicadosYRetirados) {
  nube::NubeDemo nube;
  ASSERT_TRUE(nube.iniciar());
  Ajustes a;
  auto pedir = [&] { return llamar_api(a, {nube.web(), "GET", "descargas/pos/latest.json", std::nullopt, std::nullopt}); };
  ASSERT_TRUE(std::holds_alternative<api::ErrorApi>(pedir()));
  nube.publicar("/descargas/pos/latest.json", R"({"version":"0.3.6"})", "application/json");
  auto r = pedir();
  ASSERT_TRUE(std::holds_alternative<api::Ok>(r));
  EXPECT_EQ(std::get<api::Ok>(r).valor, Json({{"version", "0.3.6"}}));
  nube.publicar("/descargas/pos/latest.json", "");
  EXPECT_TRUE(std::holds_alternative<api::ErrorApi>(pedir()));
}

}  // namespace
}  // namespace tindali
