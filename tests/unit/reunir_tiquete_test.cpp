/*
 * Fills an in-memory database with a sale and its related rows, calls reunir_tiquete and compares
 * the DatosTiquete it returns with values worked out by hand. The first test reads the large
 * script in venta_completa, whose rows depend on one another; the later ones insert small sales of
 * their own. A result holds either the data or an error text, so it is asserted before it is read.
 * The last two tests cover the error side.
 */
#include "impresion/reunir_tiquete.hpp"

#include <gtest/gtest.h>

#include "impresion_prueba.hpp"

namespace tindali {
namespace {

using prueba::base_en_memoria;
using prueba::sql;

// Must stay equal to the uuid written out in the script of venta_completa: a raw string cannot
// take the constant, and a mismatch would make the sale impossible to find.
constexpr const char* kUuid = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// The amounts here fit together, so change them as a set. The item totals 10500 + 11900 + 23800 +
// 1000 give 47200; less the discount of 4720 that is the total, 42480. The corkage, 2 × 5000 =
// 10000, stays outside that total but is paid: 30000 + 22480 = 42480 + 10000.
void venta_completa(Base& b) {
  sql(b, R"(
INSERT INTO config (clave, valor) VALUES
 ('sucursal_detalle', '{"nombre":" Tienda Ana ","nit":"900-1","direccion":"Calle 1","ciudad":"","telefono":5,"email":"a@b.co"}'),
 ('sesion', '{"sucursal":{"nombre":"Otra","ciudad":" Cali "},"usuario":{"id":7,"nombre":" Ana "},"empresa":"Ana SAS"}'),
 ('empleados_tabla', '[{"id":9,"nombre":"Otro"},{"id":3,"nombre":" Pedro "},{"id":3,"nombre":"Repetido"}]');
INSERT INTO producto (id, nombre, precio, tarifa_iva) VALUES (1, 'Agua', 1983, 19), (2, 'Pan', 10500, 0),
 (3, 'Ron', 23800, 19), (4, 'Bolsa', 1000, 0);
INSERT INTO producto_impuesto (id_producto, nombre, codigo, tarifa) VALUES (2, 'IVA', '01', 5), (4, 'ICA', '99', 0);
INSERT INTO monedero (id, nombre, tipo) VALUES (1, 'Caja', 'MENOR');
INSERT INTO tercero (id, nombre, documento, celular, tipo_documento, direccion) VALUES (50, 'Juan', '123', NULL, 'CC', 'Cra 1');
INSERT INTO venta (uuid, consecutivo, fecha, total, cambio, forma_pago, id_tercero, tipo_documento, descuento,
 observacion, id_empleado, cufe, resolucion_dian, descorche)
 VALUES ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 7, '2024-05-01T14:03:22-05:00', 42480, 0, 'CONTADO', 50,
 'POS_ELECTRONICO', 4720, NULL, 3, 'abc', 'Res 1', 10000);
INSERT INTO venta_item (uuid_venta, id_producto, nombre, cantidad, precio, total, id_lista, cantidad_lista, modo_lista,
 precio_lista, descorche_cant, descorche_tarifa) VALUES
 ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 2, 'Pan', 1, 10500, 10500, 3, 12, 'paq', NULL, 0, 0),
 ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 1, 'Agua x6', 6, 1983, 11900, 1, 6, NULL, 1983.33, 0, 0),
 ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 3, 'Ron', 1, 23800, 23800, 2, 24, 'und', 990, 2, 5000),
 ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 4, 'Bolsa', 1, 1000, 1000, NULL, NULL, NULL, NULL, 1, 0);
INSERT INTO venta_pago (uuid_venta, forma, valor, id_monedero) VALUES
 ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 'EFECTIVO', 30000, 1),
 ('0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b', 'TARJETA', 22480, NULL);
)");
}

