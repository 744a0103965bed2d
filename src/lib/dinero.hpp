#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace tindali {

// Money is whole pesos in 64 bits. Every rounding to pesos goes through here so that a line, a
// package and a corkage fee are rounded the same way everywhere: halves away from zero, a value
// that is not a number gives 0, one beyond the 64-bit range gives the nearest 64-bit limit.
// Drops the fraction; NaN gives 0 and values beyond the 64-bit range saturate.
inline std::int64_t truncar(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

inline std::int64_t redondear(double x) { return truncar(std::round(x)); }

// Sums of pesos stop at the 64-bit limits instead of wrapping: a wrapped total would be a wrong
// sale stored as a right one.
inline std::int64_t sumar_pesos(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace tindali
