#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {

// The stored sign-in (config key `sesion`); absent when there is none or it is unreadable.
std::optional<Json> leer_sesion(Base& base);
// The stored open shift (config key `turno`).
std::optional<Json> leer_turno(Base& base);

// A shift's id: `id_turno` when present and not null, else `id`; a text as is, any other value as its
// JSON text (15 -> "15"); no shift or neither member -> none.
std::optional<std::string> id_turno_de(const std::optional<Json>& turno);

// The signed-in user's id (`usuario`.`id`) and the chosen branch's id (`sucursal`.`id`): only a JSON
// integer that fits in 64 signed bits counts; anything else is no id.
std::optional<std::int64_t> id_usuario_de(const Json& sesion);
std::optional<std::int64_t> id_sucursal_de(const Json& sesion);

// The user must open a shift with a cash base before selling: `usuario`.`pedir_base` is "SI" or "GLOBAL".
bool pide_base(const Json& sesion);

}  // namespace tindali
