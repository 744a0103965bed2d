// Customer records of the cloud as `tercero` rows.
#include "sesion/conversion_tercero.hpp"

#include <gtest/gtest.h>

namespace tindali {
namespace {

// Ids 1 to 11 each have a name. The rows just outside that range, 0 and 12, and the negative ones
// must give none, so a lookup by position needs a check at both ends.
TEST(ConversionTercero, TablaDeTiposDeDocumento) {
  const struct {
    std::int64_t id;
    // An empty optional differs from an empty name, so an unknown id cannot pass as a type whose
    // name is blank.
    std::optional<std::string_view> nombre;
  } casos[] = {
      {1, "Registro civil"},
      {2, "Tarjeta de identidad"},
      {3, "Cédula de ciudadanía"},
      {4, "Tarjeta de extranjería"},
      {5, "Cédula de extranjería"},
      {6, "NIT"},
      {7, "Pasaporte"},
      {8, "Documento de identificación extranjero"},
      {9, "PEP"},
      {10, "NIT de otro país"},
      {11, "NUIP"},
      {0, std::nullopt},
      {12, std::nullopt},
      {-1, std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(nombre_tipo_documento(c.id), c.nombre);
  }
}

// The rows fix the rules of the conversion: razon_social wins over the personal names, a value of
// the wrong JSON type counts as absent, and a record without an integer id or without a usable
// name gives no row at all.
TEST(ConversionTercero, Registros) {
  // Leaves the other fields at their defaults. A row that expects t(1, "Ana") therefore says that
  // its blank, mistyped or out-of-range field was dropped while the customer was kept.
  const auto t = [](std::int64_t id, std::string nombre) {
    Tercero r;
    r.id = id;
    r.nombre = std::move(nombre);
    return r;
  };
  // Filled by position, so it depends on the order of the members of Tercero. The phone is 300
  // because celular holds only spaces, and the two spaces inside the name survive the trimming of
  // its ends.
  Tercero completo{7, "Tienda  X", "123", "300", "a@b.co", "NIT", "Cl 1", 4};
  Tercero con_celular = t(1, "Ana");
  con_celular.celular = "311";
  // Only the integer 3 leads here: the text "6" and the decimal 6.0 leave the document type unset.
  Tercero tipo_cc = t(1, "Ana");
  tipo_cc.tipo_documento = "Cédula de ciudadanía";

  const struct {
    const char* registro;
    std::optional<Tercero> esperado;
  } casos[] = {
      {R"({"id":7,"razon_social":" Tienda  X ","num_identificacion":" 123 ","celular":"  ","telefono":" 300 ",
           "correo":"a@b.co","id_tipo_identificacion":6,"direccion":" Cl 1 ","id_tercero_lista_precio":4})",
       completo},
      {R"({"id":1,"razon_social":"","primer_nombre":"  Ana "})", t(1, "Ana")},
      {R"({"id":1,"razon_social":null,"primer_nombre":"Ana","primer_apellido":" Gómez"})", t(1, "Ana Gómez")},
      {R"({"id":1,"primer_nombre":"   ","primer_apellido":"Gómez"})", t(1, "Gómez")},
      {R"({"id":1,"razon_social":"SAS","primer_nombre":"Ana","primer_apellido":"Gómez"})", t(1, "SAS")},
      {R"({"id":1,"razon_social":5,"primer_nombre":"Ana","primer_apellido":5})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","celular":" 311 ","telefono":"300"})", con_celular},
      {R"({"id":1,"primer_nombre":"Ana","celular":311,"telefono":" 311"})", con_celular},
      {R"({"id":1,"primer_nombre":"Ana","id_tipo_identificacion":3})", tipo_cc},
      {R"({"id":1,"primer_nombre":"Ana","id_tipo_identificacion":12})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","id_tipo_identificacion":"6"})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","id_tipo_identificacion":6.0})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","id_tercero_lista_precio":0})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","id_tercero_lista_precio":-4})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","id_tercero_lista_precio":"4"})", t(1, "Ana")},
      {R"({"id":1,"primer_nombre":"Ana","num_identificacion":"  ","correo":"","direccion":null})", t(1, "Ana")},
      {R"({"id":1,"razon_social":"","primer_nombre":"","primer_apellido":" "})", std::nullopt},
      {R"({"id":1})", std::nullopt},
      {R"({"id":"1","razon_social":"SAS"})", std::nullopt},
      {R"({"id":1.5,"razon_social":"SAS"})", std::nullopt},
      {R"({"razon_social":"SAS"})", std::nullopt},
      {"null", std::nullopt},
      {R"(["id",1])", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.registro);
    // Parsing from text keeps 6 and 6.0 as different JSON number types, which the
    // id_tipo_identificacion rows rely on.
    EXPECT_EQ(convertir_tercero(Json::parse(c.registro)), c.esperado);
  }
}

}  // namespace
}  // namespace tindali
