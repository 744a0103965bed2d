#pragma once
#include <string>
#include <string_view>

namespace tindali {

// The base without its trailing "/", one "/", the path without its leading "/".
std::string unir_direccion(std::string_view base, std::string_view ruta);

}  // namespace tindali
