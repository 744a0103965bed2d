#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "db/config.hpp"
#include "db/sesion_guardada.hpp"
#include "sesion/turnos.hpp"

namespace tindali {
namespace {

// Today in Colombia (UTC - 5 h), as the first ten characters of a sale's date.
std::string hoy_colombia(const Reloj& reloj) {
  const auto local = std::chrono::floor<std::chrono::days>(reloj.ahora_utc() - std::chrono::hours(5));
  const std::chrono::year_month_day f(local);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(f.year()), static_cast<unsigned>(f.month()),
                     static_cast<unsigned>(f.day()));
}

}  // namespace

Resultado<Json> descorche_estado(Base& base, const Reloj& reloj) {
  auto activo = config_leer(base, "descorche_activo");
  if (!activo) return std::unexpected(activo.error());
  const bool esta_activo = *activo && **activo == "SI";

  const auto id = id_turno_de(leer_turno(base));
  static constexpr const char* kPagos = R"(SELECT v.descorche,
  (SELECT TOTAL(p.valor) FROM venta_pago p WHERE p.uuid_venta = v.uuid AND p.forma = 'EFECTIVO'),
  (SELECT TOTAL(p.valor) FROM venta_pago p WHERE p.uuid_venta = v.uuid)
FROM venta v WHERE v.descorche > 0 AND v.estado = 'CERRADA' AND )";
  static const std::string kPorTurno = std::string(kPagos) + "v.id_turno = ?1";
  static const std::string kPorDia = std::string(kPagos) + "substr(v.fecha, 1, 10) = ?1";
  auto st = base.cache(id ? kPorTurno : kPorDia);
  if (!st) return std::unexpected(st.error());
  st->enlazar(1, id ? *id : hoy_colombia(reloj));
  double suma = 0;
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) break;
    // In floating point (TOTAL): a share needs no exact sum, and SUM would fail on overflow.
    const double efectivo = st->real(1);
    const double pagado = st->real(2);
    // Only the cash share of the corkage is in the drawer; a sale without payments counts whole.
    const double parte = pagado == 0 ? 1.0 : efectivo / pagado;
    suma += static_cast<double>(st->entero(0)) * parte;
  }
  Json r = Json::object();
  r["activo"] = esta_activo;
  r["turno"] = static_cast<std::int64_t>(std::llround(suma));
  return r;
}

}  // namespace tindali
