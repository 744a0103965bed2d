#pragma once
#include <cmath>

namespace tindali {

// Quantities (packs, kilograms) to `decimales` places, halves away from zero like pesos.
inline double redondear_a(double v, int decimales) {
  const double f = std::pow(10.0, decimales);
  return std::round(v * f) / f;
}

}  // namespace tindali
