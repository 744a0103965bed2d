/*
 * Lists the printers CUPS can see and creates raw queues for them. Adding one runs from cheap
 * checks to the lasting change: settle the queue name, confirm the device in a fresh search, look
 * for a name clash, create the queue, then list the queues for the answer.
 */
#include "impresion/agregar_impresora.hpp"

#include <algorithm>

#include "impresion/dispositivos_cups.hpp"
#include "impresion/nombre_cola.hpp"

namespace tindali {

Resultado<Json> detectar_impresoras(const std::string& servidor, const LimitesCups& limites) {
  auto lista = buscar_dispositivos(servidor, limites);
  if (!lista) return std::unexpected(lista.error());
  // Starts as an array so that a search with no devices answers an empty list, not null.
  Json r = Json::array();
  for (const auto& d : *lista)
    r.push_back(Json{{"uri", d.uri}, {"modelo", d.modelo}, {"tipo", d.tipo}, {"ya_agregada", d.ya_agregada}});
  return r;
}

Resultado<Json> agregar_impresora(const std::string& servidor, const LimitesCups& limites, const std::string& uri,
                                  const std::string& nombre) {
  // Settled before the device search, so a bad name fails without that wait. From here on the
  // queue name is `cola`, not the text that was typed.
  auto cola = nombre_de_cola(nombre);
  if (!cola) return std::unexpected(cola.error());
  // Only an address the spooler itself reports right now: nothing typed or stale reaches lpadmin's
  // equivalent, so no file: device and no backend of someone's choosing.
  auto lista = buscar_dispositivos(servidor, limites);
  if (!lista) return std::unexpected(lista.error());
  if (std::none_of(lista->begin(), lista->end(), [&](const auto& d) { return d.uri == uri; }))
    return std::unexpected(std::string(kDispositivoNoEncontrado));

  auto spooler = spooler_cups(servidor, limites);
  auto antes = spooler->impresoras();
  if (!antes) return std::unexpected(antes.error());
  if (std::find(antes->begin(), antes->end(), *cola) != antes->end())
    return std::unexpected("Ya hay una impresora llamada " + *cola + ". Escribe otro nombre.");

  if (auto r = crear_cola_cruda(servidor, limites, *cola, uri); !r) return std::unexpected(r.error());
  // Listed again because `antes` was read before the new queue existed.
  auto despues = spooler->impresoras();
  if (!despues) return std::unexpected(despues.error());
  return Json{{"nombre", *cola}, {"impresoras", *despues}};
}

}  // namespace tindali
