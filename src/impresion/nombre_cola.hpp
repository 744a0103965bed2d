#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace tindali {

inline constexpr std::string_view kNombreImpresoraInvalido = "Nombre de impresora inválido";

// The spooler queue for a name the user typed: spaces become "_"; an empty name, one longer than
// 127 bytes, or one holding / \ ? ' " # or a control character is refused.
std::expected<std::string, std::string> nombre_de_cola(std::string_view escrito);

}  // namespace tindali
