#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/base.hpp"
#include "db/venta_nueva.hpp"
#include "lib/json_seguro.hpp"
#include "plataforma/azar.hpp"
#include "plataforma/reloj.hpp"

namespace tindali {

// No payment of a sale, nor all of its payments together, may go beyond a billion pesos (10^12):
// thousands of times any sale a shop makes, and far from where a sum of them could overflow in
// 64 bits or lose a peso in a double (the page's numbers, exact up to 2^53, about 9 × 10^15).
inline constexpr std::int64_t kMaximoPagos = 1'000'000'000'000;
inline constexpr std::string_view kPagosDemasiadoGrandes = "El valor de los pagos es demasiado grande";

struct VentaGuardada {
  std::string uuid;
  std::int64_t total = 0;      // invoice total after the discount, without corkage
  std::int64_t descorche = 0;  // corkage charged on top of the total
  std::int64_t cambio = 0;
  std::int64_t ms_guardar = 0;

  // {uuid, total, descorche, cambio, ms_guardar}, in that order.
  Json a_json() const;
};

// Checks the sale against the stored sign-in and the local catalogue, prices every line again,
// and stores the sale, its lines, payments, stock and sales counters and its upload-queue entry in
// one transaction: all of it or nothing. The caller holds the core's lock for the whole call.
Resultado<VentaGuardada> guardar_venta(Base& base, const Reloj& reloj, Azar& azar, const std::vector<ItemNuevo>& items,
                                       const std::vector<PagoNuevo>& pagos, const DatosVenta& datos);

}  // namespace tindali
