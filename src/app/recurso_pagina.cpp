#include "app/recurso_pagina.hpp"

#include "app/origen_pagina.hpp"
#include "pagina/archivos_pagina.hpp"

namespace tindali {

Cabeceras cabeceras_pagina(std::string_view tipo, const std::string& politica) {
  return {{"Content-Type", std::string(tipo)},
          {"Content-Security-Policy", politica},
          {"X-Content-Type-Options", "nosniff"},
          {"Cache-Control", "no-store"}};
}

RespuestaRecurso respuesta_recurso(std::string_view uri, const std::string& politica) {
  const auto ruta = ruta_propia(uri);
  const ArchivoPagina* a = ruta ? buscar_archivo_pagina(*ruta) : nullptr;
  if (!a) return {404, "Not Found", cabeceras_pagina("text/plain", politica), "no encontrado"};
  auto contenido = contenido_de(*a);
  if (!contenido)
    return {500, "Internal Server Error", cabeceras_pagina("text/plain", politica), contenido.error()};
  return {200, "OK", cabeceras_pagina(a->tipo, politica), std::move(*contenido)};
}

std::string cabeceras_en_texto(const Cabeceras& cabeceras) {
  std::string texto;
  for (const auto& [nombre, valor] : cabeceras) {
    if (!texto.empty()) texto += "\r\n";
    texto += nombre + ": " + valor;
  }
  return texto;
}

}  // namespace tindali
