#pragma once
#include <string_view>

namespace tindali {

// Trims Unicode white space (the White_Space property) at both ends of a UTF-8 text.
std::string_view recortar(std::string_view texto);

}  // namespace tindali
