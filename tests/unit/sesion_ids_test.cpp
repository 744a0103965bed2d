/*
 * Feeds small JSON sessions to the functions that read the saved sign-in, one table of cases per
 * test. Malformed sessions must give no id or false, without throwing.
 */
#include <gtest/gtest.h>

#include "db/sesion_guardada.hpp"

namespace tindali {
namespace {

// The id must be a JSON integer that fits in int64. A quoted 41, 3.0 and 9223372036854775808, one
// above the maximum, all give nullopt, as does a parent that is not an object.
TEST(SesionGuardada, IdsDeUsuarioYSucursalSoloEnterosDe64Bits) {
  struct Caso {
    const char* sesion;
    std::optional<std::int64_t> usuario, sucursal;
  };
  const Caso casos[] = {
      {R"({"usuario":{"id":41},"sucursal":{"id":3}})", 41, 3},
      {R"({"usuario":{"id":-7},"sucursal":{"id":9223372036854775807}})", -7, 9223372036854775807},
      {R"({"usuario":{"id":"41"},"sucursal":{"id":3.0}})", std::nullopt, std::nullopt},
      {R"({"usuario":{"id":9223372036854775808},"sucursal":null})", std::nullopt, std::nullopt},
      {R"({"usuario":{"id":null}})", std::nullopt, std::nullopt},
      {R"({"usuario":41,"sucursal":[3]})", std::nullopt, std::nullopt},
      {R"([1,2])", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto s = Json::parse(c.sesion);
    EXPECT_EQ(id_usuario_de(s), c.usuario) << c.sesion;
    EXPECT_EQ(id_sucursal_de(s), c.sucursal) << c.sesion;
  }
}

// The match is exact and case-sensitive, and the key counts only inside usuario.
TEST(SesionGuardada, PedirBaseSoloConSiOGlobal) {
  struct Caso {
    const char* sesion;
    bool pide;
  };
  const Caso casos[] = {
      {R"({"usuario":{"pedir_base":"SI"}})", true},
      {R"({"usuario":{"pedir_base":"GLOBAL"}})", true},
      {R"({"usuario":{"pedir_base":"NO"}})", false},
      {R"({"usuario":{"pedir_base":"si"}})", false},
      {R"({"usuario":{"pedir_base":true}})", false},
      {R"({"usuario":{}})", false},
      {R"({"pedir_base":"SI"})", false},
      {R"(null)", false},
  };
  for (const auto& c : casos) EXPECT_EQ(pide_base(Json::parse(c.sesion)), c.pide) << c.sesion;
}

}  // namespace
}  // namespace tindali
