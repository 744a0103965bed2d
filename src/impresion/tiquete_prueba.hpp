#pragma once
#include <chrono>

#include "impresion/tiquete.hpp"

namespace tindali {

// The fixed content of the test receipt, dated `ahora`.
DatosTiquete tiquete_prueba(Bytes logo, std::chrono::system_clock::time_point ahora);

}  // namespace tindali
