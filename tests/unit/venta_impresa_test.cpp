// The road of one sale: stored by guardar_venta, then printed from what was stored.
#include <gtest/gtest.h>

#include "caja_prueba.hpp"
#include "impresion/imprimir.hpp"

namespace tindali::pruebas {
namespace {

using namespace std::string_literals;

class SpoolerMemoria final : public Spooler {
public:
  Resultado<std::vector<std::string>> impresoras() override { return std::vector<std::string>{}; }
  Resultado<> enviar(const std::string&, std::span<const std::uint8_t> b) override {
    trabajos.emplace_back(b.begin(), b.end());
    return {};
  }
  std::vector<std::string> trabajos;
};

class VentaImpresa : public CajaPrueba {};

TEST_F(VentaImpresa, LaVentaGuardadaSaleEnElTiquete) {
  {
    auto b = nucleo_->base();
    sql(*b, R"(
INSERT INTO producto (id, nombre, precio, existencia, activo, descorche) VALUES
  (1, 'Pan', 3000, 10, 1, 0), (3, 'Cerveza', 1000, 50, 1, 5000);
INSERT INTO lista_precio (id, id_inventario, nombre, cantidad, precio, descorche) VALUES (10, 3, 'Six-pack', 6, 916.67, 3000);
INSERT INTO config (clave, valor) VALUES ('descorche_activo', 'SI'), ('impresion', '{"impresora":"Termica"}');
)");
  }
  auto r = invocar("guardar_venta",
                   {{"items", Json::array({{{"id_producto", 1}, {"cantidad", 2}},
                                           {{"id_producto", 3}, {"cantidad", 6}, {"id_lista", 10}, {"descorche", 2}}})},
                    {"pagos", Json::array({{{"forma", "EFECTIVO"}, {"valor", 20000}, {"id_monedero", 2}}})},
                    {"datos", {{"descuento", 500}}}});
  ASSERT_TRUE(r) << r.error();
  SpoolerMemoria spooler;
  auto p = imprimir_venta(*nucleo_, (*r)["uuid"].get<std::string>(), std::nullopt, spooler);
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(spooler.trabajos.size(), 1u);
  const std::string& t = spooler.trabajos[0];
  const std::string sp10(10, ' '), sp11(11, ' ');
  // 80 mm: 48 columns. Branch and cashier from the sign-in; the first local number.
  EXPECT_NE(t.find("Centro\n"), std::string::npos);
  EXPECT_NE(t.find("N\xB0 :" + std::string(41, ' ') + "L-1\n"), std::string::npos);
  EXPECT_NE(t.find("Cajero :" + std::string(37, ' ') + "Ana\n"), std::string::npos);
  EXPECT_NE(t.find("$ 3.000,00" + sp10 + "cant: 2" + sp11 + "$ 6.000,00\n"), std::string::npos);
  // Six bottles from a six-pack at 916,67 a bottle: one pack of 5 500.
  EXPECT_NE(t.find("Paq: 1 \xB7 Und: 6 \xB7 $ 916,67 c/u\n"), std::string::npos);
  EXPECT_NE(t.find("$ 5.500,00" + sp10 + "cant: 6" + sp11 + "$ 5.500,00\n"), std::string::npos);
  // Two corkages at the list's 3 000, after their line and outside the fiscal total.
  EXPECT_NE(t.find("> [DESCORCHE] Servicio de descorche - "), std::string::npos);
  EXPECT_NE(t.find("$ 3.000,00" + sp10 + "cant: 2" + sp11 + "$ 6.000,00\n\x1B\x61\x00="s), std::string::npos);
  EXPECT_NE(t.find("N\xB0 ITEMS:" + std::string(38, ' ') + "2\n"), std::string::npos);
  EXPECT_NE(t.find("SUB TOTAL:" + std::string(27, ' ') + "$ 11.500,00\n"), std::string::npos);
  EXPECT_NE(t.find("DESCUENTO:" + std::string(30, ' ') + "$ 500,00\n"), std::string::npos);
  EXPECT_NE(t.find("DEVOLUCION:" + std::string(27, ' ') + "$ 3.000,00\n"), std::string::npos);
  EXPECT_NE(t.find("TOTAL FISCAL:" + std::string(24, ' ') + "$ 11.000,00\n"), std::string::npos);
  EXPECT_NE(t.find("TOTAL A COBRAR:" + std::string(22, ' ') + "$ 17.000,00\n"), std::string::npos);
  // Paid in cash with the drawer on: the pulse closes the receipt.
  EXPECT_TRUE(t.ends_with("\x1D\x56\x42\x00\x1B\x70\x00\x19\xFA"s));
}

}  // namespace
}  // namespace tindali::pruebas
