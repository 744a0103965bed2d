#include "impresion/logo.hpp"

#include <stb_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "db/config.hpp"

namespace tindali {
namespace {

constexpr std::uint8_t kCabeceraRaster[] = {0x1D, 0x76, 0x30, 0x00};

// For each destination index, the source pixels it covers and the share each contributes.
struct Peso {
  int fuente;
  float peso;
};

std::vector<std::vector<Peso>> pesos_area(int origen, int destino) {
  std::vector<std::vector<Peso>> salida(static_cast<std::size_t>(destino));
  const double paso = static_cast<double>(origen) / destino;
  for (int d = 0; d < destino; ++d) {
    const double ini = d * paso, fin = std::min<double>(origen, (d + 1) * paso);
    for (int s = static_cast<int>(ini); s < origen && s < fin; ++s) {
      const double cubierto = std::min<double>(fin, s + 1) - std::max<double>(ini, s);
      if (cubierto > 0) salida[d].push_back({s, static_cast<float>(cubierto / paso)});
    }
  }
  return salida;
}

void agregar(Bytes& b, std::span<const std::uint8_t> s) { b.insert(b.end(), s.begin(), s.end()); }

void cabecera_banda(Bytes& b, std::size_t bytes_fila, std::size_t filas) {
  agregar(b, kCabeceraRaster);
  b.push_back(static_cast<std::uint8_t>(bytes_fila & 0xFF));
  b.push_back(static_cast<std::uint8_t>(bytes_fila >> 8));
  b.push_back(static_cast<std::uint8_t>(filas & 0xFF));
  b.push_back(static_cast<std::uint8_t>(filas >> 8));
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct LiberarStb {
  void operator()(std::uint8_t* p) const { stbi_image_free(p); }
};
struct LiberarWebp {
  void operator()(std::uint8_t* p) const { WebPFree(p); }
};

bool es_webp(std::span<const std::uint8_t> a) {
  return a.size() >= 12 && std::memcmp(a.data(), "RIFF", 4) == 0 && std::memcmp(a.data() + 8, "WEBP", 4) == 0;
}

bool demasiado_grande(int ancho, int alto) {
  return static_cast<std::uint64_t>(ancho) * static_cast<std::uint64_t>(alto) > kLogoPixelesMaximos;
}

}  // namespace

ImagenGris reducir_a_gris(std::span<const std::uint8_t> rgba, int ancho, int alto, int ancho_max, int alto_max) {
  int nw = ancho, nh = alto;
  if (ancho > ancho_max || alto > alto_max) {
    const double escala = std::min(static_cast<double>(ancho_max) / ancho, static_cast<double>(alto_max) / alto);
    nw = std::max(1, static_cast<int>(std::lround(ancho * escala)));
    nh = std::max(1, static_cast<int>(std::lround(alto * escala)));
  }
  const auto px = static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh);
  ImagenGris g{nw, nh, std::vector<std::uint8_t>(px), std::vector<std::uint8_t>(px)};
  if (px == 0) return g;

  // Channels averaged independently over the covered area: rows first, then columns.
  const auto px_ = pesos_area(ancho, nw);
  const auto py_ = pesos_area(alto, nh);
  std::vector<float> filas(static_cast<std::size_t>(nw) * static_cast<std::size_t>(alto) * 4);
  for (int y = 0; y < alto; ++y) {
    const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(ancho) * 4;
    float* dst = filas.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) * 4;
    for (int x = 0; x < nw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Peso& p : px_[x]) {
        const std::uint8_t* s = src + static_cast<std::size_t>(p.fuente) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += p.peso * s[c];
      }
      std::copy(acc, acc + 4, dst + static_cast<std::size_t>(x) * 4);
    }
  }
  for (int y = 0; y < nh; ++y) {
    for (int x = 0; x < nw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Peso& p : py_[y]) {
        const float* s = filas.data() + (static_cast<std::size_t>(p.fuente) * nw + x) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += p.peso * s[c];
      }
      std::uint32_t v[4];
      for (int c = 0; c < 4; ++c) v[c] = static_cast<std::uint32_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
      const std::size_t i = static_cast<std::size_t>(y) * nw + x;
      // Rec. 709 luma, as for sRGB pictures.
      g.luma[i] = static_cast<std::uint8_t>((2126 * v[0] + 7152 * v[1] + 722 * v[2]) / 10000);
      g.alfa[i] = static_cast<std::uint8_t>(v[3]);
    }
  }
  return g;
}

