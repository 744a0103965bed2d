// The command dispatcher: names, argument decoding, and which thread runs what.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "comun/tienda_prueba.hpp"
#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"

namespace tindali {
namespace {

// Turns the callback into a blocking call, whether the answer comes inside despachar or from
// another thread. The callback must run exactly once: without it get() waits for ever, and a
// second set_value throws. Capturing p by reference holds because this frame stays until the
// answer has arrived.
Respuesta llamar(Despachador& d, std::string_view nombre, const Json& args) {
  std::promise<Respuesta> p;
  auto f = p.get_future();
  d.despachar(nombre, args, [&p](Respuesta r) { p.set_value(std::move(r)); });
  return f.get();
}

// A null argument value is read as an object without members, so it reports the missing q just as
// {} does, while an array is refused as a whole. The store is registered first, so that the errors
// can only come from the name or the arguments.
TEST(Despachador, ArgumentosMalFormadosNoLleganAlComando) {
  pruebas::TiendaPrueba t;
  Despachador d(tabla_comandos());
  d.registrar(t.nucleo);
  struct Caso {
    const char* nombre;
    Json args;
    const char* error;
  } casos[] = {
      {"buscar_productos", Json::object(), "el comando buscar_productos requiere el argumento q"},
      {"buscar_productos", nullptr, "el comando buscar_productos requiere el argumento q"},
      {"buscar_productos", {{"q", "pan"}, {"desde", "60"}},
       "argumento desde inválido para el comando buscar_productos: se esperaba un entero, llegó texto"},
      {"buscar_productos", {{"q", "pan"}, {"desde", 1.5}},
       "argumento desde inválido para el comando buscar_productos: se esperaba un entero, llegó un número con decimales"},
      {"contar_productos", {{"q", 7}},
       "argumento q inválido para el comando contar_productos: se esperaba texto, llegó un entero"},
      {"contar_productos", {{"q", "x"}, {"categoria", true}},
       "argumento categoria inválido para el comando contar_productos: se esperaba texto, llegó un booleano"},
      {"categorias", Json::array({1}),
       "argumentos inválidos para el comando categorias: se esperaba un objeto, llegó una lista"},
      {"borrar_todo", Json::object(), "comando desconocido: borrar_todo"},
      {"buscar_producto", {{"q", ""}}, "comando desconocido: buscar_producto"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre + std::string(" ") + c.args.dump());
    auto r = llamar(d, c.nombre, c.args);
    // Must be an ASSERT: reading error() from an answer that holds a value is undefined behaviour.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

// Null and absent must mean the same for categoria and desde. The last count, 3 of the 14 demo
// products, shows that a category which is given does narrow the search.
TEST(Despachador, OpcionalesNulosOAusentesBuscanEnTodo) {
  pruebas::TiendaPrueba t;
  Despachador d(tabla_comandos());
  d.registrar(t.nucleo);
  // Loads the products that every later count depends on, so a wrong number here ends the test.
  ASSERT_EQ(llamar(d, "cargar_productos_demo", nullptr).value(), 14);
  EXPECT_EQ(llamar(d, "contar_productos", {{"q", ""}}).value(), 14);
  EXPECT_EQ(llamar(d, "contar_productos", {{"q", ""}, {"categoria", nullptr}}).value(), 14);
  EXPECT_EQ(llamar(d, "buscar_productos", {{"q", ""}, {"categoria", nullptr}, {"desde", nullptr}}).value().size(), 14u);
  EXPECT_EQ(llamar(d, "contar_productos", {{"q", ""}, {"categoria", "Granos"}}).value(), 3);
}

// A table of our own: a slow cloud-like command and a quick local one, both counting their runs.
std::atomic<int> corridas{0};
// Points to a promise on the stack of the running test. It must be set before "lento" is
// dispatched, and the promise must live until that task has answered.
std::promise<void>* soltar_lento = nullptr;
std::atomic<std::thread::id> hilo_lento;

// Each entry works in two stages: the outer function decodes the arguments and the Tarea it
// returns does the work. An error in the first stage leaves nothing to run. The functions capture
// nothing from a test, so the tests reach them through the globals above.
constexpr std::array kTablaPrueba = {
    Comando{"lento", Tipo::B,
            [](const Argumentos&) -> std::expected<Tarea, std::string> {
              return Tarea([](Nucleo&) -> Respuesta {
                hilo_lento = std::this_thread::get_id();
                // Holds the task until the test releases it. A promise gives out its future only
                // once, so each run of "lento" needs a new promise.
                soltar_lento->get_future().wait();
                ++corridas;
                return Json("lento");
              });
            }},
    Comando{"rapido", Tipo::T,
            [](const Argumentos& a) -> std::expected<Tarea, std::string> {
              auto n = a.entero("n");
              // Returns before a Tarea exists, which is why a missing n leaves corridas untouched.
              if (!n) return std::unexpected(n.error());
              // Copies the number into the task, so the task does not depend on the arguments it
              // was decoded from.
              return Tarea([n = *n](Nucleo& nucleo) -> Respuesta {
                auto base = nucleo.base();  // the store is free: the slow command holds no lock
                ++corridas;
                return Json(n * 2);
              });
            }},
};

// The order is the test: "lento" is dispatched and waits, "rapido" answers 42 meanwhile, and only
// then is "lento" released.
TEST(Despachador, UnComandoLentoDeFondoNoDetieneLosInmediatos) {
  pruebas::TiendaPrueba t;
  Despachador d(kTablaPrueba);
  d.registrar(t.nucleo);
  // The counter is shared by the tests of this process, so each one that reads it starts from
  // zero.
  corridas = 0;
  std::promise<void> soltar;
  soltar_lento = &soltar;
  std::promise<Respuesta> respuesta_lenta;
  auto lenta = respuesta_lenta.get_future();
  d.despachar("lento", nullptr, [&](Respuesta r) { respuesta_lenta.set_value(std::move(r)); });

  bool respondio = false;
  d.despachar("rapido", {{"n", 21}}, [&](Respuesta r) {
    respondio = true;
    EXPECT_EQ(r.value(), 42);
  });
  EXPECT_TRUE(respondio) << "a kind T command answers before despachar returns";
  // A wait of zero only looks at the state. It must come before the release below, since
  // afterwards the slow answer could already be there.
  EXPECT_EQ(lenta.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // Without this release the get() on the next line would never return.
  soltar.set_value();
  EXPECT_EQ(lenta.get().value(), "lento");
  // The task stored its thread before it answered, so after get() the value is final.
  EXPECT_NE(hilo_lento.load(), std::this_thread::get_id());
  EXPECT_EQ(corridas, 2);
}

// Covers two refusals that come before the task: no store registered, and a call that passes m
// where n is required. The count of 0 at the end covers both.
TEST(Despachador, SinArgumentoValidoOSinBaseNadaCorre) {
  corridas = 0;
  Despachador sin_base(kTablaPrueba);
  auto r = llamar(sin_base, "rapido", {{"n", 1}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "la base de datos todavía no está abierta");

  pruebas::TiendaPrueba t;
  Despachador d(kTablaPrueba);
  d.registrar(t.nucleo);
  r = llamar(d, "rapido", {{"m", 1}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "el comando rapido requiere el argumento n");
  EXPECT_EQ(corridas, 0);
}

}  // namespace
}  // namespace tindali
