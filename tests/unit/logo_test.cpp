/*
 * Draws small RGBA images in memory, encodes them as PNG, WebP or JPEG and checks the hex text
 * that convertir_logo makes of them. desde_hex turns that text back into bytes, which are compared
 * whole or walked header by header with bandas. The last two tests start from the other end: they
 * store hex text in an in-memory database under logo_escpos and check which printer bytes
 * bytes_logo gives back.
 */
#include "impresion/logo.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include "db/config.hpp"
#include "impresion_prueba.hpp"

namespace tindali {
namespace {

using prueba::base_en_memoria;

// Pixels lie row after row, four bytes each with no padding, so PNG and WebP encoding can pass
// ancho * 4 as the row stride.
struct Rgba {
  int ancho, alto;
  std::vector<std::uint8_t> px;
  Rgba(int w, int h, std::array<std::uint8_t, 4> color) : ancho(w), alto(h) {
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), color.begin(), color.end());
  }
  // Overwrites one pixel without checking bounds, so x and y must lie inside the image. In a
  // 10-wide image, pixel (3, 0) starts at byte (0 * 10 + 3) * 4 = 12.
  void poner(int x, int y, std::array<std::uint8_t, 4> c) {
    std::copy(c.begin(), c.end(), px.begin() + (static_cast<std::ptrdiff_t>(y) * ancho + x) * 4);
  }
};

std::vector<std::uint8_t> png(const Rgba& img) {
  std::vector<std::uint8_t> salida;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int n) {
        auto* s = static_cast<std::vector<std::uint8_t>*>(ctx);
        // Appends instead of assigning, because the writer may deliver the file in several pieces.
        s->insert(s->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
      },
      &salida, img.ancho, img.alto, 4, img.px.data(), img.ancho * 4);
  return salida;
}

std::vector<std::uint8_t> webp(const Rgba& img) {
  std::uint8_t* out = nullptr;
  const std::size_t n = WebPEncodeLosslessRGBA(img.px.data(), img.ancho, img.alto, img.ancho * 4, &out);
  // The encoder allocates its own buffer, so the bytes are copied out before WebPFree releases it.
  // A failed encode returns size 0 and gives an empty vector.
  std::vector<std::uint8_t> salida(out, out + n);
  WebPFree(out);
  return salida;
}

// JPEG has no alpha channel and the writer ignores the fourth byte, so this suits opaque images
// only. Quality 95 is still lossy, and exact grey levels are therefore tested through PNG.
std::vector<std::uint8_t> jpeg(const Rgba& img) {
  std::vector<std::uint8_t> salida;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int n) {
        auto* s = static_cast<std::vector<std::uint8_t>*>(ctx);
        s->insert(s->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
      },
      &salida, img.ancho, img.alto, 4, img.px.data(), 95);
  return salida;
}

Bytes desde_hex(const std::string& h) {
  Bytes b;
  // Reads two digits at a time; the i + 1 bound drops an odd last digit and keeps an empty string
  // from being read. A pair that does not start with a hex digit makes std::stoi throw, which
  // fails the test.
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

// Band headers found walking the raster: (bytes per row, rows).
std::vector<std::pair<int, int>> bandas(const Bytes& r) {
  std::vector<std::pair<int, int>> salida;
  std::size_t i = 0;
  // A header takes 8 bytes, so the walk stops when fewer remain.
  while (i + 8 <= r.size()) {
    EXPECT_EQ((Bytes(r.begin() + static_cast<std::ptrdiff_t>(i), r.begin() + static_cast<std::ptrdiff_t>(i) + 4)),
              (Bytes{0x1D, 0x76, 0x30, 0x00}));
    // Both sizes are stored low byte first: 0x28 0x00 is 40 bytes a row, and 0x18 0x00 is 24 rows.
    const int w = r[i + 4] | r[i + 5] << 8, h = r[i + 6] | r[i + 7] << 8;
    salida.emplace_back(w, h);
    i += 8 + static_cast<std::size_t>(w * h);
  }
  // Catches both kinds of mismatch: a last band that announces more data than there is pushes i
  // past the end, and stray bytes after it leave i short.
  EXPECT_EQ(i, r.size());
  return salida;
}

// Halving 640 x 160 gives 320 x 80 dots. A row is 320 / 8 = 40 bytes, and 80 rows split into three
// bands of 24 and a last one of 8.
TEST(Logo, Grande640x160QuedaEn320x80CuatroBandas) {
  Rgba img(640, 160, {0, 0, 0, 255});
  for (const auto& archivo : {png(img), webp(img), jpeg(img)}) {
    auto hex = convertir_logo(archivo);
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos);
    const Bytes r = desde_hex(*hex);
    EXPECT_EQ(bandas(r), (std::vector<std::pair<int, int>>{{40, 24}, {40, 24}, {40, 24}, {40, 8}}));
    EXPECT_EQ(r.size(), 4 * 8 + 40u * 80);
    EXPECT_EQ(r[8], 0xFF);  // black prints
  }
}

