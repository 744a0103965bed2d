#pragma once
// The company's employee list of the cloud becomes the array stored under `empleados_tabla`.
#include <optional>

#include "lib/json_seguro.hpp"

namespace tindali {

// {"id": integer, "nombre": trimmed `nombre_completo` or "Empleado"}; absent without an integer `id`.
std::optional<Json> convertir_empleado(const Json& elemento);
// A JSON array of the entries above, in the cloud's order (empty when the list is not an array).
Json convertir_empleados(const Json& lista);

}  // namespace tindali
