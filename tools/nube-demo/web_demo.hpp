#pragma once
#include <map>
#include <string>

namespace tindali::nube {

// The web application's pictures: product photos and branch logos, by file name.
struct ImagenesWeb {
  std::map<std::string, std::string> fotos;  // a/modulo-producto/productos/dom/img/<name>
  std::map<std::string, std::string> logos;  // a/modulo-empresa/sucursales/dom/img/<name>
};

// A few seeded pictures, drawn at start (plain PNGs, the same bytes every run).
ImagenesWeb imagenes_demo();

// A PNG of `ancho` x `alto` pixels: a background with a disc in the middle.
std::string png_disco(int ancho, int alto, unsigned fondo, unsigned disco);

}  // namespace tindali::nube
