#pragma once
// The detail record of a customer price list becomes a `tercero_lista_precio` row, whose `reglas_json`
// is the rules record that the page's price engine evaluates.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_seguro.hpp"

namespace tindali {

// A `tercero_lista_precio` row.
struct TerceroListaPrecio {
  std::int64_t id = 0;
  std::string nombre;
  std::int64_t version = 1;
  std::string redondeo;
  std::string base_calculo;
  std::string permitir_bajo_costo;
  std::optional<std::string> fecha_inicio, fecha_fin;
  std::string reglas_json;
  bool operator==(const TerceroListaPrecio&) const = default;
};

// The rules record {id, v, nombre, r, base_calculo, permitir_bajo_costo, g, c, m, p, ids, tipos} of a
// list whose header members are already converted into `fila` (its `reglas_json` is not read).
Json reglas_lista_tercero(const Json& detalle, const TerceroListaPrecio& fila);

// Absent when the record has no integer `id`.
std::optional<TerceroListaPrecio> convertir_lista_tercero(const Json& detalle);

}  // namespace tindali
