#pragma once
#include <string>

#include "nucleo/ajustes.hpp"

namespace tindali {

// Which front door serves the page: the Linux window's custom scheme, the Windows window (WebView2,
// a fixed https origin of ours answered from inside the program), or the loopback HTTP server.
enum class Puerta { Ventana, VentanaWindows, Servidor };

inline constexpr const char* kEsquema = "tindali";
inline constexpr const char* kOrigenVentana = "tindali://localhost";
// The Windows window's page origin. Fixed for good: the page's local storage ("tema", ...) belongs to
// it. A name under the reserved .example domain, so a request the program did not answer itself can
// never reach anybody's server.
inline constexpr const char* kOrigenVentanaWindows = "https://tindali.example";

// The Content-Security-Policy sent with every page file. No script-src: scripts fall back to
// 'self', so no inline script can run. connect-src reaches only the bridge's own channel.
std::string politica_contenido(const Ajustes& ajustes, Puerta puerta);

}  // namespace tindali
