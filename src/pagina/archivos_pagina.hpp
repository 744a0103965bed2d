#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tindali {

// One of the page's files, held inside the program Brotli-compressed (made at build time).
struct ArchivoPagina {
  std::string_view ruta;  // "/index.html", "/assets/tag.png", ...
  std::string_view tipo;  // its Content-Type
  std::span<const std::uint8_t> comprimido;
  std::size_t tamano;  // once decompressed
};

// The eight files, in the generated table.
std::span<const ArchivoPagina> archivos_pagina();

// The file served at `ruta` (exact match); null for any other path.
const ArchivoPagina* buscar_archivo_pagina(std::string_view ruta);

// Decompressed in memory, on every request: no copy is written anywhere.
std::expected<std::string, std::string> contenido_de(const ArchivoPagina& archivo);

}  // namespace tindali
