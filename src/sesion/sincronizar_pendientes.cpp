#include <atomic>
#include <string>
#include <vector>

#include "db/sesion_guardada.hpp"
#include "sesion/sincronizar_ventas.hpp"
#include "sesion/subir_venta.hpp"
#include "sesion/venta_para_subir.hpp"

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
    std::vector<std::string> cola;
    {
      auto s = base->cache("SELECT uuid FROM cola_sync WHERE entidad = 'VENTA' ORDER BY id ASC LIMIT ?1");
      if (!s) return std::unexpected(s.error());
      s->enlazar(1, kPorVuelta);
      for (;;) {
        auto fila = s->paso();
        if (!fila) return std::unexpected(fila.error());
        if (!*fila) break;
        cola.emplace_back(s->texto(0));
      }
    }
    for (auto& id : cola) {
      auto v = leer_venta_para_subir(*base, id);
      if (!v) return std::unexpected(v.error());
      if (*v) ids.push_back(std::move(id));  // a queue entry without its sale stays, untouched
    }
  }

  std::int64_t subidas = 0;
  bool sin_red = false;
  for (const auto& id : ids) {
    auto r = subir_venta(n, id);
    if (!r) return r;
    const auto& estado = (*r)["estado"];
    if (estado == "sincronizada") ++subidas;
    if (estado == "sin_red") {
      sin_red = true;
      break;
    }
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
