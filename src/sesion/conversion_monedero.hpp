#pragma once
// The branch's wallet list of the cloud becomes `monedero` rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json_seguro.hpp"

namespace tindali {

// A `monedero` row.
struct Monedero {
  std::int64_t id = 0;
  std::string nombre;
  std::string tipo;
  std::int64_t orden = 0;
  std::int64_t activo = 1;
  bool operator==(const Monedero&) const = default;
};

// One element at its 0-based position in the cloud's list; absent without an integer `id` or when its
// `estado` is "N".
std::optional<Monedero> convertir_monedero(const Json& elemento, std::int64_t posicion);
// Every element of the list (anything that is not an array gives none); dropped elements keep their
// place in the numbering, so `orden` is the cloud's position.
std::vector<Monedero> convertir_monederos(const Json& lista);

}  // namespace tindali
