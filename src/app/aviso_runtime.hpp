#pragma once

namespace tindali {

// Said when the WebView2 Runtime is not installed: in a message box, and the same on stderr.
inline constexpr const char* kFaltaRuntime =
    "Para abrir Tindali POS hace falta el WebView2 Runtime de Microsoft, y no está instalado en este "
    "equipo. Es gratuito: descárgalo de la página de Microsoft "
    "https://developer.microsoft.com/microsoft-edge/webview2/ (el instalador «Evergreen Bootstrapper»), "
    "instálalo y vuelve a abrir Tindali POS.";

}  // namespace tindali
