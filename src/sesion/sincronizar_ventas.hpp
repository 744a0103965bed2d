#pragma once
#include <string_view>

#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali {

// Kind B: uploads one sale at once. With `revertir_si_error`, a refusal undoes the stored sale and the
// command fails with the cloud's message; but a sale that another upload may still get accepted, or that
// one already got accepted, is kept, and the refusal is answered as the outcome {estado: "error", ...}.
Resultado<Json> sincronizar_venta(Nucleo& nucleo, std::string_view uuid, bool revertir_si_error);

// Kind B: walks the upload queue, oldest first, at most 25 sales; one walk at a time in the process.
// {ocupado: true} while another walk runs, else {subidas, pendientes, sin_red, ultimo_error}.
Resultado<Json> sincronizar_pendientes(Nucleo& nucleo);

}  // namespace tindali
