// Reading rules for members of the cloud's records.
#include "sesion/conversion_lectura.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tindali {
namespace {

using namespace lectura;
// These limits are the last integers entero accepts, and the values truncado and redondeado stop
// at.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kInf = std::numeric_limits<double>::infinity();
// NaN serves only as input, since it never compares equal to itself and could not be an expected
// value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ConversionLectura, MiembroDeUnRegistroQueNoEsObjetoNoExiste) {
  const Json obj = Json::parse(R"({"a":5,"n":null})");
  EXPECT_EQ(miembro(obj, "a"), Json(5));
  EXPECT_TRUE(miembro(obj, "b").is_null());
  // The array holds 5 and the string equals the member name, so a lookup that searched elements or
  // text instead of object members would be noticed.
  for (const char* r : {"[5]", "5", "\"a\"", "null"}) {
    SCOPED_TRACE(r);
    EXPECT_TRUE(miembro(Json::parse(r), "a").is_null());
  }
}

// The JSON type decides, not the value: 12.0 and 1e3 are parsed as floating point and rejected
// although they are whole. 9223372036854775808 is one past the maximum and parses as unsigned, so
// a plain cast would wrap it to a negative number.
TEST(ConversionLectura, Entero) {
  const struct {
    const char* json;
    std::optional<std::int64_t> esperado;
  } casos[] = {
      {"5", 5},
      {"-3", -3},
      {"0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"12.0", std::nullopt},
      {"12.7", std::nullopt},
      {"1e3", std::nullopt},
      {"\"12\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(entero(Json::parse(c.json)), c.esperado);
  }
}

// Text must be a decimal number from its first to its last character, so " 12", "12abc" and "1,5"
// give nullopt. Being out of range is not an error: "1e999" gives infinity and "1e-999" gives 0.
// Range depends on mantissa and exponent together, so the long text ending in e300 overflows
// although 1e300 alone would fit.
TEST(ConversionLectura, NumericoAceptaNumerosYTextosDecimalesCompletos) {
  const struct {
    const char* json;
    std::optional<double> esperado;
  } casos[] = {
      {"12", 12},
      {"-12.5", -12.5},
      {"1e3", 1000},
      {"9223372036854775808", 9223372036854775808.0},
      {R"("1200.5")", 1200.5},
      {R"("-1.5e2")", -150},
      {R"("+7")", 7},
      {R"("7E+1")", 70},
      {R"("1e3")", 1000},
      {R"(".5")", 0.5},
      {R"("5.")", 5},
      {R"("007")", 7},
      {R"("9223372036854775808")", 9223372036854775808.0},
      {R"("1e999")", kInf},
      {R"("-1e999")", -kInf},
      {R"("1e-999")", 0},
      {R"("0.000000000000000000000000000000000000000000000000000000000000001e-300")", 0},
      {R"("1000000000000000000000000000000000000000000000000000000000000000e300")", kInf},
      {R"(" 12")", std::nullopt},
      {R"("12 ")", std::nullopt},
      {R"("12\n")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("NaN")", std::nullopt},
      {R"("nan")", std::nullopt},
      {R"("inf")", std::nullopt},
      {R"("-Infinity")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {R"("1,5")", std::nullopt},
      {R"("1.2.3")", std::nullopt},
      {R"("1e")", std::nullopt},
      {R"("e5")", std::nullopt},
      {R"(".")", std::nullopt},
      {R"("-")", std::nullopt},
      {R"("++1")", std::nullopt},
      {R"("12abc")", std::nullopt},
      {R"("１２")", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"v":1})", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(numerico(Json::parse(c.json)), c.esperado);
  }
}

// Unlike numerico, numero refuses numeric text, so "12" gives nullopt. NaN is refused even when it
// is held as a JSON number.
TEST(ConversionLectura, NumeroSoloAceptaNumerosJson) {
  EXPECT_EQ(numero(Json::parse("12.5")), 12.5);
  EXPECT_EQ(numero(Json::parse("-4")), -4);
  EXPECT_EQ(numero(Json::parse(R"("12")")), std::nullopt);
  EXPECT_EQ(numero(Json::parse("null")), std::nullopt);
  EXPECT_EQ(numero(Json(kNaN)), std::nullopt);
}

TEST(ConversionLectura, LosFinitosDescartanInfinitos) {
  // Json("1e999") holds a string. numerico reads it as infinity, and the finite variant then turns
  // that into nullopt.
  EXPECT_EQ(numerico_finito(Json("1e999")), std::nullopt);
  EXPECT_EQ(numerico_finito(Json("-1e999")), std::nullopt);
  EXPECT_EQ(numerico_finito(Json("2.5")), 2.5);
  EXPECT_EQ(numero_finito(Json(kInf)), std::nullopt);
  EXPECT_EQ(numero_finito(Json(3.0)), 3.0);
}

TEST(ConversionLectura, Textos) {
  const struct {
    const char* json;
    std::optional<std::string> texto, recortado, no_vacio;
  } casos[] = {
      {R"("  a b  ")", "  a b  ", "a b", "a b"},
      {R"("\u00a0\u3000x\u2003\t\n")", "\u00a0\u3000x\u2003\t\n", "x", "x"},
      {R"("   ")", "   ", "", std::nullopt},
      {R"("")", "", "", std::nullopt},
      {"5", std::nullopt, std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt, std::nullopt},
      {R"(["a"])", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    const Json v = Json::parse(c.json);
    EXPECT_EQ(texto(v), c.texto);
    EXPECT_EQ(texto_recortado(v), c.recortado);
    EXPECT_EQ(texto_no_vacio(v), c.no_vacio);
  }
}

// Values outside the int64 range stop at its limits and NaN becomes 0, because casting such
// doubles directly is undefined behaviour. 9223372036854775808.0 is the delicate case: kMax
// converted to double rounds up to that same number, so a test for "greater than kMax" would let
// it through.
TEST(ConversionLectura, TruncadoYRedondeado) {
  const struct {
    double v;
    std::int64_t truncado, redondeado;
  } casos[] = {
      {7.9, 7, 8},
      {-7.9, -7, -8},
      {1199.5, 1199, 1200},
      {1200.5, 1200, 1201},
      {-2.5, -2, -3},
      {-0.5, 0, -1},
      {2.4999, 2, 2},
      {0, 0, 0},
      {kNaN, 0, 0},
      {1e300, kMax, kMax},
      {-1e300, kMin, kMin},
      {kInf, kMax, kMax},
      {-kInf, kMin, kMin},
      {9223372036854775808.0, kMax, kMax},
      {-9223372036854775808.0, kMin, kMin},
      {9007199254740993.0, 9007199254740992, 9007199254740992},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.v);
    // Truncation goes toward zero, so -7.9 gives -7 where rounding down would give -8.
    EXPECT_EQ(truncado(c.v), c.truncado);
    // Halves round away from zero: -2.5 gives -3, while adding 0.5 and rounding down would give
    // -2.
    EXPECT_EQ(redondeado(c.v), c.redondeado);
  }
}

TEST(ConversionLectura, CaracteresCuentaPuntosDeCodigo) {
  EXPECT_EQ(contar_caracteres("año"), 3u);
  EXPECT_EQ(primeros_caracteres("2025-01-15T08:00:00", 10), "2025-01-15");
  // Each ñ takes two bytes in UTF-8, so a cut at ten bytes would keep only five of them.
  EXPECT_EQ(primeros_caracteres("ñññññññññññ", 10), "ññññññññññ");
  EXPECT_EQ(primeros_caracteres("abc", 10), "abc");
}

}  // namespace
}  // namespace tindali
