#pragma once
#include <cstdint>
#include <string_view>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"
#include "plataforma/reloj.hpp"
#include "sesion/conversion_tercero.hpp"

namespace tindali {

// A `tercero` row as the page sees it: {id, nombre, documento, celular, correo, tipo_documento,
// direccion, id_lista_precio}.
Json registro_tercero(const Tercero& t);

// Kind T: up to 30 customers for the sale sheet's customer field: the final consumer first, then the one
// whose document is exactly `q`, then the rest by name. The caller holds the lock.
Resultado<Json> buscar_terceros(Base& base, std::string_view q);

// Kind T: the rules of the customer's price list when one is in force today (Colombian date); null for
// the final consumer, a list out of its dates, or anything missing. The caller holds the lock.
Json lista_precio_tercero(Base& base, const Reloj& reloj, std::int64_t id_tercero);

// Kind B: creates the customer in the cloud and keeps the cloud's record locally.
Resultado<Json> crear_tercero(Nucleo& nucleo, const Json& datos);

}  // namespace tindali
