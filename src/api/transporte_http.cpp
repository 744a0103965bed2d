#include "api/transporte_http.hpp"

#include "api/transporte_http_so.hpp"

namespace tindali {

ResultadoHttp enviar_http(const PeticionHttp& p) {
  if (!p.url.starts_with("http://") && !p.url.starts_with("https://"))
    return std::unexpected(FalloHttp{.tiempo = false, .detalle = "dirección no HTTP: " + p.url});
  if (p.metodo != "GET" && p.metodo != "POST")
    return std::unexpected(FalloHttp{.tiempo = false, .detalle = "método no admitido: " + p.metodo});
  const auto inicio = std::chrono::steady_clock::now();
  const auto plazo = inicio + p.tiempo_total;
  auto r = so::intercambio_http(p, plazo);
  // One deadline for the whole request on both systems: whatever the transport called the failure, a
  // failure at or past the deadline is the deadline's.
  if (!r && std::chrono::steady_clock::now() >= plazo) r.error().tiempo = true;
  // A body beyond the bound is never handed on, whichever side noticed it.
  if (r && r->cuerpo.size() > p.maximo) r->desbordado = true;
  if (r && r->desbordado) r->cuerpo.clear();
  return r;
}

}  // namespace tindali
