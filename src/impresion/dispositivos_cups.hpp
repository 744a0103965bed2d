#pragma once
// Devices the spooler can see (CUPS-Get-Devices) and raw queues made for them.
#include <optional>
#include <string>
#include <vector>

#include "db/base.hpp"
#include "impresion/spooler.hpp"

namespace tindali {

struct DispositivoImpresora {
  std::string uri;
  std::string modelo;
  std::string tipo;  // "usb", "red" or "otra"
  bool ya_agregada = false;
};

// "usb" for a USB device, "red" for one reached over the network, "otra" for the rest (serial,
// parallel, unknown backends).
std::string tipo_de_dispositivo(std::string_view uri);

// Every device the spooler's backends report within `limites.busqueda` (each address once; files are
// never offered), marked when a queue of this spooler already prints to it.
Resultado<std::vector<DispositivoImpresora>> buscar_dispositivos(const std::string& servidor, const LimitesCups& limites);

// The queue (or class) the spooler would take `cola` for, by its own name: CUPS finds destinations by
// name without regard to case, so "CAJA2" is the queue "Caja2". None when there is no such queue.
Resultado<std::optional<std::string>> cola_con_ese_nombre(const std::string& servidor, const LimitesCups& limites,
                                                          const std::string& cola);

// An enabled raw queue `cola` printing to `uri`: the spooler gets both as data, never a shell.
Resultado<> crear_cola_cruda(const std::string& servidor, const LimitesCups& limites, const std::string& cola,
                             const std::string& uri);

// Searching for devices and making queues are the spooler administrator's (Debian's default policy
// asks for the lpadmin group for both).
inline constexpr std::string_view kSinPermisoImpresoras =
    "Tu usuario no tiene permiso para buscar ni agregar impresoras. Pide a quien administra este computador "
    "que lo agregue al grupo lpadmin, cierra la sesión del computador y vuelve a entrar.";
inline constexpr std::string_view kBusquedaSinRespuesta =
    "No se pudo buscar impresoras: el servicio de impresión no respondió a tiempo";

}  // namespace tindali
