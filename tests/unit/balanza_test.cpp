/*
 * Checks how a 13-digit scale label becomes a product and a quantity. `leer_balanza` has three
 * outcomes here: a JSON object for a label that resolves, JSON null for a code that is not a label
 * under the given `Ean` settings, and an error when the label is valid but the product or its
 * price is missing. The fixture fills a fresh base with four products, and the tests copy its
 * default `Ean` and change one setting at a time. `con_control` builds the codes whose check digit
 * is not written out.
 */
#include "impresion/balanza.hpp"

#include <gtest/gtest.h>

#include "impresion_prueba.hpp"

namespace tindali {
namespace {

using prueba::base_en_memoria;
using prueba::sql;

// Completes 12 digits with their EAN-13 check digit.
std::string con_control(const std::string& doce) {
  // Weights alternate 1, 3 from the left. For "200012301750" the even positions add up to 12 and
  // the odd ones to 9 × 3 = 27, so s = 39 and the digit is 1. The outer % 10 turns 10 into 0 when
  // s is already a multiple of ten.
  int s = 0;
  for (int i = 0; i < 12; ++i) s += (doce[static_cast<std::size_t>(i)] - '0') * (i % 2 ? 3 : 1);
  return doce + static_cast<char>('0' + (10 - s % 10) % 10);
}

class Balanza : public ::testing::Test {
protected:
  void SetUp() override {
    // The codes are stored with different zero padding than a five-digit PLU: '123' must match
    // 00123, '0000456' must match 00456 and '004321' must match 04321. Jamón has price 0 and Viejo
    // is inactive, which the error tests depend on.
    sql(b, R"(
INSERT INTO producto (id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, categoria, ventas,
 descorche, activo) VALUES
 (10, 'Queso', NULL, '123', 7000, 0, 5.5, 'Lácteos', 40, 3, 1),
 (11, 'Jamón', '0000456', NULL, 0, 19, 1, NULL, 0, 0, 1),
 (12, 'Viejo', '00999', NULL, 100, 0, 0, NULL, 0, 0, 0),
 (13, 'Carne', '004321', NULL, 20000, 0, 0, NULL, 0, 0, 1);
)");
  }
  Base b = base_en_memoria();
  Ean ean;
};

TEST_F(Balanza, EtiquetaDePesoPorDefecto) {
  // The label splits into prefix 20, PLU 00123, value 01750 and check digit 1. With three decimals
  // the value is 1750 / 1000 = 1.75.
  auto r = leer_balanza(b, ean, "2000123017501");
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->is_object()) << r->dump();
  EXPECT_EQ((*r)["plu"], "00123");
  EXPECT_DOUBLE_EQ((*r)["cantidad"].get<double>(), 1.75);
  const Json& p = (*r)["producto"];
  EXPECT_EQ(p["id"], 10);
  EXPECT_EQ(p["nombre"], "Queso");
  // The row stores 40 sales and a descorche of 3, yet the answer carries 0 for both, so these
  // fields do not reflect the base.
  EXPECT_EQ(p["ventas"], 0);
  EXPECT_EQ(p["descorche"], 0);
  EXPECT_FALSE(p.contains("listas"));
  EXPECT_FALSE(p.contains("impuestos"));
  std::vector<std::string> claves;
  for (const auto& [k, v] : p.items()) claves.push_back(k);
  EXPECT_EQ(claves, (std::vector<std::string>{"id", "nombre", "codigo_barras", "codigo_interno", "precio",
                                              "tarifa_iva", "existencia", "categoria", "imagen", "id_producto",
                                              "ventas", "descorche", "id_categoria", "id_marca", "precio_compra"}));
  std::vector<std::string> orden;
  for (const auto& [k, v] : r->items()) orden.push_back(k);
  EXPECT_EQ(orden, (std::vector<std::string>{"producto", "cantidad", "plu"}));
}

TEST_F(Balanza, NoEsEtiqueta) {
  Ean dos = ean;
  dos.prefijos = {"20", "21"};
  Ean ninguno = ean;
  ninguno.prefijos = {};
  Ean apagada = ean;
  apagada.activo = false;
  Ean largo = ean;
  largo.prefijos = {"20001230175011", "2"};  // longer than 13: skipped, the next one applies
  // Apart from the row with the wrong check digit, the 13-digit numeric codes here have a correct
  // one, so each fails for its own reason. The pointers refer to the local `Ean` copies above.
  const std::pair<const char*, const Ean*> nulos[] = {
      {"2000123017502", &ean},      // check digit off
      {"2100123017508", &ean},      // prefix 21 not in the list
      {"200012301750", &ean},       // 12 digits
      {"20001230175011", &ean},     // 14 digits
      {"20001230a7501", &ean},      // not a digit
      {"2000123000008", &ean},      // value zero
      {"2000123017501", &ninguno},  // empty prefix list accepts none
      {"2000123017501", &apagada},
  };
  for (const auto& [codigo, e] : nulos) {
    auto r = leer_balanza(b, *e, codigo);
    ASSERT_TRUE(r) << codigo << ": " << r.error();
    EXPECT_TRUE(r->is_null()) << codigo;
  }
  EXPECT_TRUE(leer_balanza(b, dos, con_control("210012301750"))->is_object());
  EXPECT_TRUE(leer_balanza(b, largo, "2000123017501")->is_object());
  EXPECT_TRUE(leer_balanza(b, ean, "  2000123017501\t\n")->is_object());
}

TEST_F(Balanza, DigitosPluAcotados) {
  struct Caso {
    std::uint64_t digitos;
    std::string doce;  // prefix, PLU, value
    const char* plu;
    double cantidad;
  };
  // Prefix, PLU and value share 12 digits, so a longer PLU leaves a shorter value: 6 leaves 4
  // digits (1750 → 1.75) and 4 leaves 6 (017500 → 17.5). A setting of 2 reads like 4, and 9 reads
  // like 6.
  const Caso casos[] = {
      {6, "20000123" "1750", "000123", 1.75},
      {4, "200123" "017500", "0123", 17.5},
      {2, "200123" "017500", "0123", 17.5},
      {9, "20000123" "1750", "000123", 1.75},
      {5, "20" "04321" "00250", "04321", 0.25},
  };
  for (const auto& c : casos) {
    Ean e = ean;
    e.digitos_plu = c.digitos;
    auto r = leer_balanza(b, e, con_control(c.doce));
    ASSERT_TRUE(r && r->is_object()) << c.digitos;
    EXPECT_EQ((*r)["plu"], c.plu) << c.digitos;
    EXPECT_DOUBLE_EQ((*r)["cantidad"].get<double>(), c.cantidad) << c.digitos;
  }
}

TEST_F(Balanza, ImporteYDecimales) {
  Ean importe = ean;
  importe.contenido = "IMPORTE";
  auto r = leer_balanza(b, importe, con_control("200012317500"));
  ASSERT_TRUE(r && r->is_object());
  EXPECT_DOUBLE_EQ((*r)["cantidad"].get<double>(), 2.5);  // 17500 / 7000
  // 10000 / 7000 = 1.42857…: three decimals.
  EXPECT_DOUBLE_EQ((*leer_balanza(b, importe, con_control("200012310000")))["cantidad"].get<double>(), 1.429);

  Ean enteros = ean;
  enteros.decimales = 0;
  // With no decimals the value 00002 is 2 whole units; the default three would make it 0.002.
  EXPECT_DOUBLE_EQ((*leer_balanza(b, enteros, con_control("200012300002")))["cantidad"].get<double>(), 2);
  Ean minusculas = ean;
  minusculas.contenido = "importe";  // only the exact word means an amount
  EXPECT_DOUBLE_EQ((*leer_balanza(b, minusculas, con_control("200012317500")))["cantidad"].get<double>(), 17.5);
}

TEST_F(Balanza, MensajesDeError) {
  auto r = leer_balanza(b, ean, con_control("200099901000"));
  ASSERT_FALSE(r);  // the only "00999" is inactive
  EXPECT_EQ(r.error(), "La balanza leyó el PLU 00999, pero ningún producto tiene ese código");
  Ean importe = ean;
  importe.contenido = "IMPORTE";
  auto sin_precio = leer_balanza(b, importe, con_control("200045601000"));
  ASSERT_FALSE(sin_precio);
  EXPECT_EQ(sin_precio.error(), "Jamón no tiene precio para convertir el importe");
  // An all-zero PLU matches nothing by its trimmed form.
  auto ceros = leer_balanza(b, ean, con_control("200000001000"));
  ASSERT_FALSE(ceros);
  EXPECT_EQ(ceros.error(), "La balanza leyó el PLU 00000, pero ningún producto tiene ese código");
}

}  // namespace
}  // namespace tindali
