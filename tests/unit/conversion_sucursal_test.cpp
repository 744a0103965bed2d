// Branch details and the tax number's check digit.
#include "sesion/conversion_sucursal.hpp"

#include <gtest/gtest.h>

namespace tindali {
namespace {

// Expected digits worked out by hand: weights 3, 7, 13, ... from the last digit, r = sum mod 11,
// digit = r for r <= 1, else 11 - r.
TEST(ConversionSucursal, DigitoDeVerificacion) {
  const struct {
    const char* nit;
    int digito;
  } casos[] = {
      {"900123456", 8},    // 586 -> r 3
      {"800197268", 4},    // 733 -> r 7 (the tax authority's own NIT)
      {"890903938", 8},    // 1081 -> r 3
      {"800.197.268", 4},  // separators are ignored
      {" 890-903-938 ", 8},
      {"15", 0},  // 22 -> r 0
      {"4", 1},   // 12 -> r 1
      {"1", 8},   // 3 -> r 3
      {"11", 1},  // 10 -> r 10
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"10000000000000", 1},    // weight 67 -> r 1
      {"100000000000000", 6},   // weight 71 -> r 5
      {"1000000000000000", 0},  // a sixteenth digit from the end does not count
      {"9000000900123456", 8},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nit);
    EXPECT_EQ(digito_verificacion(c.nit), c.digito);
  }
}

TEST(ConversionSucursal, Detalle) {
  const char* sesion = R"({"sucursal":{"id":2,"nombre":"Centro","ciudad":"Bogotá"}})";
  const char* por_omision =
      R"({"nombre":"","nit":"","direccion":"","ciudad":"","telefono":"","email":"","responsable_iva":"SI","costo_con_iva_sin_ico":"NO"})";
  const struct {
    const char* sucursal;
    const char* sesion;
    const char* esperado;
  } casos[] = {
      {R"({"nombre":" Panadería Sol ","num_identificacion":" 900123456 ","id_tipo_identificacion":3,
           "direccion":" Cra 1 # 2-3 ","celular":"3001234567","telefono":"6011234","email":"a@sol.co",
           "correo":"b@sol.co","responsable_iva":"NO","costo_con_iva_sin_ico":"SI","logo":"x.png"})",
       sesion,
       R"({"nombre":" Panadería Sol ","nit":"900123456-8","direccion":" Cra 1 # 2-3 ","ciudad":"Bogotá","telefono":"3001234567","email":"a@sol.co","responsable_iva":"NO","costo_con_iva_sin_ico":"SI"})"},
      {"{}", "{}", por_omision},
      {"null", "null", por_omision},
      {"[1]", R"({"sucursal":"Centro"})", por_omision},
      {R"({"nombre":5,"telefono":"601","correo":"b@x","num_identificacion":"800197268","id_tipo_identificacion":6})",
       R"({"sucursal":{"nombre":"Centro","ciudad":7}})",
       R"({"nombre":"Centro","nit":"800197268","direccion":"","ciudad":"","telefono":"601","email":"b@x","responsable_iva":"SI","costo_con_iva_sin_ico":"NO"})"},
      {R"({"celular":"","telefono":"601","email":"","correo":"b","responsable_iva":"","costo_con_iva_sin_ico":1})",
       "{}",
       R"({"nombre":"","nit":"","direccion":"","ciudad":"","telefono":"","email":"","responsable_iva":"","costo_con_iva_sin_ico":"NO"})"},
      {R"({"num_identificacion":"800.197.268","id_tipo_identificacion":3})", "{}",
       R"({"nombre":"","nit":"800.197.268-4","direccion":"","ciudad":"","telefono":"","email":"","responsable_iva":"SI","costo_con_iva_sin_ico":"NO"})"},
      {R"({"num_identificacion":"900123456","id_tipo_identificacion":"3"})", "{}",
       R"({"nombre":"","nit":"900123456","direccion":"","ciudad":"","telefono":"","email":"","responsable_iva":"SI","costo_con_iva_sin_ico":"NO"})"},
      {R"({"num_identificacion":"900123456","id_tipo_identificacion":3.0})", "{}",
       R"({"nombre":"","nit":"900123456","direccion":"","ciudad":"","telefono":"","email":"","responsable_iva":"SI","costo_con_iva_sin_ico":"NO"})"},
      {R"({"num_identificacion":"   ","id_tipo_identificacion":3})", "{}", por_omision},
      {R"({"num_identificacion":900123456,"id_tipo_identificacion":3})", "{}", por_omision},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sucursal);
    // Compared as text: the order of the members is part of the stored value.
    EXPECT_EQ(escribir_json(detalle_sucursal(Json::parse(c.sucursal), Json::parse(c.sesion))), c.esperado);
  }
}

}  // namespace
}  // namespace tindali
