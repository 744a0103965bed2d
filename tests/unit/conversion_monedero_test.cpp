// Wallet lists and employee lists of the cloud.
#include "sesion/conversion_monedero.hpp"

#include <gtest/gtest.h>

#include "sesion/conversion_empleado.hpp"

namespace tindali {
namespace {

// Converts wallet and employee lists and checks which elements survive and which defaults they
// get. Elements without an integer id are dropped, and an input that is not an array gives an
// empty list. Wallets with an estado of exactly "N" are dropped too.
TEST(ConversionMonedero, Listas) {
  const struct {
    const char* lista;
    std::vector<Monedero> esperados;
  } casos[] = {
      {R"([{"id":1,"estado":"N"},{"id":2}])", {{2, "Caja", "MENOR", 1, 1}}},
      {R"([{"id":"3"},{"id":4,"nombre":"  Banco ","tipo":" VIRTUAL","estado":"S"},
           {"id":5,"nombre":"   ","estado":"n"},7,{"id":6,"nombre":5,"tipo":null,"estado":null},
           {"id":8,"estado":" N","tipo":""},{"id":9,"estado":"NO"}])",
       {{4, "Banco", " VIRTUAL", 1, 1},
        {5, "", "MENOR", 2, 1},
        {6, "Caja", "MENOR", 4, 1},
        {8, "Caja", "", 5, 1},
        {9, "Caja", "MENOR", 6, 1}}},
      {"[]", {}},
      {R"({"id":1})", {}},
      {"null", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lista);
    // The fourth field is the element's index in the source list, counting dropped ones: id 4 is
    // second and gets 1, and id 6 gets 4 although two of the elements before it were dropped.
    EXPECT_EQ(convertir_monederos(Json::parse(c.lista)), c.esperados);
  }
}

// "Empleado" replaces a missing or non-text name, but a blank name is trimmed to "" and kept.
// Other members, such as cargo, are not copied.
TEST(ConversionEmpleado, Listas) {
  const struct {
    const char* lista;
    const char* esperada;
  } casos[] = {
      {R"([{"id":1,"nombre_completo":" Ana Ruiz "},{"id":"2","nombre_completo":"B"},{"id":3},
           {"id":4,"nombre_completo":7,"cargo":"x"},"x",{"id":1.5},{"nombre_completo":"C"},{"id":5,"nombre_completo":"  "}])",
       R"([{"id":1,"nombre":"Ana Ruiz"},{"id":3,"nombre":"Empleado"},{"id":4,"nombre":"Empleado"},{"id":5,"nombre":""}])"},
      {"[]", "[]"},
      {R"({"id":1})", "[]"},
      {"null", "[]"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lista);
    // Compared as text: the order of the members is part of the stored value.
    EXPECT_EQ(escribir_json(convertir_empleados(Json::parse(c.lista))), c.esperada);
  }
}

}  // namespace
}  // namespace tindali
