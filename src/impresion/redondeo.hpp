#pragma once
#include <cmath>

#include "lib/dinero.hpp"

namespace tindali {

// Half away from zero, as money and quantities are rounded everywhere in the till.
inline double redondear_medio(double v) { return std::round(v); }

// Half away from zero to `decimales` places (quantities: 2 or 3).
inline double redondear_a(double v, int decimales) {
  const double f = std::pow(10.0, decimales);
  return std::round(v * f) / f;
}

}  // namespace tindali
