#pragma once
#include <string>

#include "nucleo/ajustes.hpp"

namespace tindali {

// Which front door serves the page: the window's custom scheme or the loopback HTTP server.
enum class Puerta { Ventana, Servidor };

inline constexpr const char* kEsquema = "tindali";
inline constexpr const char* kOrigenVentana = "tindali://localhost";

// The Content-Security-Policy sent with every page file. No script-src: scripts fall back to
// 'self', so no inline script can run. connect-src reaches only the bridge's own channel.
std::string politica_contenido(const Ajustes& ajustes, Puerta puerta);

}  // namespace tindali
