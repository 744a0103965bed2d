#include "lib/texto.hpp"

#include <cstdint>

namespace tindali {
namespace {

bool es_blanco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at s[i]; returns its length in bytes (1 for invalid bytes).
std::size_t decodificar(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    c = 0xFFFD;
    return 1;
  }
  c = n == 1 ? b : (b & (0x7F >> n));
  for (std::size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t >> 6) != 2) {
      c = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (t & 0x3F);
  }
  return n;
}

}  // namespace

std::string_view recortar(std::string_view s) {
  std::size_t ini = 0;
  while (ini < s.size()) {
    char32_t c;
    const std::size_t n = decodificar(s, ini, c);
    if (!es_blanco(c)) break;
    ini += n;
  }
  std::size_t fin = s.size();
  while (fin > ini) {
    std::size_t j = fin - 1;  // back up to the first byte of the last code point
    while (j > ini && (static_cast<unsigned char>(s[j]) >> 6) == 2 && fin - j < 4) --j;
    char32_t c;
    if (decodificar(s, j, c) != fin - j || !es_blanco(c)) break;
    fin = j;
  }
  return s.substr(ini, fin - ini);
}

}  // namespace tindali
