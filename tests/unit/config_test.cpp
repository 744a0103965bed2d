// The config key/value operations.
#include <gtest/gtest.h>

#include "comun/tienda_prueba.hpp"
#include "db/config.hpp"

namespace tindali {
namespace {

// Saves, reads and deletes config values, with a new TiendaPrueba in each test. Plain reads return
// the stored text, while config_leer_json gives a value only if that text parses as JSON. Saving
// nullopt deletes the key, so a later read finds nothing.
TEST(Config, LecturaJsonOcultaTextosQueNoSonJson) {
  pruebas::TiendaPrueba t;
  auto b = t.base();
  struct Caso {
    const char* texto;
    std::optional<Json> esperado;
  } casos[] = {
      {"abc", std::nullopt},
      {"null", Json(nullptr)},
      {R"({"b":1,"a":[true]})", Json::parse(R"({"b":1,"a":[true]})")},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // Every case reuses the key "k", so a save that left the previous text in place would fail the
    // next case.
    ASSERT_TRUE(config_guardar(*b, "k", c.texto));
    EXPECT_EQ(config_leer_json(*b, "k"), c.esperado);
  }
  // A missing key and unparsable text both give nullopt, but a stored "null" gives a real JSON
  // null.
  EXPECT_EQ(config_leer_json(*b, "no-existe"), std::nullopt);
}

TEST(Config, EscribirDosVecesDejaUnaFilaYEscribirNadaLaBorra) {
  pruebas::TiendaPrueba t;
  auto b = t.base();
  ASSERT_TRUE(config_guardar(*b, "turno", "uno"));
  ASSERT_TRUE(config_guardar(*b, "turno", "dos"));
  EXPECT_EQ(config_leer(*b, "turno").value(), "dos");
  // Rows are counted in SQL because reading back "dos" would not show whether a second row for the
  // key was left behind.
  auto n = b->preparar("SELECT count(*) FROM config WHERE clave = 'turno'").value();
  ASSERT_TRUE(n.paso().value());
  EXPECT_EQ(n.entero(0), 1);
  ASSERT_TRUE(config_guardar(*b, "turno", std::nullopt));
  EXPECT_EQ(config_leer(*b, "turno").value(), std::nullopt);
}

TEST(Config, GuardarJsonEscribeTextoCompactoEnSuOrden) {
  pruebas::TiendaPrueba t;
  auto b = t.base();
  Json v = {{"zeta", 1}, {"alfa", {1, 2}}, {"nombre", "Café"}};
  ASSERT_TRUE(config_guardar_json(*b, "sesion", v));
  // Members keep insertion order: a sorted object would put alfa before zeta.
  EXPECT_EQ(config_leer(*b, "sesion").value(), R"({"zeta":1,"alfa":[1,2],"nombre":"Café"})");
  ASSERT_TRUE(config_guardar_json(*b, "sesion", std::nullopt));
  EXPECT_EQ(config_leer(*b, "sesion").value(), std::nullopt);
}

}  // namespace
}  // namespace tindali