TEST(Logo, TransparenteEsTodoBlanco) {
  // The hidden colour is black, so the blank result shows that alpha decides before colour does.
  Rgba img(50, 30, {0, 0, 0, 0});
  const Bytes r = desde_hex(convertir_logo(png(img)).value());
  // 50 dots: 7 bytes a row; bands of 24 and 6 rows; every data byte 00.
  const Bytes esperado = [] {
    Bytes e{0x1D, 0x76, 0x30, 0x00, 7, 0, 24, 0};
    e.insert(e.end(), 7 * 24, 0);
    e.insert(e.end(), {0x1D, 0x76, 0x30, 0x00, 7, 0, 6, 0});
    e.insert(e.end(), 7 * 6, 0);
    return e;
  }();
  EXPECT_EQ(r, esperado);
}

// Pins both limits from each side: grey 139 prints and 140 does not, alpha 128 prints and 127 does
// not. The leftmost dot is the highest bit, so 1001 0111 is 0x97 and the last two dots give 0xC0.
TEST(Logo, UmbralesDeGrisYAlfa) {
  // One row of 10 dots: grey 139 opaque, grey 140 opaque, black alpha 127, black alpha 128, white, then black
  // for the rest. Bits beyond the width are 0.
  Rgba img(10, 1, {0, 0, 0, 255});
  img.poner(0, 0, {139, 139, 139, 255});
  img.poner(1, 0, {140, 140, 140, 255});
  img.poner(2, 0, {0, 0, 0, 127});
  img.poner(3, 0, {0, 0, 0, 128});
  img.poner(4, 0, {255, 255, 255, 255});
  const Bytes r = desde_hex(convertir_logo(png(img)).value());
  // 1 0 0 1 0 1 1 1 | 1 1 (0 0 0 0 0 0)
  EXPECT_EQ(r, (Bytes{0x1D, 0x76, 0x30, 0x00, 2, 0, 1, 0, 0x97, 0xC0}));
}

TEST(Logo, PequenoNoSeAgrandaYReduccionPromedia) {
  Rgba chico(8, 2, {0, 0, 0, 255});
  EXPECT_EQ(desde_hex(convertir_logo(png(chico)).value()), (Bytes{0x1D, 0x76, 0x30, 0x00, 1, 0, 2, 0, 0xFF, 0xFF}));

  // 640 x 2 shrinks to 320 x 1: each dot averages a 2 x 2 block of black, white, grey 200 and white.
  Rgba rayas(640, 2, {0, 0, 0, 255});
  for (int x = 1; x < 640; x += 2) rayas.poner(x, 0, {255, 255, 255, 255}), rayas.poner(x, 1, {255, 255, 255, 255});
  // Runs after the loop above and touches only even columns of the second row, which leaves black
  // over grey beside white over white in every block.
  for (int x = 0; x < 640; x += 2) rayas.poner(x, 1, {200, 200, 200, 255});
  const ImagenGris g = reducir_a_gris(rayas.px, 640, 2, 320, 200);
  ASSERT_EQ(g.ancho, 320);
  ASSERT_EQ(g.alto, 1);
  EXPECT_EQ(g.luma[0], 178);  // (0 + 255 + 200 + 255) / 4 = 177.5, rounded
  EXPECT_EQ(g.alfa[0], 255);
}

