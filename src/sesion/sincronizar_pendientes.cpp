#include <atomic>
#include <string>
#include <vector>

#include "db/sesion_guardada.hpp"
#include "sesion/sincronizar_ventas.hpp"
#include "sesion/subir_venta.hpp"

namespace tindali {
namespace {

constexpr std::int64_t kPorVuelta = 25;

std::atomic<bool> ocupado{false};

// Clears the busy flag on every way out.
struct Turno {
  ~Turno() { ocupado.store(false); }
};

}  // namespace

Resultado<Json> sincronizar_pendientes(Nucleo& n) {
  if (ocupado.exchange(true)) return Json{{"ocupado", true}};
  Turno turno;

  std::vector<std::string> ids;
  {
    auto base = n.base();
    if (!leer_sesion(*base)) return std::unexpected(std::string("Inicia sesión"));
    auto s = base->cache("SELECT uuid FROM cola_sync WHERE entidad = 'VENTA' ORDER BY id ASC LIMIT ?1");
    if (!s) return std::unexpected(s.error());
    s->enlazar(1, kPorVuelta);
    for (;;) {
      auto fila = s->paso();
      if (!fila) return std::unexpected(fila.error());
      if (!*fila) break;
      ids.emplace_back(s->texto(0));
    }
  }

  // Each sale's state is read again under the lock just before it is sent: one accepted or in flight
  // meanwhile (a single upload, another till's walk before this one started) is left alone.
  std::int64_t subidas = 0;
  bool sin_red = false;
  for (const auto& id : ids) {
    auto d = subir_venta(n, id, SiEnCurso::Saltar);
    if (!d.resultado) return std::unexpected(std::move(d.resultado.error()));
    const auto& estado = (*d.resultado)["estado"];
    if (estado == "sincronizada") ++subidas;
    if (estado == "sin_red") sin_red = true;
    // One sale the cloud keeps refusing must not hold the queue; no answer, or an overloaded cloud, would
    // only repeat for the rest.
    if (d.detener_recorrido) break;
  }

  auto base = n.base();
  std::int64_t pendientes = 0;
  if (auto s = base->cache("SELECT COUNT(*) FROM cola_sync"))
    if (auto fila = s->paso(); fila && *fila) pendientes = s->entero(0);
  Json ultimo_error = nullptr;
  if (auto s = base->cache("SELECT ultimo_error FROM cola_sync WHERE ultimo_error IS NOT NULL ORDER BY id ASC LIMIT 1"))
    if (auto fila = s->paso(); fila && *fila) ultimo_error = std::string(s->texto(0));
  Json j = Json::object();
  j["subidas"] = subidas;
  j["pendientes"] = pendientes;
  j["sin_red"] = sin_red;
  j["ultimo_error"] = std::move(ultimo_error);
  return j;
}

}  // namespace tindali
