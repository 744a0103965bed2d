// Inventory items of the catalogue download: product rows, package list rows and tax rows.
#include "sesion/conversion_producto.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tindali {
namespace {

// A minimal valid item with the given members added or replaced.
Json item(const char* miembros) {
  Json i = Json::parse(R"({"id_inventario":1,"nombre":"Pan"})");
  // update overwrites members that already exist and adds the rest. Each case therefore starts
  // from a valid id and name and changes only what it lists.
  i.update(Json::parse(miembros));
  return i;
}

// Figures arrive both as JSON numbers and as numeric text, and both forms must be read in the same
// item.
TEST(ConversionProducto, TodosLosMiembros) {
  const auto p = convertir_producto(Json::parse(R"({
    "id_inventario": 41, "nombre": "  Cerveza Club  ", "codigo_barras": " 7702004 ", "codigo_interno": "C-1",
    "precio_venta": "3500", "productoImpuestos": [{"tarifa": 19}, {"tarifa": "8"}], "existencia": "12.5",
    "categoria": " Bebidas ", "imagen": "club.png", "id_producto": 9, "ventas_count": 30.9,
    "valor_descorche": 2000.5, "id_categoria": 4, "id_marca": "7", "precio_compra": 2100.25,
    "precio_prom_ponderado": 1})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, 41);
  EXPECT_EQ(p->nombre, "Cerveza Club");
  EXPECT_EQ(p->codigo_barras, "7702004");
  EXPECT_EQ(p->codigo_interno, "C-1");
  EXPECT_EQ(p->precio, 3500);
  // The two rates, the number 19 and the text "8", are added into one figure.
  EXPECT_EQ(p->tarifa_iva, 27);
  EXPECT_EQ(p->existencia, 12.5);
  EXPECT_EQ(p->categoria, "Bebidas");
  EXPECT_EQ(p->imagen, "club.png");
  EXPECT_EQ(p->id_producto, 9);
  // Sales are truncated, so 30.9 gives 30; rounding would give 31.
  EXPECT_EQ(p->ventas, 30);
  EXPECT_EQ(p->descorche, 2000.5);
  EXPECT_EQ(p->id_categoria, 4);
  // id_marca accepts the text "7", while id_inventario has to be a JSON integer.
  EXPECT_EQ(p->id_marca, 7);
  // A positive precio_compra wins, so the 1 in precio_prom_ponderado is not used.
  EXPECT_EQ(p->precio_compra, 2100.25);
}

