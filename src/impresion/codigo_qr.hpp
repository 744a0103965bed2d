#pragma once
#include <string_view>

namespace tindali {

// The printer's dots across the paper: 8 a millimetre over the printable width of 58 mm (384) and
// 80 mm (576) rolls, the width of 32 and 48 columns of 12-dot characters.
unsigned puntos_de_ancho(unsigned columnas);

// Modules per side of the QR code a printer makes for `datos` (model 2, error correction M, byte
// mode, the smallest version that holds them); 0 when no version can.
int modulos_qr(std::string_view datos);

// The largest module size (1 to 16 dots, what GS ( k accepts) at which a code of `modulos` fits in
// `puntos`; 0 when none does.
int tamano_modulo_qr(int modulos, unsigned puntos);

}  // namespace tindali
