#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/json_seguro.hpp"

namespace tindali {
namespace {

// The value written out with the kind of every number, which == and dump() alone would blur
// (5 signed and 5 unsigned compare equal, and so do 1 and 1.0).
std::string con_tipos(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      std::string s = "{";
      for (const auto& [k, x] : v.items()) s += escribir_json(k) + ":" + con_tipos(x) + ",";
      return s + "}";
    }
    case Json::value_t::array: {
      std::string s = "[";
      for (const auto& x : v) s += con_tipos(x) + ",";
      return s + "]";
    }
    case Json::value_t::number_integer: return "i" + v.dump();
    case Json::value_t::number_unsigned: return "u" + v.dump();
    case Json::value_t::number_float: return "f" + v.dump();
    default: return v.dump();
  }
}

std::string anidado(int niveles, const std::string& abre, const std::string& cierra, const std::string& centro) {
  std::string s;
  for (int i = 0; i < niveles; ++i) s += abre;
  s += centro;
  for (int i = 0; i < niveles; ++i) s += cierra;
  return s;
}

// An object of n members "k0".."k<n-1>" in a scrambled order, each valued by its place.
std::string objeto_grande(int n, const std::string& cola = "") {
  std::string s = "{";
  for (int i = 0; i < n; ++i) s += (i ? ",\"k" : "\"k") + std::to_string((i * 7919) % n) + "\":" + std::to_string(i);
  return s + cola + "}";
}

// Every document reads exactly as nlohmann's own ordered reader reads it: member order, a repeated
// key (its first place, its last value), nesting, text escapes and the kind of every number.
TEST(LeerJson, IgualQueElLectorOrdenadoDeNlohmann) {
  const std::vector<std::string> documentos = {
      "{}", "[]", "null", "true", "false", "0", "-0", "-1", "0.0", "1.5e2", "-1.5E-3", "0.1",
      "9223372036854775807", "9223372036854775808", "18446744073709551615", "18446744073709551616",
      "-9223372036854775808", "-9223372036854775809", "1e308",
      R"({"z":1,"a":2,"m":3})",
      R"({"a":1,"b":2,"a":3})",
      R"({"a":1,"a":2,"a":3})",
      R"({"a":{"x":1},"b":0,"a":[2]})",
      R"({"a":[1,2],"b":0,"a":{"y":{"z":1},"y":2}})",
      R"({"b":1,"a":2,"b":{"c":1,"c":2},"a":null})",
      R"({"":1,"":2,"x":""})",
      "{\"\xc3\xa9\":1,\"e\xcc\x81\":2,\"\xc3\xa9\":3}",  // composed and decomposed é stay two keys
      R"({"a":[{"b":{"c":[1,{"d":null}]}}],"e":[[[]]],"f":[{},{"g":[true,false]}]})",
      R"(["a\u00f1o","\ud83d\ude00","\"\\\/\b\f\n\r\t","\u0000x"])",
      "\"\xc3\xb1" "and\xc3\xba \xf0\x9f\x98\x80\"",
      " \n\t{ \"a\" : 1 , \"b\" : [ 1 , 2 ] } \r\n",
      "\xef\xbb\xbf{\"bom\":1}",
      R"({"id":5001,"numero":"#5001","cufe":null,"total":12500.50,"items":[{"id":1,"cantidad":1.0}]})",
      // Past the scan's size, where repeats are found through the index: repeats of members from
      // before and after the index was built, and of a repeat.
      objeto_grande(40, R"(,"k0":"otra","k39":[1],"k5":2.5,"k0":{"f":1},"k12":-7,"k1":true)"),
      objeto_grande(33, R"(,"k32":1,"k5":2)"),
      "[" + objeto_grande(50, R"(,"k1":0)") + "," + objeto_grande(3, R"(,"k1":0)") + "]",
  };
  for (const auto& d : documentos) {
    const Json hoy = Json::parse(d, nullptr, false);
    ASSERT_FALSE(hoy.is_discarded()) << d;
    const auto leido = leer_json(d);
    ASSERT_TRUE(leido.has_value()) << d;
    EXPECT_EQ(con_tipos(*leido), con_tipos(hoy)) << d;
    EXPECT_EQ(escribir_json(*leido), escribir_json(hoy)) << d;
  }
}

TEST(LeerJson, RechazaLoQueNoEsJson) {
  const std::vector<std::string> documentos = {
      "", " ", "{", "}", "[1,]", R"({"a":1,})", R"({"a" 1})", R"({a:1})", "'a'", "01", "1.", ".5", "+1", "-",
      "NaN", "Infinity", "1e400", "-1e400", R"({"a":1} x)", "[1]]", "// c\n1", "/* c */ 1", "\"\x80\"",
      "\"\xc3\"", R"("\ud800")", R"("\x")", "\"a\nb\"", "[1,2", R"({"a":[1,{"b":2]})", "tru", "nul"};
  for (const auto& d : documentos) {
    EXPECT_TRUE(Json::parse(d, nullptr, false).is_discarded()) << d;
    EXPECT_EQ(leer_json(d), std::nullopt) << d;
  }
}

// Documents nest at most kProfundidadMaxima levels, arrays and objects alike; brackets inside text
// do not count.
TEST(LeerJson, ProfundidadMaxima) {
  ASSERT_EQ(kProfundidadMaxima, 256);
  struct Caso {
    std::string doc;
    bool aceptado;
  };
  const std::vector<Caso> casos = {
      {anidado(256, "[", "]", ""), true},
      {anidado(257, "[", "]", ""), false},
      {anidado(256, "{\"a\":", "}", "1"), true},
      {anidado(257, "{\"a\":", "}", "1"), false},
      {anidado(255, "[", "]", "{}"), true},
      {anidado(256, "[", "]", "{}"), false},
      {anidado(128, "{\"a\":[", "]}", "0"), true},
      {anidado(129, "{\"a\":[", "]}", "0"), false},
      {"[\"" + std::string(1000, '[') + "\",\"" + std::string(1000, '{') + "\"]", true},
      {anidado(100000, "[", "]", ""), false},
  };
  for (const auto& c : casos) {
    const auto leido = leer_json(c.doc);
    EXPECT_EQ(leido.has_value(), c.aceptado) << c.doc.substr(0, 80);
    if (leido) {
      EXPECT_EQ(escribir_json(*leido), escribir_json(Json::parse(c.doc))) << c.doc.substr(0, 80);
    }
  }
}

// An object of 100,000 members, some repeated: every member in its first place with its last value.
// (How the time grows with the size is measured in tests/bench/bench_json.cpp.)
TEST(LeerJson, CienMilMiembros) {
  const int n = 100'000;
  std::string cola;
  for (int k : {0, 1, 50'000, 99'999}) cola += ",\"k" + std::to_string(k) + "\":\"antes\"";
  for (int k : {0, 1, 50'000, 99'999}) cola += ",\"k" + std::to_string(k) + "\":\"r" + std::to_string(k) + "\"";
  const auto leido = leer_json(objeto_grande(n, cola));
  ASSERT_TRUE(leido.has_value());
  ASSERT_EQ(leido->size(), static_cast<std::size_t>(n));
  int i = 0;
  for (const auto& [k, v] : leido->items()) {
    const int clave = (i * 7919) % n;
    ASSERT_EQ(k, "k" + std::to_string(clave)) << i;
    if (clave == 0 || clave == 1 || clave == 50'000 || clave == 99'999)
      EXPECT_EQ(v, "r" + std::to_string(clave)) << k;
    else
      ASSERT_EQ(v, i) << k;
    ++i;
  }
}

}  // namespace
}  // namespace tindali
