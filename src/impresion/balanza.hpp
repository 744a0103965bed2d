#pragma once
#include <string_view>

#include "db/base.hpp"
#include "impresion/config_impresion.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {

// A scanned code read as a label-scale EAN-13: {producto, cantidad, plu}, or null when it is not one.
// Fails only when the label is valid but names no product, or an amount label meets a product with no
// price. The caller holds the lock.
Resultado<Json> leer_balanza(Base& base, const Ean& ean, std::string_view codigo);

}  // namespace tindali
