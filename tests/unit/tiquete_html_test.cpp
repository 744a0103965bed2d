#include "render_tiquete.hpp"

#include <gtest/gtest.h>

#include "impresion/tiquete.hpp"
#include "impresion_prueba.hpp"

namespace tindali {
namespace {

using prueba::B;
using namespace std::string_literals;

TEST(TiqueteHtml, DibujaLoQueLaImpresoraHaria) {
  const std::string bytes = "\x1B\x40\x1B\x74\x10\x1B\x61\x01\x1D\x76\x30\x00\x01\x00\x01\x00\x80\n"
                            "\x1B\x45\x01" "Caf\xE9\n\x1B\x45\x00\x1D\x21\x01<b>\x1D\x21\x00\n\x07"
                            "\x1D\x56\x42\x00\x1B\x70\x00\x19\xFA"s;
  const std::string h = tiquete_a_html(B(bytes), 32);
  EXPECT_NE(h.find("<img src=\"data:image/png;base64,"), std::string::npos);
  EXPECT_NE(h.find("text-align:center"), std::string::npos);
  EXPECT_NE(h.find("<b>C</b><b>a</b><b>f</b><b>é</b>"), std::string::npos);  // Latin-1 shown as UTF-8
  EXPECT_NE(h.find("--w:1;--h:2\"><i>&lt;</i>"), std::string::npos);        // double height, escaped
  EXPECT_NE(h.find("byte 07"), std::string::npos);
  EXPECT_NE(h.find("corte parcial"), std::string::npos);
  EXPECT_NE(h.find("pulso del cajón: pin 2, 50 ms / 500 ms"), std::string::npos);
  EXPECT_NE(h.find("width: 384px"), std::string::npos);  // 32 columns: 58 mm paper
}

TEST(TiqueteHtml, PartiendoLineasComoLaImpresora) {
  const std::string h = tiquete_a_html(B(std::string(40, 'x') + "\n"), 32);
  EXPECT_NE(h.find(">" + std::string(32, 'x') + "</div>"), std::string::npos);
  EXPECT_NE(h.find(">" + std::string(8, 'x') + "</div>"), std::string::npos);
}

TEST(TiqueteHtml, DibujaElCodigoQrQueLaImpresoraHaria) {
  DatosTiquete d;
  d.cufe = std::string(96, 'c');  // the tax authority's address: 161 bytes, version 9, 53 modules
  Config c;
  c.ancho_mm = 58;
  const std::string h = tiquete_a_html(maquetar_tiquete(d, c, false), 32);
  // 53 modules of 7 dots, drawn on whole bytes of dots: 376 wide.
  EXPECT_NE(h.find("style=\"width:376px\""), std::string::npos);
  EXPECT_EQ(h.find("class=\"raro\""), std::string::npos);

  // Data no code can hold, and a code of another kind, are pointed out instead of drawn.
  const std::string grande(3000, 'x');
  const std::size_t k = grande.size() + 3;
  std::string malo = "\x1D\x28\x6B"s + static_cast<char>(k & 0xFF) + static_cast<char>(k >> 8) + "\x31\x50\x30" +
                     grande + "\x1D\x28\x6B\x03\x00\x31\x51\x30"s + "\x1D\x28\x6B\x03\x00\x32\x51\x30"s;
  const std::string m = tiquete_a_html(B(malo), 32);
  EXPECT_NE(m.find("código QR que la impresora no puede hacer"), std::string::npos);
  EXPECT_NE(m.find("código 2D de otro tipo (32)"), std::string::npos);
}

}  // namespace
}  // namespace tindali
