#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_seguro.hpp"

namespace tindali {

// What the till keeps of the cloud's answer to an accepted sale.
struct DocumentoNube {
  std::optional<std::int64_t> id_nube;
  std::optional<std::string> numero, cufe, qr_url, resolucion;
};

// Reads the answer of "ventas/create-v2": the cloud's id, and for an electronic document its number
// (with the resolution's prefix), CUFE, QR address and numbering resolution. Any shape is accepted;
// what is not found stays empty.
DocumentoNube leer_respuesta_venta(const Json& respuesta);

}  // namespace tindali
