// Customer price lists: the row and its rules record.
#include "sesion/conversion_lista_tercero.hpp"

#include <gtest/gtest.h>

namespace tindali {
namespace {

// Converts the detail of a customer price list into one row and checks its plain columns, the
// inputs that give no row, and the rules stored as JSON text in reglas_json. The rules record
// sorts discounts by scope into g, c, m and p, for GENERAL, CATEGORIA, MARCA and PRODUCTO. Its ids
// and tipos members repeat that shape, so the same key leads to a rule's discount, id and type.
// Except for g, which holds a single value, the scopes are maps whose keys are ids written as
// text.
TEST(ConversionListaTercero, Fila) {
  const struct {
    const char* detalle;
    std::string nombre;
    std::int64_t version;
    std::string redondeo, base_calculo, permitir_bajo_costo;
    std::optional<std::string> fecha_inicio, fecha_fin;
  } casos[] = {
      {R"({"id":1})", "Lista de precio", 1, "NINGUNO", "DESCUENTO_VENTA", "NO", std::nullopt, std::nullopt},
      {R"({"id":1,"nombre":" Mayoristas ","version":3,"redondeo":"N_N_100","base_calculo":"COSTO",
           "permitir_bajo_costo":"SI","fecha_inicio":"2025-01-15T08:00:00-05:00","fecha_fin":"2025-1-5"})",
       "Mayoristas", 3, "100", "COSTO", "SI", "2025-01-15", std::nullopt},
      {R"({"id":1,"nombre":"  ","version":"3","redondeo":"N_","base_calculo":"","permitir_bajo_costo":"",
           "fecha_inicio":"  2025-01-15  ","fecha_fin":"2025-12-31"})",
       "Lista de precio", 1, "", "", "", "2025-01-15", "2025-12-31"},
      {R"({"id":1,"nombre":7,"version":2.0,"redondeo":5,"base_calculo":null,"permitir_bajo_costo":false,
           "fecha_inicio":20250115,"fecha_fin":"20250115"})",
       "Lista de precio", 1, "NINGUNO", "DESCUENTO_VENTA", "NO", std::nullopt, std::nullopt},
      {R"({"id":1,"redondeo":"X_N_100","fecha_inicio":"ñññññññññññ","fecha_fin":"ññññ"})", "Lista de precio", 1,
       "X_N_100", "DESCUENTO_VENTA", "NO", "ññññññññññ", std::nullopt},
      {R"({"id":1,"redondeo":"N_50"})", "Lista de precio", 1, "50", "DESCUENTO_VENTA", "NO", std::nullopt,
       std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.detalle);
    const auto f = convertir_lista_tercero(Json::parse(c.detalle));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, 1);
    // The name is trimmed, and a blank or non-text one falls back to "Lista de precio".
    EXPECT_EQ(f->nombre, c.nombre);
    // Only a JSON integer counts as a version: "3" and 2.0 both fall back to 1.
    EXPECT_EQ(f->version, c.version);
    // Every leading "N_" is removed, so "N_N_100" becomes "100" and "N_" becomes empty. "X_N_100"
    // stays whole because the prefix is not at its start.
    EXPECT_EQ(f->redondeo, c.redondeo);
    // An empty text is kept as it is. The default applies only when the member is missing or is
    // not text.
    EXPECT_EQ(f->base_calculo, c.base_calculo);
    EXPECT_EQ(f->permitir_bajo_costo, c.permitir_bajo_costo);
    // Dates are trimmed and cut to ten characters, which drops the time from
    // "2025-01-15T08:00:00-05:00". Shorter texts such as "2025-1-5" give nullopt. The content is
    // not checked as a date: eleven ñ come back as ten.
    EXPECT_EQ(f->fecha_inicio, c.fecha_inicio);
    EXPECT_EQ(f->fecha_fin, c.fecha_fin);
  }
}

TEST(ConversionListaTercero, SinIdEnteroNoHayFila) {
  for (const char* d : {R"({"nombre":"A"})", R"({"id":"1"})", R"({"id":1.5})", R"({"id":null})", "null", "[]"}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(convertir_lista_tercero(Json::parse(d)), std::nullopt);
  }
}

