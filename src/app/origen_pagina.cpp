#include "app/origen_pagina.hpp"

#include "pagina/politica.hpp"

namespace tindali {

std::optional<std::string> ruta_propia(std::string_view uri) {
  // WebView2 hands URIs over in canonical form (lower-case scheme and host, default port dropped), so
  // the origin followed by "/" is compared as it stands: "https://tindali.example.otro.co/",
  // "https://tindali.example:8443/" and "https://x@tindali.example/" all differ from it.
  const std::string_view origen = kOrigenVentanaWindows;
  if (!uri.starts_with(origen) || uri.size() == origen.size() || uri[origen.size()] != '/') return std::nullopt;
  std::string_view ruta = uri.substr(origen.size());
  ruta = ruta.substr(0, ruta.find_first_of("?#"));
  return std::string(ruta);
}

}  // namespace tindali