// Missing figures become 0, but missing texts and ids stay nullopt, so an absent category cannot
// be mistaken for a real id.
TEST(ConversionProducto, ValoresPorOmision) {
  const auto p = convertir_producto(item("{}"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->codigo_barras, std::nullopt);
  EXPECT_EQ(p->codigo_interno, std::nullopt);
  EXPECT_EQ(p->precio, 0);
  EXPECT_EQ(p->tarifa_iva, 0);
  EXPECT_EQ(p->existencia, 0);
  EXPECT_EQ(p->categoria, std::nullopt);
  EXPECT_EQ(p->imagen, std::nullopt);
  EXPECT_EQ(p->id_producto, std::nullopt);
  EXPECT_EQ(p->ventas, 0);
  EXPECT_EQ(p->descorche, 0);
  EXPECT_EQ(p->id_categoria, std::nullopt);
  EXPECT_EQ(p->id_marca, std::nullopt);
  EXPECT_EQ(p->precio_compra, 0);
}

// A product needs an integer id_inventario and a name that is not blank. 1.0 and 1e3 fail because
// they parse as floating point, and 9223372036854775808 because it does not fit in int64. An item
// whose tipo is "lista" is a package row and is refused here even with a valid id and name.
TEST(ConversionProducto, ItemsQueNoSonProducto) {
  const char* casos[] = {
      R"({"id_inventario":1,"nombre":"   "})",
      R"({"id_inventario":1,"nombre":""})",
      R"({"id_inventario":1})",
      R"({"id_inventario":1,"nombre":5})",
      R"({"id_inventario":"1","nombre":"Pan"})",
      R"({"id_inventario":1.0,"nombre":"Pan"})",
      R"({"id_inventario":1e3,"nombre":"Pan"})",
      R"({"id_inventario":9223372036854775808,"nombre":"Pan"})",
      R"({"nombre":"Pan"})",
      R"({"id_inventario":1,"nombre":"Pan","tipo":"lista","id_lista":2})",
      "null",
      "[]",
      "\"Pan\"",
      "7",
  };
  for (const char* c : casos) {
    SCOPED_TRACE(c);
    EXPECT_EQ(convertir_producto(Json::parse(c)), std::nullopt);
  }
  // Another tipo is an ordinary product.
  EXPECT_TRUE(convertir_producto(item(R"({"tipo":"LISTA"})")));
  // Only the exact text "lista" marks a package row, so "LISTA" in capitals and any other type
  // stay products.
  EXPECT_TRUE(convertir_producto(item(R"({"tipo":"producto"})")));
}

TEST(ConversionProducto, PrecioVentasYDescorche) {
  // A price too large for int64, such as "1e999", stops at this limit instead of becoming 0.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* miembros;
    std::int64_t precio, ventas;
  } casos[] = {
      {R"({"precio_venta":"1200.5"})", 1201, 0}, {R"({"precio_venta":1199.5})", 1200, 0},
      {R"({"precio_venta":"mil"})", 0, 0},       {R"({"precio_venta":" 1200"})", 0, 0},
      {R"({"precio_venta":null})", 0, 0},        {R"({"precio_venta":true})", 0, 0},
      {R"({"precio_venta":"1e3"})", 1000, 0},    {R"({"precio_venta":-2.5})", -3, 0},
      {R"({"precio_venta":"1e999"})", kMax, 0},  {R"({"ventas_count":7.9})", 0, 7},
      {R"({"ventas_count":"7.9"})", 0, 7},       {R"({"ventas_count":-1.5})", 0, -1},
      {R"({"ventas_count":"NaN"})", 0, 0},       {R"({"ventas_count":[3]})", 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.miembros);
    const auto p = convertir_producto(item(c.miembros));
    ASSERT_TRUE(p);
    // The price is rounded with halves going away from zero: "1200.5" gives 1201 and -2.5 gives
    // -3. Text that is not entirely a number, such as " 1200" with its leading space, gives 0.
    EXPECT_EQ(p->precio, c.precio);
    // The sales count is cut toward zero instead: 7.9 gives 7 and -1.5 gives -1.
    EXPECT_EQ(p->ventas, c.ventas);
  }
}

// Infinite figures become 0 here, while the integer price saturates. Negative stock is kept, so -2
// stays -2.
TEST(ConversionProducto, CifrasRealesSonFinitas) {
  const struct {
    const char* miembros;
    double existencia, descorche;
  } casos[] = {
      {R"({"existencia":"3.5","valor_descorche":"2000"})", 3.5, 2000},
      {R"({"existencia":-2,"valor_descorche":1500.5})", -2, 1500.5},
      {R"({"existencia":"x","valor_descorche":{}})", 0, 0},
      {R"({"existencia":"1e999","valor_descorche":"-1e999"})", 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.miembros);
    const auto p = convertir_producto(item(c.miembros));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->existencia, c.existencia);
    EXPECT_EQ(p->descorche, c.descorche);
  }
}

// Unusable rates are skipped one by one, so "1e999" next to 5 leaves 5. Negative rates do count:
// 19 and -4 give 15. If finite rates overflow when added, as two of 1e308 do, the whole sum
// becomes 0.
TEST(ConversionProducto, TarifaIvaSumaLasTarifasNumericas) {
  const struct {
    const char* miembros;
    double tarifa_iva;
  } casos[] = {
      {R"({"productoImpuestos":[{"tarifa":19},{"tarifa":"8"}]})", 27},
      {R"({"productoImpuestos":[{"tarifa":0}]})", 0},
      {R"({"productoImpuestos":[{"tarifa":19},{"tarifa":-4}]})", 15},
      {R"({"productoImpuestos":[{"tarifa":"x"},{"tarifa":null},5,null,{}]})", 0},
      {R"({"productoImpuestos":{"tarifa":19}})", 0},
      {R"({"productoImpuestos":[{"tarifa":"1e999"},{"tarifa":5}]})", 5},
      {R"({"productoImpuestos":[{"tarifa":1e308},{"tarifa":1e308}]})", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.miembros);
    const auto p = convertir_producto(item(c.miembros));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tarifa_iva, c.tarifa_iva);
  }
}

