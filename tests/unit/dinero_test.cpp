/*
 * Checks the rounding of doubles to int64 amounts and an addition of amounts that stops at the
 * int64 limits instead of overflowing. Halves round away from zero, values beyond the range clamp
 * to the nearer limit, and NaN becomes 0. Both tests take their limits from the same two
 * constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/dinero.hpp"

namespace tindali {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(Redondear, MitadesLejosDeCeroYLimites) {
  struct Caso {
    double x;
    std::int64_t esperado;
  };
  // In the last row the literal, 2^53 + 1, has no exact double and is already 2^53 before the
  // call.
  const Caso casos[] = {
      {0.5, 1},
      {-0.5, -1},
      {2.5, 3},
      {-2.5, -3},
      {1.4999999, 1},
      {-1.4999999, -1},
      {5500.02, 5500},
      {8250.0, 8250},
      {916.67, 917},
      {0.333 * 1000, 333},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {1e19, kMax},
      {9223372036854775808.0, kMax},  // 2^63: one past the largest
      {-1e19, kMin},
      {-9223372036854775808.0, kMin},  // -2^63 fits exactly
      {9007199254740993.0, 9007199254740992},
  };
  for (const auto& c : casos) EXPECT_EQ(redondear(c.x), c.esperado) << c.x;
}

TEST(SumarPesos, SeDetieneEnLosLimites) {
  EXPECT_EQ(sumar_pesos(2, 3), 5);
  EXPECT_EQ(sumar_pesos(-2, 3), 1);
  EXPECT_EQ(sumar_pesos(kMax, 1), kMax);
  EXPECT_EQ(sumar_pesos(kMax - 1, kMax), kMax);
  EXPECT_EQ(sumar_pesos(kMin, -1), kMin);
  // Limits of opposite sign do not overflow, so this sum is exact: kMax + kMin = -1.
  EXPECT_EQ(sumar_pesos(kMax, kMin), -1);
}

}  // namespace
}  // namespace tindali
