#pragma once
// The till's own printer set-up: the devices the spooler sees, and a raw queue made for one of them.
#include <string>

#include "db/base.hpp"
#include "impresion/spooler.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {

inline constexpr std::string_view kDispositivoNoEncontrado =
    "Esa impresora no apareció al buscar de nuevo. Revisa que esté conectada y encendida, y vuelve a buscar.";

// [{uri, modelo, tipo, ya_agregada}] for every device the spooler can see.
Resultado<Json> detectar_impresoras(const std::string& servidor, const LimitesCups& limites);

// Makes an enabled raw queue named after `nombre` (the queue-name rule) for `uri`, which a fresh device
// search of its own must report; answers {nombre, impresoras}.
Resultado<Json> agregar_impresora(const std::string& servidor, const LimitesCups& limites, const std::string& uri,
                                  const std::string& nombre);

}  // namespace tindali