TEST(ReunirTiquete, VentaCompleta) {
  Base b = base_en_memoria();
  venta_completa(b);
  // The logo is not in the database: the caller hands over its bytes and they come back unchanged
  // in d.logo.
  auto r = reunir_tiquete(b, kUuid, Bytes{1, 2});
  ASSERT_TRUE(r) << r.error();
  const DatosTiquete& d = *r;
  EXPECT_EQ(d.nombre, "Tienda Ana");
  EXPECT_EQ(d.nit, "900-1");
  EXPECT_EQ(d.direccion, "Calle 1");
  EXPECT_EQ(d.ciudad, "Cali");  // empty in the branch details: the sign-in's
  EXPECT_EQ(d.telefono, "");    // not a text
  EXPECT_EQ(d.email, "a@b.co");
  EXPECT_EQ(d.logo, (Bytes{1, 2}));
  // The sale has no cloud number, so the local consecutive 7 is printed with the prefix "L-".
  EXPECT_EQ(d.numero, "L-7");
  EXPECT_EQ(d.fecha, "2024-05-01T14:03:22-05:00");
  EXPECT_EQ(d.forma_pago, "CONTADO");
  EXPECT_EQ(d.tipo, "Documento Equivalente Electrónico POS");
  // id_empleado 3 is looked up in empleados_tabla, where it appears twice: the first match wins
  // and its name is trimmed. It differs from the signed-in user, 7, so the seller is shown beside
  // the cashier.
  EXPECT_EQ(d.vendedor, "Pedro");
  EXPECT_EQ(d.cajero, "Ana");
  EXPECT_EQ(d.empresa, "Ana SAS");
  EXPECT_EQ(d.cliente, "Juan");
  EXPECT_EQ(d.cliente_tipo_documento, "CC");
  EXPECT_EQ(d.cliente_documento, "123");
  EXPECT_EQ(d.cliente_celular, "");
  EXPECT_EQ(d.cliente_direccion, "Cra 1");
  EXPECT_EQ(d.cufe, "abc");
  EXPECT_EQ(d.resolucion, "Res 1");
  EXPECT_EQ(d.observacion, "");
  // Before the discount and without the corkage, which travels apart in d.descorche.
  EXPECT_EQ(d.subtotal, 47200);
  EXPECT_EQ(d.total, 42480);
  EXPECT_EQ(d.descuento, 4720);
  EXPECT_EQ(d.descorche, 10000);

  // Four items and one corkage line. paquetes runs parallel to lineas, so the corkage line needs
  // an empty entry too; without it the packages of later lines would shift by one.
  ASSERT_EQ(d.lineas.size(), 5u);
  ASSERT_EQ(d.paquetes.size(), 5u);
  EXPECT_EQ(d.lineas[0].nombre, "Pan");
  ASSERT_TRUE(d.paquetes[0]);  // no list price: the line's price
  EXPECT_EQ(d.paquetes[0]->unidades_paquete, 12);
  EXPECT_EQ(d.paquetes[0]->precio_unidad, 10500);
  ASSERT_TRUE(d.paquetes[1]);  // no mode counts as packages
  EXPECT_EQ(d.paquetes[1]->unidades_paquete, 6);
  EXPECT_DOUBLE_EQ(d.paquetes[1]->precio_unidad, 1983.33);
  // Mode 'und' decides here, even though the row has a list quantity of 24 and a list price.
  EXPECT_FALSE(d.paquetes[2]);  // sold by units
  // The corkage line comes right after the item that caused it, and so pushes Bolsa to index 4.
  EXPECT_EQ(d.lineas[3].nombre, "> [DESCORCHE] Servicio de descorche - Ron");
  EXPECT_EQ(d.lineas[3].cantidad, 2);
  EXPECT_EQ(d.lineas[3].precio, 5000);
  EXPECT_EQ(d.lineas[3].total, 10000);
  EXPECT_FALSE(d.paquetes[3]);
  EXPECT_EQ(d.lineas[4].nombre, "Bolsa");  // corkage without a fee adds no line
  EXPECT_FALSE(d.paquetes[4]);

  // Tax part of the discounted totals (factor 0.9), in first-seen order: 10500·0.9/1.05·5% and
  // (11900 + 23800)·0.9/1.19·19%.
  using P = std::pair<std::string, std::int64_t>;
  // Rows in producto_impuesto take precedence over tarifa_iva: Pan is taxed at 5 although its
  // product row says 0. Agua and Ron have no such rows and fall back to their 19. Bolsa's tax at
  // rate 0 adds no entry. In numbers, 9450 / 1.05 = 9000 gives 450, and 32130 / 1.19 = 27000 gives
  // 5130.
  EXPECT_EQ(d.impuestos, (std::vector<P>{{"IVA (5%)", 450}, {"IVA (19%)", 5130}}));
  // A payment tied to a monedero shows that row's name, Caja, in place of its form; one without it
  // keeps the form.
  EXPECT_EQ(d.pagos, (std::vector<P>{{"Caja", 30000}, {"TARJETA", 22480}}));
}

