#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tindali {

// Money is whole pesos in 64 bits. Every rounding to pesos goes through here so that a line, a
// package and a corkage fee are rounded the same way everywhere, and the same way as the page
// (page/src/numeros.js, redondearPesos): 15 significant digits, then halves away from zero; a value
// that is not a number gives 0, one beyond the 64-bit range gives the nearest 64-bit limit.
// Drops the fraction; NaN gives 0 and values beyond the 64-bit range saturate.
inline std::int64_t truncar(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// The decimal that a binary result stands for: x to 15 significant digits, the nearest such decimal
// and, exactly halfway, the one farther from zero (what the page's toPrecision(15) gives). 0.283 × 1500
// is 424.49999999999994 in binary but 424.5 in the shop. From 1e15 on every digit is a whole peso that
// counts, so x is left as it is.
inline double quince_cifras(double x) {
  if (!std::isfinite(x) || x == 0 || std::fabs(x) >= 1e15) return x;
  // x = M × 2^E with M odd. When E < 0 its exact decimal is M × 5^-E shifted -E places: a tie at the
  // 15th digit is exactly a decimal of 16 significant digits (its last is then a 5).
  int e = 0;
  auto m = static_cast<std::uint64_t>(std::ldexp(std::fabs(std::frexp(x, &e)), 53));
  int exp2 = e - 53;
  while ((m & 1) == 0) {
    m >>= 1;
    ++exp2;
  }
  if (exp2 < 0) {
    std::uint64_t p = m;
    bool cabe = true;
    for (int k = 0; k < -exp2 && cabe; ++k) {
      if (p > std::numeric_limits<std::uint64_t>::max() / 5) cabe = false;
      else p *= 5;
    }
    if (cabe && p >= 1'000'000'000'000'000ULL && p < 10'000'000'000'000'000ULL) {
      // p × 10^exp2 with 16 digits: drop the final 5 and go one up in magnitude.
      char t[48];
      auto fin = std::to_chars(t, t + sizeof t - 1, p / 10 + 1).ptr;  // one byte kept for the 'e'
      *fin++ = 'e';
      fin = std::to_chars(fin, t + sizeof t, exp2 + 1).ptr;
      double v = 0;
      std::from_chars(t, fin, v);
      return x < 0 ? -v : v;
    }
  }
  // Not a tie: the correctly rounded 15 digits, read back (locale-free both ways).
  char t[48];
  const auto fin = std::to_chars(t, t + sizeof t, x, std::chars_format::scientific, 14).ptr;
  double v = x;
  std::from_chars(t, fin, v);
  return v;
}

// To whole pesos: the 15-digit decimal first, then halves away from zero.
inline std::int64_t redondear(double x) { return truncar(std::round(quince_cifras(x))); }

// Sums of pesos stop at the 64-bit limits instead of wrapping: a wrapped total would be a wrong
// sale stored as a right one.
inline std::int64_t sumar_pesos(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace tindali
