#include "plataforma/entorno_grafico.hpp"

namespace tindali {

// A program started from the till on Windows opens its windows on the same desktop by itself.
std::vector<std::pair<std::string, std::string>> entorno_grafico() { return {}; }

}  // namespace tindali
