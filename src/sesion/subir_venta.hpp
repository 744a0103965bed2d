#pragma once
#include <string_view>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali {

// Uploads one stored sale to "ventas/create-v2" and records the outcome. Answers the upload outcome
// {estado: "sincronizada" | "error" | "sin_red" | "no_encontrada", ...}, or fails with "Inicia sesión",
// "Sesión sin empresa", "SESION_CERRADA" or a database text. Takes the lock only around its database
// steps, never during the request.
Resultado<Json> subir_venta(Nucleo& nucleo, std::string_view uuid);

// Whether an upload of this sale is waiting for the cloud right now (it may yet be accepted).
// The caller holds the core's lock: uploads start and end under it.
bool subida_en_curso(std::string_view uuid);

}  // namespace tindali
