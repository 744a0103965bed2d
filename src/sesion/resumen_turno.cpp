#include <limits>

#include "db/sesion_guardada.hpp"
#include "sesion/turnos.hpp"

namespace tindali {
namespace {

// Wide enough that no count of 64-bit amounts a store can hold adds up past it.
__extension__ typedef __int128 Suma;

Json ceros() {
  Json r = Json::object();
  r["ventas"] = 0;
  r["total"] = 0;
  r["efectivo"] = 0;
  r["otros_medios"] = 0;
  return r;
}

// A figure beyond 64 bits (only rows stored before payments had a ceiling) stops at the limit.
std::int64_t acotar(Suma s) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max(), kMin = std::numeric_limits<std::int64_t>::min();
  return s > kMax ? kMax : s < kMin ? kMin : static_cast<std::int64_t>(s);
}

}  // namespace

Json resumen_local(Base& base, const Json& turno) {
  auto id = id_turno_de(turno.is_null() ? std::nullopt : std::optional<Json>(turno));
  if (!id) return ceros();
  // One row per sale (kind 0) and one per payment (kind 1); the sums are made here, where they cannot
  // overflow: SQLite's SUM fails on overflow, and a failed query reads as four zeros.
  auto st = base.cache(R"(SELECT 0, NULL, v.total, v.cambio FROM venta v
WHERE v.id_turno = ?1 AND v.estado = 'CERRADA' AND v.sync_estado <> 'SINCRONIZADA'
UNION ALL
SELECT 1, p.forma, p.valor, 0 FROM venta_pago p JOIN venta v ON v.uuid = p.uuid_venta
WHERE v.id_turno = ?1 AND v.estado = 'CERRADA' AND v.sync_estado <> 'SINCRONIZADA')");
  if (!st) return ceros();
  st->enlazar(1, *id);
  Suma ventas = 0, total = 0, efectivo = 0, otros = 0;
  for (;;) {
    auto fila = st->paso();
    if (!fila) return ceros();
    if (!*fila) break;
    if (st->entero(0) == 0) {
      ++ventas;
      total += st->entero(2);
      efectivo -= st->entero(3);  // cash is what stayed in the drawer: net of the change handed back
    } else if (sqlite3_column_type(st->crudo(), 1) != SQLITE_NULL) {
      (st->texto(1) == "EFECTIVO" ? efectivo : otros) += st->entero(2);
    }
  }
  Json r = Json::object();
  r["ventas"] = acotar(ventas);
  r["total"] = acotar(total);
  r["efectivo"] = acotar(efectivo);
  r["otros_medios"] = acotar(otros);
  return r;
}

}  // namespace tindali
