#include "impresion/codigo_qr.hpp"

#include <qrencode.h>

#include <algorithm>

namespace tindali {

unsigned puntos_de_ancho(unsigned columnas) { return columnas * 12; }

int modulos_qr(std::string_view datos) {
  constexpr std::size_t kMaximoVersion40M = 2331;  // bytes a code of level M can hold at most
  if (datos.empty() || datos.size() > kMaximoVersion40M) return 0;
  // Byte mode is what receipt printers use for GS ( k data: the version libqrencode picks for it is
  // the one the printer picks.
  QRcode* q = QRcode_encodeData(static_cast<int>(datos.size()), reinterpret_cast<const unsigned char*>(datos.data()),
                                0, QR_ECLEVEL_M);
  if (!q) return 0;
  const int lado = q->width;
  QRcode_free(q);
  return lado;
}

int tamano_modulo_qr(int modulos, unsigned puntos) {
  if (modulos <= 0) return 0;
  return std::min(16, static_cast<int>(puntos) / modulos);
}

}  // namespace tindali
