#include "pagina/politica.hpp"

namespace tindali {
namespace {

// "https://app.example.co/" -> "https://app.example.co"; empty unless HTTPS (photos come over TLS only,
// plain HTTP only from a local development server on the loopback host).
std::string origen_https(const std::string& base) {
  constexpr std::string_view kHttps = "https://";
  if (!base.starts_with(kHttps)) return {};
  const auto fin = base.find('/', kHttps.size());
  return base.substr(0, fin);
}

}  // namespace

std::string politica_contenido(const Ajustes& ajustes, Puerta puerta) {
  std::string img = "'self' data:";
  if (auto o = origen_https(ajustes.web_base); !o.empty()) img += " " + o;
  img += " http://localhost:* http://127.0.0.1:*";
  // The Linux window's bridge is a script message handler (no URL at all); its scheme is the only
  // connect-src it keeps. WebView2's bridge is postMessage, no request at all: nothing to connect to.
  // The loopback server carries commands as requests to its own origin.
  const std::string connect = puerta == Puerta::Ventana          ? std::string(kEsquema) + ":"
                              : puerta == Puerta::VentanaWindows ? "'none'"
                                                                 : "'self'";
  return "default-src 'self'; connect-src " + connect + "; style-src 'self' 'unsafe-inline'; img-src " + img;
}

}  // namespace tindali
