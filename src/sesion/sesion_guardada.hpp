#pragma once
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

}  // namespace tindali