Bytes raster_logo(const ImagenGris& img) {
  Bytes b;
  if (img.ancho <= 0 || img.alto <= 0) return b;
  const auto w8 = static_cast<std::size_t>((img.ancho + 7) / 8);
  const auto alto = static_cast<std::size_t>(img.alto);
  b.reserve(alto * w8 + (alto / kLogoFilasPorBanda + 1) * 8);
  for (std::size_t y = 0; y < alto; ++y) {
    if (y % kLogoFilasPorBanda == 0) cabecera_banda(b, w8, std::min<std::size_t>(kLogoFilasPorBanda, alto - y));
    const std::size_t ini = b.size();
    b.resize(ini + w8, 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(img.ancho); ++x) {
      const std::size_t i = y * static_cast<std::size_t>(img.ancho) + x;
      // Transparent and light dots stay white.
      if (img.alfa[i] >= 128 && img.luma[i] < 140) b[ini + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return b;
}

std::optional<std::string> convertir_logo(std::span<const std::uint8_t> archivo) {
  if (archivo.empty() || archivo.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int tam = static_cast<int>(archivo.size());
  int ancho = 0, alto = 0;
  ImagenGris gris;
  if (es_webp(archivo)) {
    if (!WebPGetInfo(archivo.data(), archivo.size(), &ancho, &alto) || demasiado_grande(ancho, alto))
      return std::nullopt;
    std::unique_ptr<std::uint8_t, LiberarWebp> px(WebPDecodeRGBA(archivo.data(), archivo.size(), &ancho, &alto));
    if (!px) return std::nullopt;
    gris = reducir_a_gris({px.get(), static_cast<std::size_t>(ancho) * alto * 4}, ancho, alto, kLogoAnchoMaximo,
                          kLogoAltoMaximo);
  } else {
    int canales = 0;
    if (!stbi_info_from_memory(archivo.data(), tam, &ancho, &alto, &canales) || demasiado_grande(ancho, alto))
      return std::nullopt;
    std::unique_ptr<std::uint8_t, LiberarStb> px(
        stbi_load_from_memory(archivo.data(), tam, &ancho, &alto, &canales, 4));
    if (!px) return std::nullopt;
    gris = reducir_a_gris({px.get(), static_cast<std::size_t>(ancho) * alto * 4}, ancho, alto, kLogoAnchoMaximo,
                          kLogoAltoMaximo);
  }
  const Bytes raster = raster_logo(gris);
  if (raster.empty()) return std::nullopt;
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(raster.size() * 2);
  for (std::uint8_t v : raster) {
    hex.push_back(kDigitos[v >> 4]);
    hex.push_back(kDigitos[v & 0x0F]);
  }
  return hex;
}

Bytes rebandear(Bytes b) {
  if (b.size() < 8 || !std::equal(std::begin(kCabeceraRaster), std::end(kCabeceraRaster), b.begin())) return b;
  const std::size_t w = b[4] | (static_cast<std::size_t>(b[5]) << 8);
  const std::size_t h = b[6] | (static_cast<std::size_t>(b[7]) << 8);
  if (w == 0 || h <= static_cast<std::size_t>(kLogoFilasPorBanda) || b.size() != 8 + w * h) return b;
  Bytes salida;
  salida.reserve(b.size() + (h / kLogoFilasPorBanda + 1) * 8);
  for (std::size_t y = 0; y < h; y += kLogoFilasPorBanda) {
    const std::size_t filas = std::min<std::size_t>(kLogoFilasPorBanda, h - y);
    cabecera_banda(salida, w, filas);
    const auto ini = b.begin() + static_cast<std::ptrdiff_t>(8 + y * w);
    salida.insert(salida.end(), ini, ini + static_cast<std::ptrdiff_t>(filas * w));
  }
  return salida;
}

// Complete GS v 0 blocks, one after another, and nothing else.
bool es_raster(const Bytes& b) {
  std::size_t i = 0;
  while (i < b.size()) {
    if (b.size() - i < 8 || !std::equal(std::begin(kCabeceraRaster), std::end(kCabeceraRaster), b.begin() + i))
      return false;
    const std::size_t w = b[i + 4] | (static_cast<std::size_t>(b[i + 5]) << 8);
    const std::size_t h = b[i + 6] | (static_cast<std::size_t>(b[i + 7]) << 8);
    if (b.size() - i - 8 < w * h) return false;
    i += 8 + w * h;
  }
  return true;
}

Bytes bytes_logo(Base& base, bool imprimir_logo) {
  if (!imprimir_logo) return {};
  auto texto = config_leer(base, "logo_escpos");
  if (!texto || !*texto) return {};
  const std::string& t = **texto;
  Bytes b;
  b.reserve(t.size() / 2);
  // A pair that is not hexadecimal is skipped; an odd trailing digit is ignored.
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    const int a = valor_hex(t[i]), c = valor_hex(t[i + 1]);
    if (a >= 0 && c >= 0) b.push_back(static_cast<std::uint8_t>(a * 16 + c));
  }
  // Only raster images go to the printer: damaged text could carry any command (a cut, a drawer
  // pulse) or pages of junk, so anything else prints no logo.
  if (!es_raster(b)) return {};
  return rebandear(std::move(b));
}

}  // namespace tindali
