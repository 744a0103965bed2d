// The sign-in and shift commands are in the one table, with the kind that decides where they run.
#include <gtest/gtest.h>

#include "comun/tienda_prueba.hpp"
#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"

namespace tindali {
namespace {

// Looks the commands up without registering a core, since finding an entry does not need one. The
// null check is an ASSERT because the next line dereferences the pointer.
TEST(ComandosNube, EnLaTablaConSuTipo) {
  Despachador d(tabla_comandos(), 1);
  const std::vector<std::pair<const char*, Tipo>> esperados = {
      {"estado_sesion", Tipo::T},  {"iniciar_sesion", Tipo::B}, {"elegir_sucursal", Tipo::T},
      {"verificar_sesion", Tipo::B}, {"cerrar_sesion", Tipo::B}, {"turno_activo", Tipo::B},
      {"descorche_estado", Tipo::T}, {"abrir_turno", Tipo::B},   {"cierre_preview", Tipo::B},
      {"cerrar_turno", Tipo::B}};
  for (const auto& [nombre, tipo] : esperados) {
    const Comando* c = d.buscar(nombre);
    ASSERT_NE(c, nullptr) << nombre;
    EXPECT_EQ(c->tipo, tipo) << nombre;
  }
}

TEST(ComandosNube, ArgumentosMalFormadosNoLleganAlManejador) {
  pruebas::TiendaPrueba tienda;
  Despachador d(tabla_comandos(), 1);
  d.registrar(tienda.nucleo);
  // `nombra` is the argument that the message must mention. The cases cover a wrong type (text for
  // a boolean, 1.5 for an integer) and a missing key; `notas` is required even when `monto` is
  // present.
  struct Caso {
    const char* comando;
    Json args;
    const char* nombra;
  };
  for (const Caso& c : std::vector<Caso>{
           {"iniciar_sesion", Json{{"identificador", "a"}, {"clave", "b"}, {"local", "no"}}, "local"},
           {"iniciar_sesion", Json{{"clave", "b"}, {"local", false}}, "identificador"},
           {"elegir_sucursal", Json{{"id", 1.5}}, "id"},
           {"abrir_turno", Json::object(), "monto"},
           {"cerrar_turno", Json{{"monto", 1}}, "notas"},
       }) {
    std::optional<Respuesta> r;
    d.despachar(c.comando, c.args, [&r](Respuesta x) { r = std::move(x); });
    ASSERT_TRUE(r.has_value()) << c.comando;  // refused at once, before any task starts
    ASSERT_FALSE(*r) << c.comando;
    EXPECT_NE(r->error().find(c.nombra), std::string::npos) << r->error();
  }
  // A well-formed call gets through the same path and is answered before `despachar` returns, so
  // the local `r` can be read right away. With no shift stored, the answer is inactive with shift
  // 0.
  std::optional<Respuesta> r;
  d.despachar("descorche_estado", Json::object(), [&r](Respuesta x) { r = std::move(x); });
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(**r, Json({{"activo", false}, {"turno", 0}}));
}

}  // namespace
}  // namespace tindali
