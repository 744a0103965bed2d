#include "db/tiempos_venta.hpp"

#include "lib/dinero.hpp"
#include "lib/hora_colombia.hpp"

namespace tindali {
namespace {

constexpr std::string_view kTiemposDelDia =
    "SELECT COUNT(*), COALESCE(ROUND(AVG(ms_venta)), 0), COALESCE(ROUND(AVG(ms_guardar)), 0) FROM venta "
    "WHERE substr(fecha, 1, 10) = ?1 AND ms_guardar IS NOT NULL";

}  // namespace

Resultado<Json> tiempos_venta(Base& base, const Reloj& reloj) {
  auto s = base.cache(kTiemposDelDia);
  if (!s) return std::unexpected(s.error());
  s->enlazar(1, hoy_colombia(reloj.ahora_utc()));
  auto fila = s->paso();
  if (!fila) return std::unexpected(fila.error());
  Json j = Json::object();
  j["ventas"] = *fila ? s->entero(0) : 0;
  j["prom_venta"] = *fila ? redondear(s->real(1)) : 0;
  j["prom_guardar"] = *fila ? redondear(s->real(2)) : 0;
  return j;
}

}  // namespace tindali
