// The upload, customer and consignment commands are in the one table with their kind, and refuse
// malformed arguments before any handler runs.
#include <gtest/gtest.h>

#include "comun/tienda_prueba.hpp"
#include "comandos/comandos.hpp"
#include "db/guardar_venta.hpp"
#include "nucleo/despachador.hpp"
#include "sesion/consignacion.hpp"

namespace tindali {
namespace {

// A command missing from the table, or moved to another kind, fails here by name. No core is
// registered because nothing is run.
TEST(ComandosSubida, EnLaTablaConSuTipo) {
  Despachador d(tabla_comandos(), 1);
  const std::vector<std::pair<const char*, Tipo>> esperados = {
      {"sincronizar_venta", Tipo::B}, {"sincronizar_pendientes", Tipo::B}, {"buscar_terceros", Tipo::T},
      {"lista_precio_tercero", Tipo::T}, {"crear_tercero", Tipo::B},       {"entregar_consignacion", Tipo::B}};
  for (const auto& [nombre, tipo] : esperados) {
    const Comando* c = d.buscar(nombre);
    ASSERT_NE(c, nullptr) << nombre;
    EXPECT_EQ(c->tipo, tipo) << nombre;
  }
}

TEST(ComandosSubida, ArgumentosMalFormadosNoLleganAlManejador) {
  pruebas::TiendaPrueba tienda;
  Despachador d(tabla_comandos(), 1);
  d.registrar(tienda.nucleo);
  // A correct item shared by the consignment cases, so that what gets refused is the argument
  // named in `nombra` and not the item.
  const Json item = {{"id_producto", 1}, {"cantidad", 1}};
  struct Caso {
    const char* comando;
    Json args;
    const char* nombra;
  };
  // Each row has one defect. The checks reach inside the list: an item without `id_producto` is
  // refused by that inner name. Optional arguments such as `anticipo` or `fechaLimite` may be left
  // out, as other rows do, but must have the right type when sent.
  for (const Caso& c : std::vector<Caso>{
           {"sincronizar_venta", Json::object(), "uuid"},
           {"sincronizar_venta", Json{{"uuid", "u"}, {"revertirSiError", "si"}}, "revertirSiError"},
           {"buscar_terceros", Json{{"q", 5}}, "q"},
           {"lista_precio_tercero", Json{{"idTercero", "5"}}, "idTercero"},
           {"crear_tercero", Json{{"datos", "x"}}, "datos"},
           {"entregar_consignacion", Json{{"items", Json::array({item})}}, "idTercero"},
           {"entregar_consignacion", Json{{"items", Json::array({{{"cantidad", 1}}})}, {"idTercero", 2}}, "id_producto"},
           {"entregar_consignacion", Json{{"items", Json::array({item})}, {"idTercero", 2}, {"anticipo", 1.5}}, "anticipo"},
           {"entregar_consignacion", Json{{"items", Json::array({item})}, {"idTercero", 2}, {"idMonedero", "3"}}, "idMonedero"},
           {"entregar_consignacion", Json{{"items", Json::array({item})}, {"idTercero", 2}, {"fechaLimite", 3}}, "fechaLimite"},
       }) {
    // `r` stays empty until the callback runs, so a value right after `despachar` shows that the
    // refusal was immediate.
    std::optional<Respuesta> r;
    d.despachar(c.comando, c.args, [&r](Respuesta x) { r = std::move(x); });
    ASSERT_TRUE(r.has_value()) << c.comando;  // refused at once, before any task starts
    ASSERT_FALSE(*r) << c.comando;
    EXPECT_NE(r->error().find(c.nombra), std::string::npos) << r->error();
  }
}

// An advance is a payment too: above the ceiling it is refused before the cloud is asked anything.
TEST(ComandosSubida, UnAnticipoSobreElTopeSeRechazaAntesDeLaNube) {
  // Calls the function directly, without the dispatcher, with an item and a customer filled in so
  // that the advance is what gets refused. One unit over `kMaximoPagos` is the smallest excess,
  // and matching the exact message tells this refusal apart from a later failure.
  pruebas::TiendaPrueba tienda;
  Consignacion c;
  ItemNuevo item;
  item.id_producto = 1;
  item.cantidad = 1;
  c.items = {item};
  c.id_tercero = 2;
  c.anticipo = kMaximoPagos + 1;
  auto r = entregar_consignacion(*tienda.nucleo, c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kPagosDemasiadoGrandes);
}

}  // namespace
}  // namespace tindali
