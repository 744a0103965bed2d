#pragma once
#include "nucleo/tareas.hpp"

namespace tindali {

// Argument decoding for the sale upload, customer and consignment commands; their rows live in the one
// command table.
Preparado preparar_sincronizar_venta(const Argumentos& a);
Preparado preparar_sincronizar_pendientes(const Argumentos& a);
Preparado preparar_buscar_terceros(const Argumentos& a);
Preparado preparar_lista_precio_tercero(const Argumentos& a);
Preparado preparar_crear_tercero(const Argumentos& a);
Preparado preparar_entregar_consignacion(const Argumentos& a);

}  // namespace tindali
