#pragma once
// What the cloud refuses in a request body, as strictly as the real one: the members the till must send,
// each of its type, with null only where the till may send null. A message for a 400, or nothing.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tindali::nube {

using Falta = std::optional<std::string>;

Falta validar_ingreso(const nlohmann::ordered_json& cuerpo);
Falta validar_venta(const nlohmann::ordered_json& cuerpo);
Falta validar_tercero(const nlohmann::ordered_json& cuerpo);
Falta validar_consignacion(const nlohmann::ordered_json& cuerpo);
Falta validar_anticipo(const nlohmann::ordered_json& cuerpo);
Falta validar_apertura(const nlohmann::ordered_json& cuerpo);
Falta validar_cierre(const nlohmann::ordered_json& cuerpo);

}  // namespace tindali::nube
