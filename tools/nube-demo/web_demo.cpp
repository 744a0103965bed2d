#include "web_demo.hpp"

#include <zlib.h>

#include <cstdint>

namespace tindali::nube {
namespace {

void u32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void trozo(std::string& png, const char* tipo, const std::string& datos) {
  u32(png, static_cast<std::uint32_t>(datos.size()));
  std::string cuerpo = std::string(tipo, 4) + datos;
  png += cuerpo;
  u32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(cuerpo.data()),
                                            static_cast<uInt>(cuerpo.size()))));
}

}  // namespace

std::string png_disco(int ancho, int alto, unsigned fondo, unsigned disco) {
  std::string crudo;
  const double cx = ancho / 2.0, cy = alto / 2.0, r = (ancho < alto ? ancho : alto) * 0.32;
  for (int y = 0; y < alto; ++y) {
    crudo.push_back(0);  // no filter
    for (int x = 0; x < ancho; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const unsigned c = dx * dx + dy * dy <= r * r ? disco : fondo;
      crudo.push_back(static_cast<char>((c >> 16) & 0xFF));
      crudo.push_back(static_cast<char>((c >> 8) & 0xFF));
      crudo.push_back(static_cast<char>(c & 0xFF));
    }
  }
  uLongf largo = compressBound(static_cast<uLong>(crudo.size()));
  std::string comprimido(largo, '\0');
  compress2(reinterpret_cast<Bytef*>(comprimido.data()), &largo, reinterpret_cast<const Bytef*>(crudo.data()),
            static_cast<uLong>(crudo.size()), 9);
  comprimido.resize(largo);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  u32(ihdr, static_cast<std::uint32_t>(ancho));
  u32(ihdr, static_cast<std::uint32_t>(alto));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  trozo(png, "IHDR", ihdr);
  trozo(png, "IDAT", comprimido);
  trozo(png, "IEND", "");
  return png;
}

ImagenesWeb imagenes_demo() {
  ImagenesWeb w;
  w.fotos["pan-tajado.png"] = png_disco(256, 256, 0xFFFFFF, 0xD9A441);
  w.fotos["cafe-500g.png"] = png_disco(256, 256, 0xFFFFFF, 0x6F4E37);
  w.fotos["gaseosa-400ml.png"] = png_disco(256, 256, 0xFFFFFF, 0xC62828);
  w.fotos["leche-1l.png"] = png_disco(256, 256, 0xFFFFFF, 0x90CAF9);
  w.fotos["vino-tinto.png"] = png_disco(256, 256, 0xFFFFFF, 0x6A1B4D);
  w.logos["logo-la-espiga.png"] = png_disco(384, 192, 0xFFFFFF, 0x000000);
  return w;
}

}  // namespace tindali::nube
