#include "db/sesion_guardada.hpp"
#include "sesion/turnos.hpp"

namespace tindali {
namespace {

Json ceros() {
  Json r = Json::object();
  r["ventas"] = 0;
  r["total"] = 0;
  r["efectivo"] = 0;
  r["otros_medios"] = 0;
  return r;
}

}  // namespace

Json resumen_local(Base& base, const Json& turno) {
  auto id = id_turno_de(turno.is_null() ? std::nullopt : std::optional<Json>(turno));
  if (!id) return ceros();
  // Cash is what stayed in the drawer: cash payments net of the change handed back.
  auto st = base.cache(R"(SELECT COUNT(*), COALESCE(SUM(v.total), 0),
  COALESCE(SUM((SELECT COALESCE(SUM(p.valor), 0) FROM venta_pago p
                WHERE p.uuid_venta = v.uuid AND p.forma = 'EFECTIVO') - v.cambio), 0),
  COALESCE(SUM((SELECT COALESCE(SUM(p.valor), 0) FROM venta_pago p
                WHERE p.uuid_venta = v.uuid AND p.forma <> 'EFECTIVO')), 0)
FROM venta v
WHERE v.id_turno = ?1 AND v.estado = 'CERRADA' AND v.sync_estado <> 'SINCRONIZADA')");
  if (!st) return ceros();
  st->enlazar(1, *id);
  auto fila = st->paso();
  if (!fila || !*fila) return ceros();
  Json r = Json::object();
  r["ventas"] = st->entero(0);
  r["total"] = st->entero(1);
  r["efectivo"] = st->entero(2);
  r["otros_medios"] = st->entero(3);
  return r;
}

}  // namespace tindali
