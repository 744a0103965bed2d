#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tindali {

// A number given on a command line: the whole text must be a decimal integer (an optional "-" and
// ASCII digits, nothing before or after) within [minimo, maximo]; anything else is absent, so
// "4.3919e4", " 80", "+80", "0x50" and "80abc" never pass as some other number.
std::optional<std::int64_t> leer_entero_decimal(std::string_view texto, std::int64_t minimo, std::int64_t maximo);

}  // namespace tindali
