#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tindali {

using Cabeceras = std::vector<std::pair<std::string, std::string>>;

// The headers every page file is served with, on both windows: its type, the content policy, no
// sniffing (a style sheet or script is used only when its type says so), no caching.
Cabeceras cabeceras_pagina(std::string_view tipo, const std::string& politica);

// The answer to one request the Windows window makes of our own origin.
struct RespuestaRecurso {
  int estado;
  std::string razon;
  Cabeceras cabeceras;
  std::string cuerpo;
};

// An embedded file, decompressed now; 404 for any other path or origin, 500 if it cannot be
// decompressed. Every answer carries the policy.
RespuestaRecurso respuesta_recurso(std::string_view uri, const std::string& politica);

// The headers as WebView2 takes them: "Name: value" lines joined by CRLF.
std::string cabeceras_en_texto(const Cabeceras& cabeceras);

}  // namespace tindali
