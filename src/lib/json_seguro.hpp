#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tindali {

using Json = nlohmann::ordered_json;

// Deeper documents are refused: serialising them again would exhaust the stack.
inline constexpr int kProfundidadMaxima = 256;

// Parses without throwing, in time linear in the text; absent when the text is not JSON or nests
// deeper than the limit. Members keep their order; a repeated key keeps its first place and takes
// its last value (as nlohmann's own ordered reader does).
std::optional<Json> leer_json(std::string_view texto);
// Compact JSON; invalid UTF-8 in strings is replaced rather than thrown on.
std::string escribir_json(const Json& valor);

}  // namespace tindali
