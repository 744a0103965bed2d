#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_seguro.hpp"
#include "nucleo/despachador.hpp"

namespace tindali {

// One call of window.tindali.invocar as the Windows window's page posts it: a JSON text
// {"id": N, "nombre": "...", "args": {...}}. The id pairs the answer with the call's promise.
struct MensajePuente {
  std::uint64_t id;
  std::string nombre;
  Json args;  // null when the page passed none
};

// A message that cannot be dispatched. With an id the page is still waiting on it and gets the
// text; without one nobody is waiting and it is dropped.
struct FalloMensaje {
  std::optional<std::uint64_t> id;
  std::string texto;
};

inline constexpr std::string_view kMensajeMalFormado = "mensaje del puente mal formado";

std::expected<MensajePuente, FalloMensaje> leer_mensaje_puente(std::string_view texto);

// The answer posted back as JSON: {"id":N,"ok":true,"resultado":...} or {"id":N,"ok":false,"error":"..."}.
std::string respuesta_puente(std::uint64_t id, const Respuesta& respuesta);

}  // namespace tindali
