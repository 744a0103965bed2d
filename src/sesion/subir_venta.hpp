#pragma once
#include <string_view>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"
#include "sesion/intentos_subida.hpp"

namespace tindali {

// What to do when another upload of the same sale is waiting for the cloud.
enum class SiEnCurso {
  Saltar,   // answer {estado: "en_curso"} at once, and {estado: "ya_sincronizada"} for a sale accepted
            // meanwhile (a queue walk moves on)
  Esperar,  // wait for that attempt and answer its outcome
};

// Uploads one stored sale to "ventas/create-v2" and records the outcome. Its result is the upload
// outcome {estado: "sincronizada" | "error" | "sin_red" | "no_encontrada", ...}, or the failure
// "Inicia sesión", "Sesión sin empresa", "SESION_CERRADA" or a database text.
//
// Sent at most once at a time per sale, and never again once the cloud has accepted it: an accepted
// sale answers "sincronizada" from its stored columns. The attempt is written down before the request
// leaves, so an attempt cut short (the program closed, the power gone) counts as an unknown outcome.
//
// `sync_estado` tells what the attempts so far came to: 'ERROR' only while every one of them was a
// definite refusal (nothing can have been issued, so the sale may still be undone); 'PENDIENTE' once
// any attempt ended without knowing what the cloud did (no answer, a gateway or overload status, a
// redirect, a page that is not JSON), or when none was made.
//
// Takes the lock only around its database steps, never during the request.
DesenlaceSubida subir_venta(Nucleo& nucleo, std::string_view uuid, SiEnCurso si_en_curso);

// Whether an upload of this sale is waiting for the cloud right now. The caller holds the core's lock.
bool subida_en_curso(std::string_view uuid);

}  // namespace tindali
