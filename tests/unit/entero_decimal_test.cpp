/*
 * Checks a strict reader of decimal integers that takes a text and an inclusive range and gives
 * the number or nothing. The whole text must be an optional minus sign and ASCII digits, so
 * spaces, a plus sign, exponents and trailing characters are refused. A well-formed number outside
 * the range gives nothing too; it is not clamped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "lib/entero_decimal.hpp"

namespace tindali {
namespace {

TEST(LeerEnteroDecimal, SoloUnEnteroEnteroDentroDelRango) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Caso {
    const char* texto;
    std::int64_t minimo, maximo;
    std::optional<std::int64_t> esperado;
  };
  // Leading zeros do not mean octal: "0080" is 80. The rows around 9223372036854775807 go one past
  // each int64 limit, where an unchecked reader would overflow; the negative side reaches one
  // further, to -9223372036854775808.
  const std::vector<Caso> casos = {
      {"0", 0, 65535, 0},
      {"43919", 0, 65535, 43919},
      {"65535", 0, 65535, 65535},
      {"0080", 0, 65535, 80},
      {"-0", 0, 65535, 0},
      {"-5", -10, 10, -5},
      {"65536", 0, 65535, std::nullopt},
      {"-1", 0, 65535, std::nullopt},
      {"4.3919e4", 0, 65535, std::nullopt},
      {"43919.0", 0, 65535, std::nullopt},
      {"1e3", 0, 65535, std::nullopt},
      {"80abc", 0, 65535, std::nullopt},
      {" 80", 0, 65535, std::nullopt},
      {"80 ", 0, 65535, std::nullopt},
      {"80\n", 0, 65535, std::nullopt},
      {"+80", 0, 65535, std::nullopt},
      {"0x50", 0, 65535, std::nullopt},
      {"", 0, 65535, std::nullopt},
      {"-", 0, 65535, std::nullopt},
      {"--1", -10, 10, std::nullopt},
      {"\xd9\xa3", 0, 65535, std::nullopt},  // an Arabic-Indic three
      {"9223372036854775807", 0, kMax, kMax},
      {"9223372036854775808", 0, kMax, std::nullopt},
      {"-9223372036854775808", kMin, 0, kMin},
      {"-9223372036854775809", kMin, 0, std::nullopt},
      {"99999999999999999999999", 0, kMax, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(leer_entero_decimal(c.texto, c.minimo, c.maximo), c.esperado) << c.texto;
  // The text ends where its view ends, not at a terminator further on.
  EXPECT_EQ(leer_entero_decimal(std::string_view("8080", 2), 0, 65535), 80);
}

}  // namespace
}  // namespace tindali
