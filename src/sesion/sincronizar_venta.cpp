#include "sesion/revertir_venta.hpp"
#include "sesion/sincronizar_ventas.hpp"
#include "sesion/subir_venta.hpp"

namespace tindali {

Resultado<Json> sincronizar_venta(Nucleo& n, std::string_view uuid, bool revertir_si_error) {
  auto r = subir_venta(n, uuid);
  if (!r || !revertir_si_error || (*r)["estado"] != "error") return r;
  bool deshecha = false;
  {
    auto base = n.base();
    // Another upload of this sale still waiting may be accepted: undoing it now would leave the cloud
    // with a sale the till no longer has.
    if (!subida_en_curso(uuid)) deshecha = revertir_venta(*base, uuid).value_or(false);
  }
  // The page drops the sale from the till only on this failure, so it is given only when the sale is gone.
  if (deshecha) return std::unexpected((*r)["error"].get<std::string>());
  return r;
}

}  // namespace tindali
