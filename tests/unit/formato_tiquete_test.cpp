/*
 * Checks the texts printed on a receipt: amounts, quantities, dates and the closing slogan.
 * Numbers use a point for thousands and a comma for decimals. Each function is called on its own
 * with fixed input, and the tests share no state.
 */
#include "impresion/formato_tiquete.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tindali {
namespace {

// The smallest int64 has no positive counterpart, so its digits cannot be obtained by simply
// negating it.
TEST(FormatoTiquete, Pesos) {
  const std::pair<std::int64_t, const char*> casos[] = {
      {0, "$ 0,00"},         {1500, "$ 1.500,00"},        {1234567, "$ 1.234.567,00"},
      {-3000, "$ -3.000,00"}, {999, "$ 999,00"},           {100000, "$ 100.000,00"},
      {std::numeric_limits<std::int64_t>::min(), "$ -9.223.372.036.854.775.808,00"},
  };
  for (const auto& [v, e] : casos) EXPECT_EQ(texto_pesos(v), e) << v;
}

// At most three decimals are kept and trailing zeros go: 2.9996 rounds to 3,000 and prints as 3.
TEST(FormatoTiquete, Cantidad) {
  const std::pair<double, const char*> casos[] = {
      {2, "2"},           {1.5, "1,5"},       {0.125, "0,125"},   {1234.25, "1.234,25"}, {0.3333, "0,333"},
      {2.9996, "3"},      {1500, "1.500"},    {-2.5, "-2,5"},        {-0.5, "-0,5"},
      {std::nan(""), "0"}, {1e30, "9.223.372.036.854.775.807"},
  };
  for (const auto& [v, e] : casos) EXPECT_EQ(texto_cantidad(v), e) << v;
}

// Hour 0 prints as 12 AM, 12 as 12 PM and 14 as 2 PM. A text of another shape comes back
// unchanged.
TEST(FormatoTiquete, Fecha) {
  const std::pair<const char*, const char*> casos[] = {
      {"2024-05-01T14:03:22-05:00", "01/05/2024, 2:03 PM"},
      {"2024-05-01T00:30:00-05:00", "01/05/2024, 12:30 AM"},
      {"2024-12-31T23:59:59-05:00", "31/12/2024, 11:59 PM"},
      {"2024-12-31T12:00:00-05:00", "31/12/2024, 12:00 PM"},
      {"2024-01-02T09:05", "02/01/2024, 9:05 AM"},
      {"", ""},
      {"ayer", "ayer"},
      {"2024/05/01T14:03:22", "2024/05/01T14:03:22"},
      {"2024-05-01-T14:03:22", "2024-05-01-T14:03:22"},
      {"2024-05-01Txx:03:22", "2024-05-01Txx:03:22"},
  };
  for (const auto& [f, e] : casos) EXPECT_EQ(texto_fecha(f), e) << f;
}

TEST(FormatoTiquete, EsloganPorHash) {
  // h("L-1") = (76·31 + 45)·31 + 49 = 74480; 74480 mod 12 = 8. "L-2" gives 9; the empty number entry 0.
  EXPECT_EQ(eslogan("L-1"), "Tu negocio crece, Tindali lo acompaña.");
  EXPECT_EQ(eslogan("L-2"), "Cuentas claras, negocio feliz.");
  EXPECT_EQ(eslogan(""), "Hecho con cariño por Kovatec.");
  // "A": 65 mod 12 = 5.
  EXPECT_EQ(eslogan("A"), "Menos papeleo, más tiempo para lo que amas.");
  // The choice depends on the number alone, so a repeated call gives the same slogan.
  EXPECT_EQ(eslogan("FE-100"), eslogan("FE-100"));
}

}  // namespace
}  // namespace tindali
