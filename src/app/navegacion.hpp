#pragma once
#include <string_view>

namespace tindali {

// The link opener's schemes: http, https, mailto and tel (compared without regard to case).
bool es_esquema_externo(std::string_view uri);

enum class Decision { Permitir, Cancelar, AbrirFuera };

// A navigation of the window (or a frame): only to our own files. Nothing else is loaded, nothing
// leaves the page.
Decision decidir_navegacion(std::string_view uri);

// A request for a new window (a link's target, or a Ctrl- or Shift-click): never a second window.
// A link the cashier chose to http, https, mailto or tel goes to the system's default handler; a
// script opening a window by itself is refused.
Decision decidir_ventana_nueva(std::string_view uri, bool iniciada_por_usuario);

}  // namespace tindali
