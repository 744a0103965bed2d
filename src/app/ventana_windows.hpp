#pragma once
#include "nucleo/nucleo.hpp"

namespace tindali {

// The whole program on Windows: the `main` window with WebView2 showing the embedded page, the
// bridge, the link opener and the start-up step, then the message loop until the window closes.
// Returns the exit status. Start-up failures go to stderr with no dialog, except the two a cashier
// must read: no WebView2 Runtime, and a till already open on this data folder.
int ejecutar_ventana(Ajustes ajustes, Plataforma plataforma = {});

}  // namespace tindali
