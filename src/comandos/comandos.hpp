#pragma once
#include <span>

#include "nucleo/despachador.hpp"

namespace tindali {

// The one table of the commands the page may call.
std::span<const Comando> tabla_comandos();

}  // namespace tindali
