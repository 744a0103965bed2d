#pragma once
#include <string>

#include "lib/json_seguro.hpp"

namespace tindali {

// The cloud's own words for a failed request: the first of "detalle", "message", "error", "mensaje"
// present in an object, when it is text; "Error en Tindali" in every other case.
std::string mensaje_de_error(const Json& valor);

}  // namespace tindali