// precio_prom_ponderado is used when precio_compra is missing, unreadable or not above zero: -5
// with "850.5" gives 850.5. The fallback has to be positive as well, so "abc" with -1 ends at 0.
TEST(ConversionProducto, PrecioCompra) {
  const struct {
    const char* miembros;
    double precio_compra;
  } casos[] = {
      {R"({"precio_compra":0,"precio_prom_ponderado":850})", 850},
      {R"({"precio_compra":"900","precio_prom_ponderado":850})", 900},
      {R"({"precio_compra":-5,"precio_prom_ponderado":"850.5"})", 850.5},
      {R"({"precio_prom_ponderado":850})", 850},
      {R"({"precio_compra":"abc","precio_prom_ponderado":-1})", 0},
      {R"({"precio_compra":null,"precio_prom_ponderado":0})", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.miembros);
    const auto p = convertir_producto(item(c.miembros));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->precio_compra, c.precio_compra);
  }
}

// The value is truncated first and must then be above zero: "12.9" gives 12, but 0.5 becomes 0 and
// gives nullopt. Testing the sign before truncating would let 0.5 through as id 0.
TEST(ConversionProducto, CategoriaYMarca) {
  const struct {
    const char* valor;
    std::optional<std::int64_t> id;
  } casos[] = {
      {"5", 5},
      {"0", std::nullopt},
      {"-3", std::nullopt},
      {"null", std::nullopt},
      {"12.7", 12},
      {"\"12\"", 12},
      {"\"12.9\"", 12},
      {"1e3", 1000},
      {"0.5", std::nullopt},
      {"\"0.5\"", std::nullopt},
      {"\"abc\"", std::nullopt},
      {"true", std::nullopt},
      {"\" 12\"", std::nullopt},
      {"[12]", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    Json i = item("{}");
    i["id_categoria"] = Json::parse(c.valor);
    // Both ids receive the same value because they follow the same rule, and a change to only one
    // of them would show up here.
    i["id_marca"] = Json::parse(c.valor);
    const auto p = convertir_producto(i);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id_categoria, c.id);
    EXPECT_EQ(p->id_marca, c.id);
  }
  // A member that is absent altogether must give the same result as an explicit null.
  const auto sin = convertir_producto(item("{}"));
  ASSERT_TRUE(sin);
  EXPECT_EQ(sin->id_categoria, std::nullopt);
}

// Texts are trimmed, and blank or non-text values become nullopt. Only the category also treats
// "Sin Categoría" as missing. That comparison comes after trimming, so surrounding spaces do not
// matter, but it is exact, so "Sin categoría" with a small c is kept.
TEST(ConversionProducto, TextosOpcionales) {
  const struct {
    const char* valor;
    std::optional<std::string> texto, categoria;
  } casos[] = {
      {R"(" Bebidas ")", "Bebidas", "Bebidas"},
      {R"("Sin Categoría")", "Sin Categoría", std::nullopt},
      {R"("  Sin Categoría ")", "Sin Categoría", std::nullopt},
      {R"("Sin categoría")", "Sin categoría", "Sin categoría"},
      {R"("   ")", std::nullopt, std::nullopt},
      {"7", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    Json i = item("{}");
    // All four members get the same text, which shows that the special category name stays an
    // ordinary value in the other three.
    for (const char* m : {"codigo_barras", "codigo_interno", "imagen", "categoria"}) i[m] = Json::parse(c.valor);
    const auto p = convertir_producto(i);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->codigo_barras, c.texto);
    EXPECT_EQ(p->codigo_interno, c.texto);
    EXPECT_EQ(p->imagen, c.texto);
    EXPECT_EQ(p->categoria, c.categoria);
  }
}