// With two taxes on one product the price is divided once by 1 plus the sum of the rates, then
// each tax is taken from that same base. Dividing by each rate in turn would give other figures.
// Each tax is rounded on its own, so 1893 + 847 = 2740 while the unrounded sum is 2739.22.
TEST(ReunirTiquete, VariosImpuestosYTarifaDecimal) {
  Base b = base_en_memoria();
  sql(b, R"(
INSERT INTO producto (id, nombre, precio, tarifa_iva) VALUES (5, 'Licor', 12700, 19);
INSERT INTO producto_impuesto (id_producto, nombre, codigo, tarifa) VALUES (5, 'IVA', '01', 19), (5, 'INC', '04', 8.5);
INSERT INTO venta (uuid, fecha, total) VALUES ('u-1', 'x', 12700);
INSERT INTO venta_item (uuid_venta, id_producto, nombre, cantidad, precio, total) VALUES ('u-1', 5, 'Licor', 1, 12700, 12700);
)");
  auto r = reunir_tiquete(b, "u-1", {});
  ASSERT_TRUE(r) << r.error();
  // 12700 / 1.275 = 9960.78…: 19% gives 1892.55 → 1893, 8.5% gives 846.67 → 847.
  using P = std::pair<std::string, std::int64_t>;
  EXPECT_EQ(r->impuestos, (std::vector<P>{{"IVA (19%)", 1893}, {"INC (8.5%)", 847}}));
}

TEST(ReunirTiquete, NumeroTipoYDefectos) {
  // nube, consecutivo and tipo are SQL literals pasted into the INSERT, so texts carry their own
  // quotes and NULL has none.
  struct Caso {
    const char* nube;
    const char* consecutivo;
    const char* tipo;
    const char* numero;
    const char* titulo;
  };
  // The number is the cloud's if it is not blank, else "L-" and the consecutive, else the last
  // eight characters of the uuid. A document type that is not recognised gets the title Factura
  // POS.
  const Caso casos[] = {
      {"'FE-100'", "7", "'FACTURA_ELECTRONICA'", "FE-100", "Factura electrónica de venta"},
      {"'  '", "NULL", "'CONSIGNACION'", "3f4a5b99", "Consignación entregada"},
      {"NULL", "12", "'FACTURA_POS'", "L-12", "Factura POS"},
      {"NULL", "NULL", "'OTRA'", "3f4a5b99", "Factura POS"},
  };
  for (const auto& c : casos) {
    Base b = base_en_memoria();
    // The other data is unusable on purpose: customer 99 does not exist, the user's name is a
    // number, and sucursal_detalle is an array instead of an object. Each must lead to a default
    // or an empty text, not to an error.
    sql(b, std::string("INSERT INTO venta (uuid, fecha, total, num_documento_nube, consecutivo, tipo_documento,"
                       " id_tercero, id_empleado) VALUES ('0190a1b2-c3d4-7e5f-8a9b-0c1d3f4a5b99', '', 0, ") +
               c.nube + ", " + c.consecutivo + ", " + c.tipo + ", 99, 7);" +
               R"(INSERT INTO config (clave, valor) VALUES ('sesion', '{"usuario":{"id":7,"nombre":5}}'),
                  ('empleados_tabla', '[{"id":7,"nombre":"Yo"}]'), ('sucursal_detalle', '[1]');)");
    auto r = reunir_tiquete(b, "0190a1b2-c3d4-7e5f-8a9b-0c1d3f4a5b99", {});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->numero, c.numero) << c.nube;
    EXPECT_EQ(r->tipo, c.titulo) << c.tipo;
    // Unknown customer: the final consumer. The seller is the cashier: no seller line.
    EXPECT_EQ(r->cliente, "Consumidor Final");
    EXPECT_EQ(r->cliente_documento, "222222222222");
    EXPECT_EQ(r->vendedor, "");
    EXPECT_EQ(r->cajero, "");
    EXPECT_EQ(r->nombre, "");
    EXPECT_TRUE(r->lineas.empty());
    EXPECT_TRUE(r->impuestos.empty());
    EXPECT_TRUE(r->pagos.empty());
  }
}

TEST(ReunirTiquete, VentaInexistenteEsError) {
  Base b = base_en_memoria();
  auto r = reunir_tiquete(b, "no-existe", {});
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

TEST(ReunirTiquete, FalloDeLecturaDeItemsEsError) {
  Base b = base_en_memoria();
  // The sale row exists, so the failure comes from the dropped payments table. It must surface as
  // an error naming that table, not as a receipt without payments.
  sql(b, "INSERT INTO venta (uuid, fecha, total) VALUES ('u', '', 0); DROP TABLE venta_pago;");
  auto r = reunir_tiquete(b, "u", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("venta_pago"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace tindali