TEST(Logo, SinLogoCuandoNoSirve) {
  EXPECT_FALSE(convertir_logo({}));
  const std::uint8_t basura[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_FALSE(convertir_logo(basura));
  // A header announcing 6000 x 5000 (30 megapixels) is refused before any decoding.
  std::vector<std::uint8_t> cabecera = png(Rgba(1, 1, {0, 0, 0, 255}));
  // A PNG keeps its width at offsets 16 to 19 and its height at 20 to 23, highest byte first:
  // 0x1770 is 6000 and 0x1388 is 5000.
  cabecera[16] = 0, cabecera[17] = 0, cabecera[18] = 0x17, cabecera[19] = 0x70;  // width 6000
  cabecera[20] = 0, cabecera[21] = 0, cabecera[22] = 0x13, cabecera[23] = 0x88;  // height 5000
  EXPECT_FALSE(convertir_logo(cabecera));
}

TEST(Logo, BloqueUnicoDe100FilasSeImprimeEnBandas) {
  Base b = base_en_memoria();
  std::string hex = "1d7630000200" "6400";  // 2 bytes a row, 100 rows
  // Upper and lower case digits are mixed on purpose, as both must be read. The 200 bytes fill 100
  // rows of F0 0F.
  for (int i = 0; i < 200; ++i) hex += i % 2 ? "0f" : "F0";
  ASSERT_TRUE(config_guardar(b, "logo_escpos", hex));
  const Bytes r = bytes_logo(b, true);
  // The stored single block is cut again on output: 100 = 4 * 24 + 4, so five headers come back
  // where one was stored.
  EXPECT_EQ(bandas(r), (std::vector<std::pair<int, int>>{{2, 24}, {2, 24}, {2, 24}, {2, 24}, {2, 4}}));
  EXPECT_EQ(r.size(), 5 * 8 + 200u);
  EXPECT_EQ(r[8], 0xF0);
  EXPECT_EQ(r[9], 0x0F);
  // With false as second argument nothing is returned, even though a valid logo is stored.
  EXPECT_TRUE(bytes_logo(b, false).empty());
}

TEST(Logo, SoloImagenesRasterLleganALaImpresora) {
  Base b = base_en_memoria();
  EXPECT_TRUE(bytes_logo(b, true).empty());  // none stored
  const std::pair<const char*, Bytes> casos[] = {
      // Two complete blocks: kept as they are.
      {"1d7630000100010080" "1d76300001000100ff", {0x1D, 0x76, 0x30, 0x00, 1, 0, 1, 0, 0x80, 0x1D, 0x76, 0x30, 0x00, 1, 0, 1, 0, 0xFF}},
      // A pair that is not hex is skipped, an odd last digit ignored.
      {"1d76300001000200zz8080f", {0x1D, 0x76, 0x30, 0x00, 1, 0, 2, 0, 0x80, 0x80}},
      // Not a raster image: a drawer pulse, a block shorter than it says, junk after a block.
      {"1b700019fa", {}},
      {"1d76300001001e00ff", {}},
      {"1d76300001000100ff0a", {}},
      {"0azzFF1", {}},
  };
  for (const auto& [texto, esperado] : casos) {
    // Each case overwrites the same key in the same database, so a result left over from the
    // previous case would show as a mismatch.
    ASSERT_TRUE(config_guardar(b, "logo_escpos", std::string_view(texto)));
    EXPECT_EQ(bytes_logo(b, true), esperado) << texto;
  }
}

}  // namespace
}  // namespace tindali