// For the same key the last rule wins: product 9 gets 5 from rule 100, then 7.5, id 101 and
// INCREMENTO from rule 101. Rules with an unknown or missing alcance, or without an integer id for
// their own scope, are skipped, as rule 106 is for carrying id_producto under CATEGORIA.
TEST(ConversionListaTercero, RegistroDeReglas) {
  const struct {
    const char* detalle;
    const char* reglas;
  } casos[] = {
      {R"({"id":5,"nombre":" Mayoristas ","version":3,"redondeo":"N_N_100","base_calculo":"COSTO",
           "permitir_bajo_costo":"SI",
           "reglas":[
             {"id":100,"alcance":"PRODUCTO","id_producto":9,"porcentaje_descuento":5,"tipo_calculo":"DESCUENTO"},
             {"id":101,"alcance":"PRODUCTO","id_producto":9,"porcentaje_descuento":"7.5","tipo_calculo":"INCREMENTO"},
             {"id":102,"alcance":"PRODUCTO","id_producto":10,"porcentaje_descuento":"x"},
             {"id":103,"alcance":"PRODUCTO","id_producto":2,"porcentaje_descuento":1,"tipo_calculo":4},
             {"id":104,"alcance":"PRODUCTO","id_producto":"3","porcentaje_descuento":1},
             {"id":105,"alcance":"CATEGORIA","id_categoria":4,"porcentaje_descuento":10},
             {"id":106,"alcance":"CATEGORIA","id_producto":4,"porcentaje_descuento":10},
             {"alcance":"MARCA","id_marca":-1,"porcentaje_descuento":"1e999","tipo_calculo":"X"},
             {"id":"g1","alcance":"GENERAL","porcentaje_descuento":2},
             {"id":"g2","alcance":"GENERAL","porcentaje_descuento":3,"tipo_calculo":"DESCUENTO"},
             {"id":108,"alcance":"general","porcentaje_descuento":50},
             {"id":109,"alcance":"OTRO","id_producto":1},
             {"id":110,"id_producto":1},
             {"id":111,"alcance":"PRODUCTO","id_producto":1.0},
             "x", 5, null],
           "terceroListaPrecioReglas":[{"id":1,"alcance":"GENERAL","porcentaje_descuento":99}]})",
       R"({"id":5,"v":3,"nombre":"Mayoristas","r":"100","base_calculo":"COSTO","permitir_bajo_costo":"SI","g":3,
           "c":{"4":10},"m":{"-1":null},"p":{"10":0,"2":1,"9":7.5},
           "ids":{"g":"g2","c":{"4":105},"m":{"-1":null},"p":{"10":102,"2":103,"9":101}},
           "tipos":{"g":"DESCUENTO","c":{"4":null},"m":{"-1":"X"},"p":{"10":null,"2":null,"9":"INCREMENTO"}}})"},
      // Without a `reglas` array the other member is read.
      {R"({"id":2,"reglas":{"x":1},"terceroListaPrecioReglas":[
             {"id":7,"alcance":"MARCA","id_marca":30,"porcentaje_descuento":-2.5,"tipo_calculo":"INCREMENTO"},
             {"id":8,"alcance":"MARCA","id_marca":4,"porcentaje_descuento":"+1e1"}]})",
       R"({"id":2,"v":1,"nombre":"Lista de precio","r":"NINGUNO","base_calculo":"DESCUENTO_VENTA",
           "permitir_bajo_costo":"NO","g":null,"c":{},"m":{"30":-2.5,"4":10},"p":{},
           "ids":{"g":null,"c":{},"m":{"30":7,"4":8},"p":{}},
           "tipos":{"g":null,"c":{},"m":{"30":"INCREMENTO","4":null},"p":{}}})"},
      {R"({"id":3})",
       R"({"id":3,"v":1,"nombre":"Lista de precio","r":"NINGUNO","base_calculo":"DESCUENTO_VENTA",
           "permitir_bajo_costo":"NO","g":null,"c":{},"m":{},"p":{},
           "ids":{"g":null,"c":{},"m":{},"p":{}},"tipos":{"g":null,"c":{},"m":{},"p":{}}})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.detalle);
    // An unreadable discount such as "x" becomes 0 and the rule stays, whereas "1e999" is infinite
    // and ends up as null. When reglas is an array the other member is ignored, so its discount of
    // 99 never appears.
    const auto f = convertir_lista_tercero(Json::parse(c.detalle));
    ASSERT_TRUE(f);
    const auto leido = leer_json(f->reglas_json);
    ASSERT_TRUE(leido);
    // ordered_json compares members in order, so this also checks the member and key order.
    EXPECT_EQ(*leido, Json::parse(c.reglas));
    // The stored text must stay on one line. Comparing parsed values would not notice added line
    // breaks.
    EXPECT_EQ(f->reglas_json.find('\n'), std::string::npos);
  }
}

// Keys follow text order, neither numeric nor input order: the rules arrive as 9, 100, -5, 20 and
// come out as -5, 100, 20, 9, since '-' sorts before the digits and "1" before "2".
TEST(ConversionListaTercero, LlavesEnOrdenDeTexto) {
  const auto f = convertir_lista_tercero(Json::parse(R"({"id":1,"reglas":[
      {"id":1,"alcance":"PRODUCTO","id_producto":9,"porcentaje_descuento":1},
      {"id":2,"alcance":"PRODUCTO","id_producto":100,"porcentaje_descuento":1},
      {"id":3,"alcance":"PRODUCTO","id_producto":-5,"porcentaje_descuento":1},
      {"id":4,"alcance":"PRODUCTO","id_producto":20,"porcentaje_descuento":1}]})"));
  ASSERT_TRUE(f);
  const auto r = leer_json(f->reglas_json);
  ASSERT_TRUE(r);
  // The discounts, ids and types are three separate maps, and each must use this order.
  for (const Json* mapa : {&(*r)["p"], &(*r)["ids"]["p"], &(*r)["tipos"]["p"]}) {
    std::vector<std::string> llaves;
    for (const auto& [k, v] : mapa->items()) llaves.push_back(k);
    EXPECT_EQ(llaves, (std::vector<std::string>{"-5", "100", "20", "9"}));
  }
}

}  // namespace
}  // namespace tindali
