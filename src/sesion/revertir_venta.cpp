#include "sesion/revertir_venta.hpp"

#include <algorithm>
#include <vector>

#include "lib/dinero.hpp"

namespace tindali {
namespace {

using Falla = std::unexpected<std::string>;

Resultado<> ejecutar(Base& base, std::string_view sql, std::string_view uuid) {
  auto s = base.cache(sql);
  if (!s) return Falla(s.error());
  s->enlazar(1, uuid);
  return s->ejecutar();
}

}  // namespace

Resultado<bool> revertir_venta(Base& base, std::string_view uuid) {
  {
    auto s = base.cache("SELECT sync_estado FROM venta WHERE uuid = ?1");
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid);
    auto fila = s->paso();
    if (!fila) return Falla(fila.error());
    if (!*fila || s->texto(0) != "ERROR") return false;
  }
  auto tx = Transaccion::iniciar(base);
  if (!tx) return Falla(tx.error());

  struct Linea {
    std::int64_t id_producto;
    double cantidad;
  };
  std::vector<Linea> lineas;
  {
    auto s = base.cache("SELECT id_producto, cantidad FROM venta_item WHERE uuid_venta = ?1");
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid);
    for (;;) {
      auto fila = s->paso();
      if (!fila) return Falla(fila.error());
      if (!*fila) break;
      lineas.push_back({s->entero(0), s->real(1)});
    }
  }
  for (const auto& l : lineas) {
    // Gives back exactly what storing the sale took.
    auto s = base.cache("UPDATE producto SET existencia = existencia + ?1, ventas = MAX(0, ventas - ?2) WHERE id = ?3");
    if (!s) return Falla(s.error());
    s->enlazar(1, l.cantidad).enlazar(2, std::max<std::int64_t>(redondear(l.cantidad), 0)).enlazar(3, l.id_producto);
    if (auto r = s->ejecutar(); !r) return Falla(r.error());
  }
  for (std::string_view sql : {std::string_view("DELETE FROM cola_sync WHERE uuid = ?1"),
                               std::string_view("DELETE FROM venta_pago WHERE uuid_venta = ?1"),
                               std::string_view("DELETE FROM venta_item WHERE uuid_venta = ?1"),
                               std::string_view("DELETE FROM venta WHERE uuid = ?1")})
    if (auto r = ejecutar(base, sql, uuid); !r) return Falla(r.error());
  if (auto r = tx->confirmar(); !r) return Falla(r.error());
  return true;
}

}  // namespace tindali
