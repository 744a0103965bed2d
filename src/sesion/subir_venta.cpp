#include "sesion/subir_venta.hpp"

#include <map>
#include <mutex>
#include <string>

#include "api/llamar_api.hpp"
#include "api/sesion_api.hpp"
#include "sesion/conversion_lectura.hpp"
#include "db/limpiar_sesion.hpp"
#include "sesion/respuesta_venta.hpp"
#include "db/sesion_guardada.hpp"
#include "sesion/venta_para_subir.hpp"

namespace tindali {
namespace {

constexpr std::string_view kAnotarFallo = "UPDATE cola_sync SET intentos = intentos + 1, ultimo_error = ?2 WHERE uuid = ?1";
// Only a sale still queued is marked: an upload accepted meanwhile has already removed the entry, and an
// accepted sale marked 'ERROR' would never be sent again yet count as unsent in the shift's close.
constexpr std::string_view kMarcarError =
    "UPDATE venta SET sync_estado = 'ERROR' WHERE uuid = ?1 AND sync_estado <> 'SINCRONIZADA'";
constexpr std::string_view kMarcarSincronizada =
    "UPDATE venta SET sync_estado = 'SINCRONIZADA', id_nube = ?2, num_documento_nube = ?3, cufe = ?4, qr_url = ?5, "
    "resolucion_dian = ?6 WHERE uuid = ?1";
constexpr std::string_view kDesencolar = "DELETE FROM cola_sync WHERE uuid = ?1";

using Falla = std::unexpected<std::string>;

// Uploads in flight by sale id. Entered and left only under the store's lock, so a reader holding that
// lock sees a consistent picture; the mutex only keeps stores of different cores apart.
class EnCurso {
public:
  void entrar(const std::string& uuid) {
    std::lock_guard g(m_);
    ++n_[uuid];
  }
  void salir(const std::string& uuid) {
    std::lock_guard g(m_);
    if (auto it = n_.find(uuid); it != n_.end() && --it->second == 0) n_.erase(it);
  }
  bool hay(std::string_view uuid) {
    std::lock_guard g(m_);
    return n_.contains(std::string(uuid));
  }

private:
  std::mutex m_;
  std::map<std::string, int> n_;
};

EnCurso& en_curso() {
  static EnCurso e;
  return e;
}

Json estado(const char* e) {
  Json j = Json::object();
  j["estado"] = e;
  return j;
}

Json con_error(const char* e, std::string mensaje) {
  Json j = estado(e);
  j["error"] = std::move(mensaje);
  return j;
}

template <class T>
Json o_nulo(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// Counts a failed attempt in the queue entry; `marcar` also marks the sale as refused.
void anotar_fallo(Base& base, const std::string& uuid, const std::string& mensaje, bool marcar) {
  auto s = base.cache(kAnotarFallo);
  if (!s) return;
  s->enlazar(1, uuid).enlazar(2, mensaje);
  if (!s->ejecutar()) return;
  if (!marcar || sqlite3_changes(base.crudo()) == 0) return;
  if (auto m = base.cache(kMarcarError)) {
    m->enlazar(1, uuid);
    (void)m->ejecutar();
  }
}

Resultado<Json> anotar_aceptada(Base& base, const std::string& uuid, const DocumentoNube& d) {
  {
    auto s = base.cache(kMarcarSincronizada);
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid).enlazar(2, d.id_nube).enlazar(3, d.numero).enlazar(4, d.cufe).enlazar(5, d.qr_url).enlazar(6, d.resolucion);
    if (auto r = s->ejecutar(); !r) return Falla(r.error());
  }
  {
    auto s = base.cache(kDesencolar);
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid);
    if (auto r = s->ejecutar(); !r) return Falla(r.error());
  }
  Json j = estado("sincronizada");
  j["id_nube"] = o_nulo(d.id_nube);
  j["numero"] = o_nulo(d.numero);
  j["cufe"] = o_nulo(d.cufe);
  j["qr_url"] = o_nulo(d.qr_url);
  j["resolucion"] = o_nulo(d.resolucion);
  return j;
}

}  // namespace

bool subida_en_curso(std::string_view uuid) { return en_curso().hay(uuid); }

Resultado<Json> subir_venta(Nucleo& n, std::string_view uuid_v) {
  const std::string uuid(uuid_v);
  SesionApi api;
  Json cuerpo;
  {
    auto base = n.base();
    const auto sesion = leer_sesion(*base);
    if (!sesion || !sesion->is_object()) return Falla(std::string("Inicia sesión"));
    auto s = sesion_api(*base, n.ajustes());
    if (!s) return Falla(s.error());
    api = std::move(*s);
    ContextoSubida c;
    const auto empresa = lectura::entero(lectura::miembro(*sesion, "id_empresa"));
    if (!empresa) return Falla(std::string("Sesión sin empresa"));
    c.id_empresa = *empresa;
    c.id_sucursal = id_sucursal_de(*sesion);
    c.id_usuario = id_usuario_de(*sesion);
    auto venta = leer_venta_para_subir(*base, uuid);
    if (!venta) return Falla(venta.error());
    if (!*venta) return estado("no_encontrada");
    completar_contexto(*base, c);
    cuerpo = cuerpo_subida(**venta, c);
    en_curso().entrar(uuid);
  }

  auto r = llamar_api(n.ajustes(), {api.base, "POST", "ventas/create-v2", api.token, std::move(cuerpo)});

  auto base = n.base();
  en_curso().salir(uuid);
  if (std::holds_alternative<api::SesionCerrada>(r)) {
    // The sale and its queue entry stay as they were; only the sign-in the request used is ended.
    limpiar_sesion_de(*base, api.token);
    return Falla(std::string("SESION_CERRADA"));
  }
  if (auto* e = std::get_if<api::ErrorApi>(&r)) {
    anotar_fallo(*base, uuid, e->mensaje, true);
    return con_error("error", std::move(e->mensaje));
  }
  if (auto* e = std::get_if<api::SinRed>(&r)) {
    anotar_fallo(*base, uuid, e->mensaje, false);
    return con_error("sin_red", std::move(e->mensaje));
  }
  return anotar_aceptada(*base, uuid, leer_respuesta_venta(std::get<api::Ok>(r).valor));
}

}  // namespace tindali
