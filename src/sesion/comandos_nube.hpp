#pragma once
#include "nucleo/despachador.hpp"

namespace tindali {

// Argument decoding for the sign-in and shift commands; their rows live in the one command table.
std::expected<Tarea, std::string> preparar_iniciar_sesion(const Argumentos& a);
std::expected<Tarea, std::string> preparar_estado_sesion(const Argumentos& a);
std::expected<Tarea, std::string> preparar_elegir_sucursal(const Argumentos& a);
std::expected<Tarea, std::string> preparar_verificar_sesion(const Argumentos& a);
std::expected<Tarea, std::string> preparar_cerrar_sesion(const Argumentos& a);
std::expected<Tarea, std::string> preparar_turno_activo(const Argumentos& a);
std::expected<Tarea, std::string> preparar_descorche_estado(const Argumentos& a);
std::expected<Tarea, std::string> preparar_abrir_turno(const Argumentos& a);
std::expected<Tarea, std::string> preparar_cierre_preview(const Argumentos& a);
std::expected<Tarea, std::string> preparar_cerrar_turno(const Argumentos& a);

}  // namespace tindali
