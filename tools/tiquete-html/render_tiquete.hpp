#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace tindali {

// An HTML picture of what an ESC/POS thermal printer would print from these bytes: text with its
// alignment, bold and sizes, raster images, the cut and the drawer pulse as markers, and any byte the
// renderer does not know shown in hex. `columnas`: 32 for 58 mm paper, 48 for 80 mm.
std::string tiquete_a_html(std::span<const std::uint8_t> bytes, int columnas, const std::string& titulo = "Tiquete");

}  // namespace tindali
