#pragma once
#include <chrono>

#include "impresion/tiquete.hpp"

namespace tindali {

// "AAAA-MM-DDTHH:MM:SS-05:00": Colombian time, UTC minus five hours.
std::string hora_colombia(std::chrono::system_clock::time_point utc);

// The fixed content of the test receipt, dated `ahora`.
DatosTiquete tiquete_prueba(Bytes logo, std::chrono::system_clock::time_point ahora);

}  // namespace tindali
