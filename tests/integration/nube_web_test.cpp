// The simulated cloud's web application: seeded photos and logos.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "actualizacion/actualizacion_descarga.hpp"
#include "api/llamar_api.hpp"
#include "comun/carpeta_temporal.hpp"
#include "nube_demo.hpp"

namespace tindali {
namespace {

// Four requests go through the real client: a seeded photo and a seeded logo answer 200 in their
// own folders, while a missing name and a photo asked for in the logo folder answer 404. The last
// case shows that the two folders do not share their files.
TEST(NubeWeb, FotosYLogosSembrados) {
  nube::NubeDemo nube;
  ASSERT_TRUE(nube.iniciar());
  const auto fotos = nube.con_imagenes([](nube::ImagenesWeb& w) { return w.fotos; });
  // This has to stop the test when it fails, because the cases below take their file name from
  // fotos.begin(), which an empty container does not have.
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

// One path is asked for three times: before publication, after it, and after it is taken down. The
// middle request must give the parsed JSON value, not the raw text.
TEST(NubeWeb, ArchivosPublicadosYRetirados) {
  nube::NubeDemo nube;
  ASSERT_TRUE(nube.iniciar());
  Ajustes a;
  // Each call sends a new request, so each check sees what the cloud serves at that moment.
  auto pedir = [&] { return llamar_api(a, {nube.web(), "GET", "descargas/notas.json", std::nullopt, std::nullopt}); };
  ASSERT_TRUE(std::holds_alternative<api::ErrorApi>(pedir()));
  nube.publicar("/descargas/notas.json", R"({"version":"0.3.6"})", "application/json");
  auto r = pedir();
  ASSERT_TRUE(std::holds_alternative<api::Ok>(r));
  EXPECT_EQ(std::get<api::Ok>(r).valor, Json({{"version", "0.3.6"}}));
  // Publishing an empty body withdraws the path: the next request is an error again, not an empty
  // success.
  nube.publicar("/descargas/notas.json", "");
  EXPECT_TRUE(std::holds_alternative<api::ErrorApi>(pedir()));
}

// Follows an update offer from a newly made key to the bytes the till would install. It runs
// minisign, sh and dpkg-deb as outside programs, so they must be on the PATH.
TEST(NubeWeb, OfertaDeActualizacionFirmadaYConmutable) {
  pruebas::CarpetaTemporal dir;
  const auto clave = dir / "demo.key", publica = dir / "demo.pub", carpeta = dir / "oferta";
  // With -W the secret key has no password, so the signing steps below never stop to ask for one.
  ASSERT_EQ(std::system(("minisign -G -W -p " + publica.string() + " -s " + clave.string() + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("sh " TINDALI_FUENTES "/tools/nube-demo/preparar-actualizacion.sh " + clave.string() + " " +
                         carpeta.string() + " 0.3.6")
                            .c_str()),
            0);
  nube::NubeDemo nube;
  // A folder that is not there is refused, and the refusal does not spoil the good folder given
  // next.
  ASSERT_FALSE(nube.preparar_actualizacion(dir / "no-existe"));
  ASSERT_TRUE(nube.preparar_actualizacion(carpeta));
  ASSERT_TRUE(nube.iniciar());
  Ajustes a;
  // ASSERT macros return void and cannot be used in a lambda that returns a value, so a failed
  // download is recorded with EXPECT and comes back as a null Json.
  auto manifiesto = [&] {
    auto r = llamar_api(a, {nube.web(), "GET", "descargas/pos/latest.json", std::nullopt, std::nullopt});
    EXPECT_TRUE(std::holds_alternative<api::Ok>(r));
    return std::holds_alternative<api::Ok>(r) ? std::get<api::Ok>(r).valor : Json();
  };
  Json m = manifiesto();
  EXPECT_EQ(m["version"], "0.3.6");
  EXPECT_EQ(m["notas"], "Versión de prueba 0.3.6 del simulador.");
  // This is a copy, so it still holds the first Linux entry after m is downloaded again, ready for
  // the comparison further down.
  const Json entrada = m["plataformas"]["linux-x86_64"];
  ASSERT_TRUE(entrada.is_object()) << m;
  EXPECT_EQ(entrada["url"], nube.web() + "descargas/pos/tindali-pos.deb");
  // The signature in the manifest verifies the installer with the key's public half.
  {
    // The inner block closes the stream, so the signature is fully on disk before minisign reads
    // it.
    std::ofstream f(dir / "firma.minisig");
    f << entrada["firma"].get<std::string>();
  }
  EXPECT_EQ(std::system(("minisign -Vq -p " + publica.string() + " -m " + (carpeta / "tindali-pos.deb").string() +
                         " -x " + (dir / "firma.minisig").string())
                            .c_str()),
            0);
  auto servido = descargar(entrada["url"].get<std::string>(),
                           {.agente = "prueba", .permitir_local = true, .ca_extra = {}, .tiempo_total = std::chrono::seconds(10), .maximo = 1 << 20});
  ASSERT_TRUE(servido) << servido.error();
  std::ifstream deb(carpeta / "tindali-pos.deb", std::ios::binary);
  EXPECT_EQ(*servido, std::string(std::istreambuf_iterator<char>(deb), {}));
  // A Debian package of its own name, never the real till's.
  std::string campo;
  // If popen fails, campo stays empty and the comparison below reports it.
  if (FILE* f = popen(("dpkg-deb --field " + (carpeta / "tindali-pos.deb").string() + " Package").c_str(), "r")) {
    char buf[128];
    while (fgets(buf, sizeof buf, f)) campo += buf;
    pclose(f);
  }
  EXPECT_EQ(campo, "tindali-pos-demo\n");

  // No Windows installer in the folder: no Windows entry. With one signed beside the .deb, each system
  // has its own entry and its own file.
  EXPECT_FALSE(m["plataformas"].contains("windows-x86_64")) << m;
  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "instalador de prueba";
  // The temporary stream is destroyed at the end of this statement, which flushes the file before
  // minisign signs it.
  std::ofstream(carpeta / "tindali-pos.msi", std::ios::binary) << msi;
  ASSERT_EQ(std::system(("minisign -S -s " + clave.string() + " -m " + (carpeta / "tindali-pos.msi").string() + " >/dev/null").c_str()), 0);
  // The folder is prepared again while the cloud is running, and the next manifest already carries
  // the Windows entry.
  ASSERT_TRUE(nube.preparar_actualizacion(carpeta));
  m = manifiesto();
  const Json windows = m["plataformas"]["windows-x86_64"];
  ASSERT_TRUE(windows.is_object()) << m;
  EXPECT_EQ(windows["url"], nube.web() + "descargas/pos/tindali-pos.msi");
  EXPECT_NE(windows["firma"], entrada["firma"]);
  EXPECT_EQ(m["plataformas"]["linux-x86_64"], entrada);
  auto msi_servido = descargar(windows["url"].get<std::string>(),
                               {.agente = "prueba", .permitir_local = true, .ca_extra = {}, .tiempo_total = std::chrono::seconds(10), .maximo = 1 << 20});
  ASSERT_TRUE(msi_servido) << msi_servido.error();
  EXPECT_EQ(*msi_servido, msi);

  // Switching the offer off does not remove the manifest: it is still served, with version 0.3.5.
  // Switching it on brings 0.3.6 back without preparing the folder again.
  nube.ofrecer_actualizacion(false);
  m = manifiesto();
  EXPECT_EQ(m["version"], "0.3.5");
  nube.ofrecer_actualizacion(true);
  EXPECT_EQ(manifiesto()["version"], "0.3.6");
}

}  // namespace
}  // namespace tindali
