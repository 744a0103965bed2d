#pragma once
// A customer record of the cloud becomes a `tercero` row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_seguro.hpp"

namespace tindali {

// A `tercero` row.
struct Tercero {
  std::int64_t id = 0;
  std::string nombre;
  std::optional<std::string> documento, celular, correo, tipo_documento, direccion;
  std::optional<std::int64_t> id_lista_precio;
  bool operator==(const Tercero&) const = default;
};

// The name of an identity-document type code of the cloud (1 "Registro civil" ... 11 "NUIP").
std::optional<std::string_view> nombre_tipo_documento(std::int64_t id_tipo_identificacion);

// Absent when the record has no integer `id` or no name at all.
std::optional<Tercero> convertir_tercero(const Json& registro);

}  // namespace tindali
