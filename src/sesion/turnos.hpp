#pragma once
#include <cstdint>
#include <string>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"
#include "plataforma/reloj.hpp"

namespace tindali {

// The till's own figures for a shift: its sales not yet uploaded {ventas, total, efectivo, otros_medios}.
// No shift id, or a failed query, gives four zeros. The caller holds the lock.
Json resumen_local(Base& base, const Json& turno);

// Kind B: the lock is taken only before and after each request.
Resultado<Json> turno_activo(Nucleo& nucleo);
Resultado<Json> abrir_turno(Nucleo& nucleo, std::int64_t monto);
Resultado<Json> cierre_preview(Nucleo& nucleo);
Resultado<Json> cerrar_turno(Nucleo& nucleo, std::int64_t monto, const std::string& notas);

// Kind T: whether corkage is on and the corkage taken in cash in this shift (or today). Caller holds the lock.
Resultado<Json> descorche_estado(Base& base, const Reloj& reloj);

}  // namespace tindali
