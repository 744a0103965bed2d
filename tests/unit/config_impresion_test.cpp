/*
 * Checks the print settings, kept as one JSON text under the key "impresion". Reading is
 * forgiving: a missing key takes its default, and one value of the wrong type discards the whole
 * stored text in favour of the defaults. Saving is strict about types but not about ranges, and
 * replaces the previous settings instead of merging with them. The saving tests go through the
 * command table with `correr`, each on a core with its own base.
 */
#include "impresion/config_impresion.hpp"

#include <gtest/gtest.h>

#include "db/config.hpp"
#include "impresion/comandos_impresion.hpp"
#include "impresion_prueba.hpp"
#include "comandos/comandos.hpp"

namespace tindali {
namespace {

using prueba::base_en_memoria;

// The full set of defaults in the order they are written. Some tests compare it as text, so a new
// setting must be added here at the same position as in the output.
constexpr std::string_view kDefectos =
    R"({"impresora":null,"ancho_mm":80,"tipo":"TICKET","al_finalizar":"IMPRIMIR","copias":1,)"
    R"("preguntar_copias":false,"abrir_cajon":true,"imprimir_logo":true,"letra_grande":false,)"
    R"("monedero_defecto":null,"encabezado":"","pie":"","tipo_documento_defecto":"FACTURA_POS",)"
    R"("forma_pago_defecto":"CONTADO","ean":{"activo":true,"prefijos":["20"],"digitos_plu":5,)"
    R"("contenido":"PESO","decimales":3}})";

// Compared as text, because a comparison of parsed values could miss a change in the format.
TEST(ConfigImpresion, BaseNuevaDaLosDefectosEnElOrdenFijo) {
  Base b = base_en_memoria();
  EXPECT_EQ(escribir_json(a_json(leer_config_impresion(b))), kDefectos);
}

// What is stored under "impresion" and what reading it gives.
struct CasoLectura {
  const char* nombre;
  const char* guardado;
  const char* esperado_cambios;  // JSON merged over the defaults; null: all defaults
};

TEST(ConfigImpresion, LecturaPorClaveOTodoPorDefecto) {
  // Several failing rows carry a valid `impresora` next to the bad value, which shows that the
  // good keys are lost too. 4294967296 is 2^32, one more than an unsigned 32-bit number holds. A
  // partial `ean` is completed key by key, unknown keys are ignored, and `monedero_defecto`
  // accepts negatives.
  const CasoLectura casos[] = {
      {"texto donde va número", R"({"impresora":"Termica","copias":"2"})", nullptr},
      {"negativo en sin signo", R"({"impresora":"Termica","ancho_mm":-58})", nullptr},
      {"decimal en entero", R"({"copias":2.5})", nullptr},
      {"u32 desbordado", R"({"copias":4294967296})", nullptr},
      {"valor plano número", "5", nullptr},
      {"valor plano nulo", "null", nullptr},
      {"lista", "[1,2]", nullptr},
      {"no es JSON", "{impresora", nullptr},
      {"ean nulo", R"({"impresora":"T","ean":null})", nullptr},
      {"prefijo no texto", R"({"impresora":"T","ean":{"prefijos":[20]}})", nullptr},
      {"sin ean", R"({"impresora":"T","copias":3})", R"({"impresora":"T","copias":3})"},
      {"ean sin prefijos", R"({"ean":{"digitos_plu":6,"activo":false}})",
       R"({"ean":{"activo":false,"prefijos":["20"],"digitos_plu":6,"contenido":"PESO","decimales":3}})"},
      {"claves desconocidas", R"({"otra":1,"letra_grande":true,"monedero_defecto":-4})",
       R"({"letra_grande":true,"monedero_defecto":-4})"},
      {"impresora nula explícita", R"({"impresora":null,"pie":" gracias "})", R"({"pie":" gracias "})"},
  };
  for (const auto& c : casos) {
    Base b = base_en_memoria();
    ASSERT_TRUE(config_guardar(b, "impresion", std::string_view(c.guardado)));
    Json esperado = *leer_json(kDefectos);
    // In a merge patch a null deletes the key, so the row with an explicit null printer lists only
    // `pie` as its change and leaves the default null in place.
    if (c.esperado_cambios) esperado.merge_patch(*leer_json(c.esperado_cambios));
    EXPECT_EQ(a_json(leer_config_impresion(b)), esperado) << c.nombre;
  }
}

// The command path: what the page sends and what it gets back.
Respuesta correr(Nucleo& n, std::string_view comando, const Json& args) {
  for (const auto& c : tabla_comandos()) {
    if (c.nombre != comando) continue;
    Argumentos a(comando, args);
    auto tarea = c.preparar(a);
    if (!tarea) return std::unexpected(tarea.error());
    return (*tarea)(n);
  }
  return std::unexpected(std::string("sin comando"));
}

std::shared_ptr<Nucleo> nucleo() { return std::make_shared<Nucleo>(Ajustes{}, base_en_memoria(), Plataforma{}); }

TEST(ConfigImpresion, GuardarParcialCompletaConDefectosNoConLoAnterior) {
  auto n = nucleo();
  // The first save sets `copias` to 3 and `pie` to "x". The second sends neither, so they must
  // return to 1 and empty text.
  ASSERT_TRUE(correr(*n, "guardar_config_impresion", *leer_json(R"({"config":{"copias":3,"pie":"x"}})")));
  auto r = correr(*n, "guardar_config_impresion", *leer_json(R"({"config":{"impresora":"Termica"}})"));
  ASSERT_TRUE(r) << r.error();
  Json esperado = *leer_json(kDefectos);
  esperado["impresora"] = "Termica";
  EXPECT_EQ(escribir_json(*r), escribir_json(esperado));
  // Stored as that same compact text, and read back by the command.
  auto base = n->base();
  EXPECT_EQ(*config_leer(*base, "impresion").value(), escribir_json(esperado));
}

TEST(ConfigImpresion, GuardarSinValidarNiAcotar) {
  auto n = nucleo();
  // Values are stored as sent, even a two-digit PLU, which is only brought into range when a label
  // is read. An empty prefix list is also kept as such; it differs from a missing one, which would
  // give ["20"].
  auto r = correr(*n, "guardar_config_impresion",
                  *leer_json(R"({"config":{"copias":9,"ancho_mm":57,"ean":{"digitos_plu":2,"prefijos":[]}}})"));
  ASSERT_TRUE(r) << r.error();
  auto leido = correr(*n, "config_impresion", Json());
  ASSERT_TRUE(leido);
  EXPECT_EQ((*leido)["copias"], 9);
  EXPECT_EQ((*leido)["ancho_mm"], 57);
  EXPECT_EQ((*leido)["ean"]["digitos_plu"], 2);
  EXPECT_EQ((*leido)["ean"]["prefijos"], Json::array());
  ASSERT_TRUE(correr(*n, "guardar_config_impresion", *leer_json(R"({"config":{"copias":0}})")));
  EXPECT_EQ((*correr(*n, "config_impresion", Json()))["copias"], 0);
}

TEST(ConfigImpresion, TipoErroneoAlGuardarFallaYNoGuardaNada) {
  // The same kinds of mistake that fall back to defaults on reading are errors here. The last one
  // is valid JSON but a text instead of an object.
  for (const char* malo : {R"({"copias":-1})", R"({"impresora":5})", R"({"abrir_cajon":"si"})",
                           R"({"ean":{"decimales":"3"}})", R"("texto")"}) {
    auto n = nucleo();
    // "Antes" is saved first so that the check at the end can tell an untouched setting from one
    // reset to its default, null.
    ASSERT_TRUE(correr(*n, "guardar_config_impresion", *leer_json(R"({"config":{"impresora":"Antes"}})")));
    auto r = correr(*n, "guardar_config_impresion", Json{{"config", *leer_json(malo)}});
    ASSERT_FALSE(r) << malo;
    EXPECT_TRUE(r.error().starts_with("argumento config inválido para el comando guardar_config_impresion"))
        << r.error();
    EXPECT_EQ((*correr(*n, "config_impresion", Json()))["impresora"], "Antes") << malo;
  }
  auto n = nucleo();
  // A missing argument has its own message, different from the one for an argument of the wrong
  // type.
  auto falta = correr(*n, "guardar_config_impresion", Json::object());
  ASSERT_FALSE(falta);
  EXPECT_EQ(falta.error(), "el comando guardar_config_impresion requiere el argumento config");
}

}  // namespace
}  // namespace tindali