// Package rows are read more strictly than products: figures must be JSON numbers, so a quantity
// of "6" falls back to 1 and a price of "1500" to 0. The quantity must be above zero, which lets
// 0.5 through but turns 0 and -2 into 1. A negative price is kept. The list name is stored
// untrimmed, and an empty one stays empty.
TEST(ConversionProducto, ListaDePaquete) {
  const char* base = R"({"tipo":"lista","id_lista":3,"id_inventario":1})";
  const struct {
    const char* miembros;
    std::optional<ListaPrecio> esperada;
  } casos[] = {
      {R"({"nombre_lista":" Six ","cantidad_lista":6,"precio_venta":1500.5,"valor_descorche":300})",
       ListaPrecio{3, 1, " Six ", 6, 1500.5, 300}},
      {"{}", ListaPrecio{3, 1, std::nullopt, 1, 0, 0}},
      {R"({"nombre_lista":"","cantidad_lista":0})", ListaPrecio{3, 1, "", 1, 0, 0}},
      {R"({"nombre_lista":5,"cantidad_lista":"6"})", ListaPrecio{3, 1, std::nullopt, 1, 0, 0}},
      {R"({"cantidad_lista":-2,"precio_venta":"1500","valor_descorche":"300"})",
       ListaPrecio{3, 1, std::nullopt, 1, 0, 0}},
      {R"({"cantidad_lista":0.5,"precio_venta":-10})", ListaPrecio{3, 1, std::nullopt, 0.5, -10, 0}},
      {R"({"id_lista":"3"})", std::nullopt},
      {R"({"id_lista":null})", std::nullopt},
      {R"({"id_inventario":1.5})", std::nullopt},
      {R"({"tipo":"producto"})", std::nullopt},
      {R"({"tipo":null})", std::nullopt},
      {R"({"tipo":" lista"})", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.miembros);
    Json i = Json::parse(base);
    // The case can also replace the base members, which is how a wrong tipo or a non-integer id is
    // tested.
    i.update(Json::parse(c.miembros));
    EXPECT_EQ(convertir_lista_precio(i), c.esperada);
  }
  // Input that is not an object has no members to read and gives no row.
  EXPECT_EQ(convertir_lista_precio(Json::parse("[]")), std::nullopt);
}

// Only finite rates above zero make a row, so 0 and -5 are dropped here although the product's
// tarifa_iva does add negative rates. The tax name is trimmed and falls back to "Impuesto" when
// blank or not text. The code is kept as it stands, so " 01" keeps its space, and a code that is
// not text becomes nullopt.
TEST(ConversionProducto, FilasDeImpuesto) {
  const struct {
    const char* item;
    std::vector<ProductoImpuesto> esperadas;
  } casos[] = {
      {R"({"id_inventario":8,"nombre":"Pan","productoImpuestos":[
           {"tarifa":"19","nombre_tributo":" IVA ","codigo_tributo":" 01"},
           {"tarifa":0,"nombre_tributo":"Cero"},
           {"tarifa":8,"nombre_tributo":"  "},
           {"tarifa":-5},
           "x",
           {"tarifa":"abc"},
           {"tarifa":"1e999"},
           {"tarifa":5,"nombre_tributo":7,"codigo_tributo":3}]})",
       {{8, "IVA", " 01", 19}, {8, "Impuesto", std::nullopt, 8}, {8, "Impuesto", std::nullopt, 5}}},
      // The taxes do not depend on the product row being kept.
      {R"({"id_inventario":8,"productoImpuestos":[{"tarifa":19}]})", {{8, "Impuesto", std::nullopt, 19}}},
      {R"({"id_inventario":"8","nombre":"Pan","productoImpuestos":[{"tarifa":19}]})", {}},
      {R"({"id_inventario":8,"nombre":"Pan","tipo":"lista","id_lista":1,"productoImpuestos":[{"tarifa":19}]})", {}},
      {R"({"id_inventario":8,"nombre":"Pan","productoImpuestos":{"tarifa":19}})", {}},
      {R"({"id_inventario":8,"nombre":"Pan"})", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.item);
    // Comparing whole vectors also fixes the order: rows follow the order of the taxes in the
    // item. The item's own id_inventario, 8 in these cases, is repeated in every row and must be a
    // JSON integer, or there are no rows.
    EXPECT_EQ(convertir_impuestos(Json::parse(c.item)), c.esperadas);
  }
}

// One call splits an item into its parts. An ordinary item gives a product and its taxes but no
// package row.
TEST(ConversionProducto, ItemCompletoDaCadaParte) {
  const auto prod = convertir_item_inventario(
      Json::parse(R"({"id_inventario":8,"nombre":"Pan","productoImpuestos":[{"tarifa":5}]})"));
  EXPECT_TRUE(prod.producto);
  EXPECT_FALSE(prod.lista);
  EXPECT_EQ(prod.impuestos.size(), 1u);
  // This item also has a valid name and a tax of 5, so only its tipo can explain why the product
  // and the tax rows are left out.
  const auto paq = convertir_item_inventario(Json::parse(
      R"({"tipo":"lista","id_lista":2,"id_inventario":8,"nombre":"Pan","productoImpuestos":[{"tarifa":5}]})"));
  EXPECT_FALSE(paq.producto);
  EXPECT_TRUE(paq.lista);
  EXPECT_TRUE(paq.impuestos.empty());
}

}  // namespace
}  // namespace tindali
