#pragma once
#include <cstdint>

#include "lib/dinero.hpp"

namespace tindali {

// What a sale line costs, computed exactly as the page computes it (page/src/venta-logica.js:
// totalLinea, totalLista, descorcheLinea) and with the same rounding, so the cart, the stored sale,
// the receipt and the cloud agree to the peso.

// A loose line: unit price × quantity.
inline std::int64_t total_suelta(std::int64_t precio, double cantidad) {
  return redondear(static_cast<double>(precio) * cantidad);
}

// A package-list line of `cantidad` units at unit price `u`, `c` units a package: the package's price
// is what the shop charges, so it is rounded first and then spread over the units sold.
inline std::int64_t total_lista(double cantidad, double c, double u) {
  return c > 1 ? redondear(cantidad / c * static_cast<double>(redondear(c * u))) : redondear(cantidad * u);
}

// Corkage of a line: bottles × the fee per bottle.
inline std::int64_t total_descorche(double botellas, std::int64_t tarifa) {
  return redondear(botellas * static_cast<double>(tarifa));
}

}  // namespace tindali
