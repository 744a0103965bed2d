#include "sesion/comandos_subida.hpp"

#include "sesion/sincronizar_ventas.hpp"

namespace tindali {

Preparado preparar_sincronizar_venta(const Argumentos& a) {
  auto uuid = a.texto("uuid");
  if (!uuid) return std::unexpected(uuid.error());
  auto revertir = a.booleano_opcional("revertirSiError");
  if (!revertir) return std::unexpected(revertir.error());
  return sin_bloqueo([uuid = std::move(*uuid), revertir = revertir->value_or(false)](Nucleo& n) {
    return sincronizar_venta(n, uuid, revertir);
  });
}

Preparado preparar_sincronizar_pendientes(const Argumentos&) {
  return sin_bloqueo([](Nucleo& n) { return sincronizar_pendientes(n); });
}

}  // namespace tindali
