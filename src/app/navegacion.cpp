#include "app/navegacion.hpp"

#include <algorithm>
#include <array>

#include "app/origen_pagina.hpp"

namespace tindali {
namespace {

bool igual_sin_caja(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y;
         });
}

}  // namespace

bool es_esquema_externo(std::string_view uri) {
  const auto dos_puntos = uri.find(':');
  if (dos_puntos == std::string_view::npos) return false;
  // Nothing a shell could take for a second argument or a command: no blanks or control characters.
  if (std::ranges::any_of(uri, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) return false;
  static constexpr std::array<std::string_view, 4> kEsquemas{"http", "https", "mailto", "tel"};
  const auto esquema = uri.substr(0, dos_puntos);
  return std::ranges::any_of(kEsquemas, [&](std::string_view e) { return igual_sin_caja(esquema, e); });
}

Decision decidir_navegacion(std::string_view uri) {
  return es_documento_propio(uri) ? Decision::Permitir : Decision::Cancelar;
}

Decision decidir_ventana_nueva(std::string_view uri, bool iniciada_por_usuario) {
  // Our own origin is https too, but it is no address the system's browser could open.
  if (!iniciada_por_usuario || es_documento_propio(uri)) return Decision::Cancelar;
  return es_esquema_externo(uri) ? Decision::AbrirFuera : Decision::Cancelar;
}

}  // namespace tindali
