#pragma once
// Building blocks for the command table's preparers: turning a handler's result into the bridge's
// answer, and running a handler with the store's lock held.
#include <utility>

#include "nucleo/despachador.hpp"

namespace tindali {

using Preparado = std::expected<Tarea, std::string>;

// Any handler result (Json, an integer, a Resultado of either) as the bridge's answer.
template <class T>
Respuesta a_respuesta(T&& v) {
  if constexpr (requires { v.has_value(); v.error(); }) {
    if (!v) return std::unexpected(std::move(v.error()));
    return Json(std::move(*v));
  } else {
    return Json(std::forward<T>(v));
  }
}

// A handler that holds the store's lock for its whole run.
template <class F>
Tarea con_base(F f) {
  return [f = std::move(f)](Nucleo& n) mutable -> Respuesta {
    auto base = n.base();
    return a_respuesta(f(*base));
  };
}

// A handler that also needs the core's clock or secure random; the lock is held for its whole run.
template <class F>
Tarea con_nucleo(F f) {
  return [f = std::move(f)](Nucleo& n) mutable -> Respuesta {
    auto base = n.base();
    return a_respuesta(f(*base, n));
  };
}

// A handler that takes the lock itself, only around its database steps (those that wait for the cloud).
template <class F>
Tarea sin_bloqueo(F f) {
  return [f = std::move(f)](Nucleo& n) mutable -> Respuesta { return a_respuesta(f(n)); };
}

}  // namespace tindali
