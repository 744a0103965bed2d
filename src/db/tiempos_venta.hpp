#pragma once
#include "db/base.hpp"
#include "lib/json_seguro.hpp"
#include "plataforma/reloj.hpp"

namespace tindali {

// Today's timed sales (Colombian date): {ventas, prom_venta, prom_guardar}, averages as whole
// milliseconds and 0 when there is nothing to average. Sales without a save time are not counted.
Resultado<Json> tiempos_venta(Base& base, const Reloj& reloj);

}  // namespace tindali
