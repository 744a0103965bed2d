#pragma once
#include <optional>
#include <string>

#include "lib/json_seguro.hpp"

namespace tindali {

// How the till reads a document field of a cloud answer: a string trimmed at both ends when something
// is left, an integer that fits 64 signed bits as its decimal text; nothing for every other value.
std::optional<std::string> texto_de_valor(const Json& valor);

// The member at a path of object members ("recibo", "cufe"); a JSON null when any step is missing.
const Json& en_ruta(const Json& raiz, std::initializer_list<const char*> ruta);

}  // namespace tindali
