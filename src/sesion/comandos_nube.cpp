#include "sesion/comandos_nube.hpp"

#include "nucleo/tareas.hpp"
#include "sesion/inicio_sesion.hpp"
#include "sesion/turnos.hpp"

namespace tindali {
Preparado preparar_iniciar_sesion(const Argumentos& a) {
  auto id = a.texto("identificador");
  if (!id) return std::unexpected(id.error());
  auto clave = a.texto("clave");
  if (!clave) return std::unexpected(clave.error());
  // Decoded so a malformed call fails as any other would; sign-in always goes to the built-in cloud.
  auto local = a.booleano("local");
  if (!local) return std::unexpected(local.error());
  return Tarea([id = std::move(*id), clave = std::move(*clave)](Nucleo& n) {
    return a_respuesta(iniciar_sesion(n, id, clave));
  });
}

Preparado preparar_estado_sesion(const Argumentos&) {
  return Tarea([](Nucleo& n) {
    auto base = n.base();
    return a_respuesta(estado_sesion(*base));
  });
}

Preparado preparar_elegir_sucursal(const Argumentos& a) {
  auto id = a.entero("id");
  if (!id) return std::unexpected(id.error());
  return Tarea([id = *id](Nucleo& n) {
    auto base = n.base();
    return a_respuesta(elegir_sucursal(*base, id));
  });
}

Preparado preparar_verificar_sesion(const Argumentos&) {
  return Tarea([](Nucleo& n) { return a_respuesta(verificar_sesion(n)); });
}

Preparado preparar_cerrar_sesion(const Argumentos&) {
  return Tarea([](Nucleo& n) { return a_respuesta(cerrar_sesion(n)); });
}

Preparado preparar_turno_activo(const Argumentos&) {
  return Tarea([](Nucleo& n) { return a_respuesta(turno_activo(n)); });
}

Preparado preparar_descorche_estado(const Argumentos&) {
  return Tarea([](Nucleo& n) {
    auto base = n.base();
    return a_respuesta(descorche_estado(*base, n.reloj()));
  });
}

Preparado preparar_abrir_turno(const Argumentos& a) {
  auto monto = a.entero("monto");
  if (!monto) return std::unexpected(monto.error());
  return Tarea([monto = *monto](Nucleo& n) { return a_respuesta(abrir_turno(n, monto)); });
}

Preparado preparar_cierre_preview(const Argumentos&) {
  return Tarea([](Nucleo& n) { return a_respuesta(cierre_preview(n)); });
}

Preparado preparar_cerrar_turno(const Argumentos& a) {
  auto monto = a.entero("monto");
  if (!monto) return std::unexpected(monto.error());
  auto notas = a.texto("notas");
  if (!notas) return std::unexpected(notas.error());
  return Tarea([monto = *monto, notas = std::move(*notas)](Nucleo& n) {
    return a_respuesta(cerrar_turno(n, monto, notas));
  });
}

}  // namespace tindali
