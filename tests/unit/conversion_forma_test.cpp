// Records of any shape: an odd value in a member that does not decide whether a record is kept never
// drops it, and every figure bound for a REAL column stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sesion/conversion_empleado.hpp"
#include "sesion/conversion_lista_tercero.hpp"
#include "sesion/conversion_monedero.hpp"
#include "sesion/conversion_producto.hpp"
#include "sesion/conversion_sucursal.hpp"
#include "sesion/conversion_tercero.hpp"

namespace tindali {
namespace {

// Feeds one shared set of odd values to the converters for products, package lists, customers,
// wallets, employees, branches and customer price lists. Each test puts one odd value at a time
// into one member and keeps the members that identify the record valid. The set mixes wrong types,
// blank text, text that reads as infinity, figures near the limits of double and just past those
// of int64, and nested arrays. The trace names the failing value, and in the multi-member tests
// usually the member too.
std::vector<Json> valores_raros() {
  std::vector<Json> v;
  for (const char* t : {"null",
                        "true",
                        "false",
                        "\"\"",
                        "\"  \"",
                        "\"x\"",
                        "\"1e999\"",
                        "\"-1e999\"",
                        "\"NaN\"",
                        "\"N_\"",
                        "1e308",
                        "-1e308",
                        "9223372036854775808",
                        "-9223372036854775808",
                        "18446744073709551616",
                        "0",
                        "-1",
                        "[]",
                        "[null]",
                        R"([{"tarifa":"1e999"},{"tarifa":1e308}])",
                        R"([{"tarifa":1e308},{"tarifa":1e308}])",
                        "{}",
                        R"({"tarifa":1})",
                        "[[[[[]]]]]"})
    v.push_back(Json::parse(t));
  // JSON text has no spelling for NaN or infinity, so these three cannot come from Json::parse and
  // are built directly.
  v.emplace_back(std::numeric_limits<double>::quiet_NaN());
  v.emplace_back(std::numeric_limits<double>::infinity());
  v.emplace_back(-std::numeric_limits<double>::infinity());
  return v;
}

TEST(ConversionForma, Producto) {
  // id_inventario, nombre and tipo are left out because their values decide whether the item is a
  // product at all.
  for (const char* m : {"codigo_barras", "codigo_interno", "precio_venta", "productoImpuestos", "existencia",
                        "categoria", "imagen", "id_producto", "ventas_count", "valor_descorche", "id_categoria",
                        "id_marca", "precio_compra", "precio_prom_ponderado"}) {
    for (const auto& v : valores_raros()) {
      SCOPED_TRACE(std::string(m) + " = " + escribir_json(v));
      Json item = {{"id_inventario", 1}, {"nombre", "Pan"}, {m, v}};
      const auto p = convertir_producto(item);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->id, 1);
      // Finite rates are not enough here: two rates of 1e308 add up to infinity, so the sum has to
      // be checked as well.
      EXPECT_TRUE(std::isfinite(p->tarifa_iva));
      EXPECT_TRUE(std::isfinite(p->existencia));
      EXPECT_TRUE(std::isfinite(p->descorche));
      EXPECT_TRUE(std::isfinite(p->precio_compra));
      // Tax rows are converted from the item separately from the product, so their rates need
      // their own check. An empty result passes.
      for (const auto& imp : convertir_impuestos(item)) EXPECT_TRUE(std::isfinite(imp.tarifa));
    }
  }
}

TEST(ConversionForma, ListaDePaquete) {
  for (const char* m : {"nombre_lista", "cantidad_lista", "precio_venta", "valor_descorche"}) {
    for (const auto& v : valores_raros()) {
      SCOPED_TRACE(std::string(m) + " = " + escribir_json(v));
      // These three fixed members are what a package row needs in order to exist, so the odd
      // fourth member must not turn the result into nullopt.
      const auto l = convertir_lista_precio({{"tipo", "lista"}, {"id_lista", 2}, {"id_inventario", 1}, {m, v}});
      ASSERT_TRUE(l);
      // The quantity must also be above zero: values such as 0 or -1 have to be replaced, not
      // passed through.
      EXPECT_TRUE(std::isfinite(l->cantidad) && l->cantidad > 0);
      EXPECT_TRUE(std::isfinite(l->precio));
      EXPECT_TRUE(std::isfinite(l->descorche));
    }
  }
}

TEST(ConversionForma, Tercero) {
  for (const char* m : {"num_identificacion", "celular", "telefono", "correo", "id_tipo_identificacion", "direccion",
                        "id_tercero_lista_precio", "primer_nombre", "primer_apellido"}) {
    for (const auto& v : valores_raros()) {
      SCOPED_TRACE(std::string(m) + " = " + escribir_json(v));
      const auto t = convertir_tercero({{"id", 1}, {"razon_social", "SAS"}, {m, v}});
      ASSERT_TRUE(t);
      // razon_social is valid in every round, so odd name parts in primer_nombre or
      // primer_apellido must not change the resulting name.
      EXPECT_EQ(t->nombre, "SAS");
    }
  }
}

TEST(ConversionForma, MonederoYEmpleado) {
  for (const auto& v : valores_raros()) {
    SCOPED_TRACE(escribir_json(v));
    // An estado of exactly "N" would drop the wallet, but the set only holds the near miss "N_",
    // so every value must keep it.
    for (const char* m : {"nombre", "tipo", "estado"}) EXPECT_TRUE(convertir_monedero({{"id", 1}, {m, v}}, 0));
    const auto e = convertir_empleado({{"id", 1}, {"nombre_completo", v}});
    ASSERT_TRUE(e);
    EXPECT_TRUE((*e)["nombre"].is_string());
    // Lists of odd elements give only what can be read.
    EXPECT_TRUE(convertir_monederos(Json::array({v})).empty());
    // None of the odd values is an object with an integer id, not even {"tarifa":1}, so both list
    // converters must return nothing.
    EXPECT_EQ(convertir_empleados(Json::array({v})), Json::array());
  }
}

TEST(ConversionForma, SucursalYListaDeTercero) {
  for (const char* m : {"nombre", "num_identificacion", "id_tipo_identificacion", "direccion", "celular", "telefono",
                        "email", "correo", "responsable_iva", "costo_con_iva_sin_ico"}) {
    for (const auto& v : valores_raros()) {
      SCOPED_TRACE(std::string(m) + " = " + escribir_json(v));
      // The odd value goes into both arguments, so neither offers a valid one for that member.
      // When m is id_tipo_identificacion the key appears twice in the first object, and the first
      // entry, the odd one, is kept.
      const Json d = detalle_sucursal({{m, v}, {"id_tipo_identificacion", 3}}, {{"sucursal", {{m, v}}}});
      // The detail has the same eight members whatever the input, and all of them must be text.
      ASSERT_EQ(d.size(), 8u);
      for (const auto& [k, valor] : d.items()) EXPECT_TRUE(valor.is_string()) << k;
    }
  }
  for (const char* m : {"nombre", "version", "redondeo", "base_calculo", "permitir_bajo_costo", "fecha_inicio",
                        "fecha_fin", "reglas", "terceroListaPrecioReglas"}) {
    for (const auto& v : valores_raros()) {
      SCOPED_TRACE(std::string(m) + " = " + escribir_json(v));
      const auto f = convertir_lista_tercero({{"id", 1}, {m, v}});
      ASSERT_TRUE(f);
      const auto r = leer_json(f->reglas_json);
      ASSERT_TRUE(r);
      // The twelve members are id, v, nombre, r, base_calculo, permitir_bajo_costo, g, c, m, p,
      // ids and tipos. They are present even when there are no rules.
      EXPECT_EQ(r->size(), 12u);
      // A rule whose every member is odd is skipped or kept, never fatal.
      const Json regla = {
          {"id", v}, {"alcance", "PRODUCTO"}, {"id_producto", 1}, {"tipo_calculo", v}, {"porcentaje_descuento", v}};
      // alcance and id_producto stay valid so that the rule gets as far as having its odd id, type
      // and discount read.
      const auto g = convertir_lista_tercero({{"id", 1}, {"reglas", {regla}}});
      ASSERT_TRUE(g);
      EXPECT_TRUE(leer_json(g->reglas_json));
    }
  }
}

}  // namespace
}  // namespace tindali
