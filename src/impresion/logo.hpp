#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/base.hpp"
#include "impresion/tiquete.hpp"

namespace tindali {

inline constexpr int kLogoAnchoMaximo = 320;
inline constexpr int kLogoAltoMaximo = 200;
inline constexpr int kLogoFilasPorBanda = 24;
// Bigger pictures are refused from their header, before a single pixel is decoded.
inline constexpr std::uint64_t kLogoPixelesMaximos = 25'000'000;

// A picture as 8-bit grey (luma) and alpha, row by row.
struct ImagenGris {
  int ancho = 0;
  int alto = 0;
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> alfa;
};

// An RGBA picture shrunk to fit `ancho_max` x `alto_max` keeping its aspect, by area averaging, then
// turned to grey with alpha. Never enlarged.
ImagenGris reducir_a_gris(std::span<const std::uint8_t> rgba, int ancho, int alto, int ancho_max, int alto_max);

// GS v 0 raster bands of at most 24 rows; dark opaque dots print black.
Bytes raster_logo(const ImagenGris& img);

// Image file (PNG, JPEG, WebP, ...) to the stored logo text: lowercase hex of the raster bytes.
// Nothing when the picture cannot be decoded, is too big or is empty.
std::optional<std::string> convertir_logo(std::span<const std::uint8_t> archivo);

// A single GS v 0 block taller than a band is split into bands of 24 rows; anything else is kept.
Bytes rebandear(Bytes raster);

// A sequence of complete GS v 0 raster blocks.
bool es_raster(const Bytes& b);

// The logo to print: nothing when logos are off, none is stored or what is stored is not a raster
// image. The caller holds the lock.
Bytes bytes_logo(Base& base, bool imprimir_logo);

}  // namespace tindali
