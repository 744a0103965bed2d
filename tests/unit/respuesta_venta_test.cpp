// Reading the cloud's answer to an uploaded sale.
#include <gtest/gtest.h>

#include "sesion/respuesta_venta.hpp"
#include "sesion/texto_de_valor.hpp"

namespace tindali {
namespace {

// Both sides are JSON text. The expected one is parsed before comparing, so its spacing does not
// matter.
struct Caso {
  const char* respuesta;
  const char* esperado;  // {id_nube, numero, cufe, qr_url, resolucion}
};

// Writes a missing field as null instead of leaving it out, so each case states all five fields
// and an unexpected value cannot go unnoticed.
Json como_json(const DocumentoNube& d) {
  auto o = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  return Json{{"id_nube", o(d.id_nube)}, {"numero", o(d.numero)}, {"cufe", o(d.cufe)}, {"qr_url", o(d.qr_url)},
              {"resolucion", o(d.resolucion)}};
}

// The number comes from the first electronic invoice, as prefix-number (FE and 45 give FE-45) or
// alone when the prefix is empty. Without an invoice it is # and the cloud id, as in #77, and with
// neither it is null. Blank text counts as missing, so a CUFE of two spaces gives way to the next
// place, c2.
TEST(RespuestaVenta, CasosDeLectura) {
  const Caso casos[] = {
      {R"({"venta_id":981,"recibo":{"facturaElectronicas":[{"num_factura":45,"cufe":"abc",
          "resolucionDianIdResolucion":{"prefijo":"FE","num_resolucion":"r"}}]}})",
       R"({"id_nube":981,"numero":"FE-45","cufe":"abc","qr_url":null,"resolucion":"r"})"},
      {R"({"venta":{"id":77}})", R"({"id_nube":77,"numero":"#77","cufe":null,"qr_url":null,"resolucion":null})"},
      {R"({"factura_electronica":{"data":{"data":{"cufe":" x1 "}}}})",
       R"({"id_nube":null,"numero":null,"cufe":"x1","qr_url":null,"resolucion":null})"},
      // venta_id not an integer: the nested id; the first CUFE path found wins; a number with no prefix.
      {R"({"venta_id":"12","venta":{"id":13},"recibo":{"cufe":"  ","qr_url":"q1"},"factura_electronica":{"cufe":"c2",
          "data":{"qr_url":"q3"}},"recibo2":1})",
       R"({"id_nube":13,"numero":"#13","cufe":"c2","qr_url":"q1","resolucion":null})"},
      {R"({"venta_id":5.0,"recibo":{"facturaElectronicas":[{"num_factura":"  0099 ","qr_url":"qf",
          "resolucionDianIdResolucion":{"prefijo":"","num_resolucion":18764}}]}})",
       R"({"id_nube":null,"numero":"0099","cufe":null,"qr_url":"qf","resolucion":"18764"})"},
      // Too large for 64 signed bits, booleans, an empty list: nothing.
      {R"({"venta_id":9223372036854775808,"venta":{"id":true},"recibo":{"facturaElectronicas":[]}})",
       R"({"id_nube":null,"numero":null,"cufe":null,"qr_url":null,"resolucion":null})"},
      {R"([1,2])", R"({"id_nube":null,"numero":null,"cufe":null,"qr_url":null,"resolucion":null})"},
      {R"(null)", R"({"id_nube":null,"numero":null,"cufe":null,"qr_url":null,"resolucion":null})"},
      {R"({"venta_id":-4,"recibo":{"facturaElectronicas":{"num_factura":1}}})",
       R"({"id_nube":-4,"numero":"#-4","cufe":null,"qr_url":null,"resolucion":null})"},
  };
  // Answers of the wrong shape, such as a list or null, must give empty fields and not throw.
  for (const auto& c : casos)
    EXPECT_EQ(como_json(leer_respuesta_venta(Json::parse(c.respuesta))), Json::parse(c.esperado)) << c.respuesta;
}

// Text is trimmed at both ends, including the non-breaking space, while inner spaces stay.
// Integers become decimal text.
TEST(RespuestaVenta, TextoDeUnValor) {
  EXPECT_EQ(texto_de_valor(Json("\u00a0 a b\t")), "a b");
  // Written as a subtraction because the literal 9223372036854775808 does not fit a long long
  // before the minus sign applies.
  EXPECT_EQ(texto_de_valor(Json(-9223372036854775807LL - 1)), "-9223372036854775808");
  // Unsigned in type but within the signed range, so it is accepted; 18446744073709551615 below is
  // beyond it and gives nothing.
  EXPECT_EQ(texto_de_valor(Json(9223372036854775807ULL)), "9223372036854775807");
  for (const char* nada : {R"("")", R"("   ")", "1.5", "1e3", "true", "null", "{}", "[]", "18446744073709551615"})
    EXPECT_FALSE(texto_de_valor(Json::parse(nada))) << nada;
}

}  // namespace
}  // namespace tindali
