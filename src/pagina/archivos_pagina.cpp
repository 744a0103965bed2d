#include "pagina/archivos_pagina.hpp"

#include <brotli/decode.h>

namespace tindali {

const ArchivoPagina* buscar_archivo_pagina(std::string_view ruta) {
  for (const auto& a : archivos_pagina())
    if (a.ruta == ruta) return &a;
  return nullptr;
}

std::expected<std::string, std::string> contenido_de(const ArchivoPagina& archivo) {
  std::string salida(archivo.tamano, '\0');
  std::size_t tam = salida.size();
  const auto r = BrotliDecoderDecompress(archivo.comprimido.size(), archivo.comprimido.data(), &tam,
                                         reinterpret_cast<std::uint8_t*>(salida.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || tam != archivo.tamano)
    return std::unexpected("no se pudo descomprimir " + std::string(archivo.ruta));
  return salida;
}

}  // namespace tindali
