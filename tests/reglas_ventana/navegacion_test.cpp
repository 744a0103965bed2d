// Where the Windows window may go, what it hands to the system, and what it serves itself.
#include <gtest/gtest.h>

#include "app/guion_puente_webview2.hpp"
#include "app/navegacion.hpp"
#include "app/origen_pagina.hpp"
#include "app/recurso_pagina.hpp"
#include "pagina/archivos_pagina.hpp"
#include "pagina/politica.hpp"

namespace tindali {
namespace {

// The origin must match whole and be followed by a slash. That is why "tindali.examplex", a port
// or a user part give no path, and neither does the bare origin. The query and the fragment are
// cut off: "/assets/tag.png?v=2#x" gives "/assets/tag.png".
TEST(OrigenPagina, SoloNuestroOrigenDaRuta) {
  struct Caso {
    const char* uri;
    // nullopt means that the address is not ours; "/" is ours, even though no file is served
    // there.
    std::optional<std::string> ruta;
  } casos[] = {
      {"https://tindali.example/index.html", "/index.html"},
      {"https://tindali.example/assets/tag.png?v=2#x", "/assets/tag.png"},
      {"https://tindali.example/", "/"},
      {"https://tindali.example", std::nullopt},
      {"https://tindali.example.evil.co/index.html", std::nullopt},
      {"https://tindali.examplex/index.html", std::nullopt},
      {"https://tindali.example:444/index.html", std::nullopt},
      {"https://x@tindali.example/index.html", std::nullopt},
      {"http://tindali.example/index.html", std::nullopt},
      {"tindali://localhost/index.html", std::nullopt},
      {"https://evil.co/https://tindali.example/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(ruta_propia(c.uri), c.ruta);
  }
}

// The window itself stays on its own origin: even an ordinary https link is cancelled in place and
// can only open outside, through the system. No row ever opens a second window of the program.
TEST(Navegacion, NadaSaleDeLaPaginaYSoloLosEnlacesElegidosVanAlSistema) {
  struct Caso {
    const char* uri;
    // What happens when the window itself is asked to go to the address.
    Decision navegar;
    Decision ventana_pedida;    // a link the cashier chose (target, Ctrl- or Shift-click)
    Decision ventana_de_guion;  // window.open with no click behind it
  } casos[] = {
      {"https://tindali.example/index.html", Decision::Permitir, Decision::Cancelar, Decision::Cancelar},
      {"https://kovatec.co/ayuda", Decision::Cancelar, Decision::AbrirFuera, Decision::Cancelar},
      {"http://kovatec.co/", Decision::Cancelar, Decision::AbrirFuera, Decision::Cancelar},
      {"HTTPS://kovatec.co/", Decision::Cancelar, Decision::AbrirFuera, Decision::Cancelar},
      {"mailto:soporte@kovatec.co", Decision::Cancelar, Decision::AbrirFuera, Decision::Cancelar},
      {"tel:+576011234567", Decision::Cancelar, Decision::AbrirFuera, Decision::Cancelar},
      {"file:///C:/Windows/System32/cmd.exe", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"ms-settings:privacy", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"javascript:alert(1)", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"data:text/html,hola", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"about:blank", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"httpx://kovatec.co/", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"https://kovatec.co/a b", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
      {"kovatec.co", Decision::Cancelar, Decision::Cancelar, Decision::Cancelar},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(decidir_navegacion(c.uri), c.navegar);
    // The flag tells whether a click was behind the request. For the same https address, true
    // gives AbrirFuera and false gives Cancelar, so a script cannot open the browser by itself.
    EXPECT_EQ(decidir_ventana_nueva(c.uri, true), c.ventana_pedida);
    EXPECT_EQ(decidir_ventana_nueva(c.uri, false), c.ventana_de_guion);
  }
}

// Returns the first header with exactly this name, upper and lower case included.
std::string cabecera(const Cabeceras& cs, std::string_view nombre) {
  for (const auto& [n, v] : cs)
    if (n == nombre) return v;
  // A visible marker keeps a missing header apart from an empty one when a comparison fails.
  return "(ausente)";
}

TEST(RecursoPagina, ArchivosPropiosConSusCabecerasYNadaMas) {
  Ajustes ajustes;
  ajustes.web_base = "https://app.kovatec.co/";
  const std::string politica = politica_contenido(ajustes, Puerta::VentanaWindows);
  // Compared whole, so a change to any directive shows up here. `connect-src 'none'` denies the
  // page its own network requests, such as fetch.
  EXPECT_EQ(politica,
            "default-src 'self'; connect-src 'none'; style-src 'self' 'unsafe-inline'; img-src 'self' data: "
            "https://app.kovatec.co http://localhost:* http://127.0.0.1:*");

  // Goes through the page's own file table, so a file added there is covered without touching this
  // test.
  for (const auto& archivo : archivos_pagina()) {
    SCOPED_TRACE(std::string(archivo.ruta));
    // The query must not affect which file is found.
    const auto r = respuesta_recurso(std::string(kOrigenVentanaWindows) + std::string(archivo.ruta) + "?v=1", politica);
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.razon, "OK");
    EXPECT_EQ(r.cuerpo, contenido_de(archivo).value());
    EXPECT_EQ(cabecera(r.cabeceras, "Content-Type"), archivo.tipo);
    EXPECT_EQ(cabecera(r.cabeceras, "Content-Security-Policy"), politica);
    EXPECT_EQ(cabecera(r.cabeceras, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(cabecera(r.cabeceras, "Cache-Control"), "no-store");
  }
  const auto index = respuesta_recurso("https://tindali.example/index.html", politica);
  // The loop compares each body with the table's own content; this looks for text known
  // beforehand, so a wrong index page would be noticed.
  EXPECT_NE(index.cuerpo.find("<title>Tindali POS</title>"), std::string::npos);

  // Only exact paths are served: "/" does not stand for the index, a folder has no listing, and
  // ".." is not resolved to a file. Addresses of other origins get the same 404.
  for (const char* uri : {"https://tindali.example/", "https://tindali.example/secreto.txt",
                          "https://tindali.example/assets/", "https://tindali.example/../index.html",
                          "https://otro.example/index.html", "https://tindali.example.evil.co/index.html"}) {
    SCOPED_TRACE(uri);
    const auto r = respuesta_recurso(uri, politica);
    EXPECT_EQ(r.estado, 404);
    EXPECT_EQ(r.razon, "Not Found");
    // The error page is a document too, so it carries the same policy.
    EXPECT_EQ(cabecera(r.cabeceras, "Content-Security-Policy"), politica);
    EXPECT_EQ(r.cuerpo, "no encontrado");
  }
  // Lines are joined by CRLF, with none after the last header.
  EXPECT_EQ(cabeceras_en_texto({{"A", "1"}, {"B", "x; y"}}), "A: 1\r\nB: x; y");
}

TEST(GuionPuente, EsDeNuestroOrigen) {
  // The script checks the document's origin itself: it must name the one the host serves.
  EXPECT_NE(guion_puente_webview2().find(std::string("'") + kOrigenVentanaWindows + "'"), std::string_view::npos);
  // Looks only for the text of the check that the WebView2 object exists; the script is not run
  // here.
  EXPECT_NE(guion_puente_webview2().find("window.chrome && window.chrome.webview"), std::string_view::npos);
}

}  // namespace
}  // namespace tindali
