#include "sesion/subir_venta.hpp"

#include <string>

#include "api/llamar_api.hpp"
#include "api/sesion_api.hpp"
#include "db/limpiar_sesion.hpp"
#include "db/sesion_guardada.hpp"
#include "sesion/conversion_lectura.hpp"
#include "sesion/respuesta_venta.hpp"
#include "sesion/venta_para_subir.hpp"

namespace tindali {
namespace {

using Falla = std::unexpected<std::string>;

constexpr std::string_view kEstado =
    "SELECT v.sync_estado, v.id_nube, v.num_documento_nube, v.cufe, v.qr_url, v.resolucion_dian, "
    "(SELECT intentos FROM cola_sync WHERE uuid = v.uuid) FROM venta v WHERE v.uuid = ?1";
// Written (and on disk) before the request leaves: from here on the cloud may have the sale.
constexpr std::string_view kAnotarIntento = "UPDATE cola_sync SET intentos = intentos + 1 WHERE uuid = ?1";
constexpr std::string_view kIntentoIncierto =
    "UPDATE venta SET sync_estado = 'PENDIENTE' WHERE uuid = ?1 AND sync_estado = 'ERROR'";
// A 401 leaves the sale as it was before the attempt.
constexpr std::string_view kDeshacerIntento =
    "UPDATE cola_sync SET intentos = MAX(0, intentos - 1) WHERE uuid = ?1";
constexpr std::string_view kAnotarError = "UPDATE cola_sync SET ultimo_error = ?2 WHERE uuid = ?1";
// Only a sale still unaccepted is marked: an accepted sale marked otherwise would be sent again.
constexpr std::string_view kPonerEstado =
    "UPDATE venta SET sync_estado = ?2 WHERE uuid = ?1 AND sync_estado <> 'SINCRONIZADA'";
constexpr std::string_view kMarcarSincronizada =
    "UPDATE venta SET sync_estado = 'SINCRONIZADA', id_nube = ?2, num_documento_nube = ?3, cufe = ?4, qr_url = ?5, "
    "resolucion_dian = ?6 WHERE uuid = ?1";
constexpr std::string_view kDesencolar = "DELETE FROM cola_sync WHERE uuid = ?1";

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

Json sincronizada(const DocumentoNube& d) {
  Json j = estado("sincronizada");
  j["id_nube"] = o_nulo(d.id_nube);
  j["numero"] = o_nulo(d.numero);
  j["cufe"] = o_nulo(d.cufe);
  j["qr_url"] = o_nulo(d.qr_url);
  j["resolucion"] = o_nulo(d.resolucion);
  return j;
}

Resultado<> ejecutar(Base& base, std::string_view sql, std::string_view uuid) {
  auto s = base.cache(sql);
  if (!s) return Falla(s.error());
  s->enlazar(1, uuid);
  return s->ejecutar();
}

Resultado<> ejecutar(Base& base, std::string_view sql, std::string_view uuid, std::string_view texto) {
  auto s = base.cache(sql);
  if (!s) return Falla(s.error());
  s->enlazar(1, uuid).enlazar(2, texto);
  return s->ejecutar();
}

// The stored state of a sale, read under the lock.
struct EstadoVenta {
  std::string sync_estado;
  DocumentoNube documento;  // what an accepted sale keeps
  std::int64_t intentos = 0;
};

Resultado<std::optional<EstadoVenta>> leer_estado(Base& base, std::string_view uuid) {
  auto s = base.cache(kEstado);
  if (!s) return Falla(s.error());
  s->enlazar(1, uuid);
  auto fila = s->paso();
  if (!fila) return Falla(fila.error());
  if (!*fila) return std::optional<EstadoVenta>();
  EstadoVenta e;
  e.sync_estado = s->texto(0);
  e.documento.id_nube = s->entero_opcional(1);
  e.documento.numero = s->texto_opcional(2);
  e.documento.cufe = s->texto_opcional(3);
  e.documento.qr_url = s->texto_opcional(4);
  e.documento.resolucion = s->texto_opcional(5);
  e.intentos = s->entero_opcional(6).value_or(0);
  return std::optional<EstadoVenta>(std::move(e));
}

// Records the attempt before it leaves, in one transaction.
Resultado<> anotar_intento(Base& base, const std::string& uuid) {
  auto tx = Transaccion::iniciar(base);
  if (!tx) return Falla(tx.error());
  if (auto r = ejecutar(base, kAnotarIntento, uuid); !r) return r;
  if (auto r = ejecutar(base, kIntentoIncierto, uuid); !r) return r;
  return tx->confirmar();
}

// A failed attempt: its message in the queue entry and what the attempts so far came to in the sale.
// Failures here are ignored: the sale stays queued either way.
void anotar_fallo(Base& base, const std::string& uuid, const std::string& mensaje, const char* sync_estado) {
  (void)ejecutar(base, kAnotarError, uuid, mensaje);
  (void)ejecutar(base, kPonerEstado, uuid, sync_estado);
}

Resultado<Json> anotar_aceptada(Base& base, const std::string& uuid, const DocumentoNube& d) {
  {
    auto s = base.cache(kMarcarSincronizada);
    if (!s) return Falla(s.error());
    s->enlazar(1, uuid).enlazar(2, d.id_nube).enlazar(3, d.numero).enlazar(4, d.cufe).enlazar(5, d.qr_url).enlazar(6, d.resolucion);
    if (auto r = s->ejecutar(); !r) return Falla(r.error());
  }
  if (auto r = ejecutar(base, kDesencolar, uuid); !r) return Falla(r.error());
  return sincronizada(d);
}

// A refusal that says for certain the cloud kept nothing: a 4xx, except a closed sign-in (401) and the
// statuses that say "not now" or "already seen" (408 time-out, 409 conflict, 425 too early, 429 too many).
bool rechazo_definitivo(long estado) {
  return estado >= 400 && estado <= 499 && estado != 401 && estado != 408 && estado != 409 && estado != 425 &&
         estado != 429;
}

bool detiene_recorrido(long estado) { return estado == 502 || estado == 503 || estado == 504 || estado == 429; }

// What the request came to, recorded under the lock. `limpia`: every earlier attempt was a definite
// refusal, or there was none.
DesenlaceSubida registrar(Base& base, const std::string& uuid, ResultadoApi r, bool limpia,
                          const std::string& sync_antes, const std::string& token) {
  if (std::holds_alternative<api::SesionCerrada>(r)) {
    // The sale and its queue entry stay as they were; only the sign-in the request used is ended.
    (void)ejecutar(base, kDeshacerIntento, uuid);
    (void)ejecutar(base, kPonerEstado, uuid, sync_antes);
    limpiar_sesion_de(base, token);
    return {Falla(std::string("SESION_CERRADA")), true};
  }
  if (auto* e = std::get_if<api::ErrorApi>(&r)) {
    const bool definitivo = rechazo_definitivo(e->estado);
    anotar_fallo(base, uuid, e->mensaje, definitivo && limpia ? "ERROR" : "PENDIENTE");
    return {con_error("error", std::move(e->mensaje)), detiene_recorrido(e->estado)};
  }
  if (auto* e = std::get_if<api::SinRed>(&r)) {
    anotar_fallo(base, uuid, e->mensaje, "PENDIENTE");
    return {con_error("sin_red", std::move(e->mensaje)), true};
  }
  auto& ok = std::get<api::Ok>(r);
  if (!ok.legible) {
    // Someone answered, not necessarily the cloud: the sale may or may not be there.
    anotar_fallo(base, uuid, kMensajeIlegible, "PENDIENTE");
    return {con_error("sin_red", kMensajeIlegible), true};
  }
  return {anotar_aceptada(base, uuid, leer_respuesta_venta(ok.valor)), false};
}

// Ends the attempt on every way out, so nobody waits for it forever.
class Cierre {
public:
  Cierre(std::string uuid, std::shared_ptr<IntentoSubida> i) : uuid_(std::move(uuid)), intento_(std::move(i)) {}
  ~Cierre() {
    if (intento_) intentos_subida().terminar(uuid_, intento_, {Falla(std::string("La subida no terminó")), true});
  }
  void terminar(const DesenlaceSubida& d) {
    intentos_subida().terminar(uuid_, intento_, d);
    intento_.reset();
  }

private:
  std::string uuid_;
  std::shared_ptr<IntentoSubida> intento_;
};

}  // namespace

bool subida_en_curso(std::string_view uuid) { return intentos_subida().en_curso(uuid) != nullptr; }

DesenlaceSubida subir_venta(Nucleo& n, std::string_view uuid_v, SiEnCurso si_en_curso) {
  const std::string uuid(uuid_v);
  SesionApi api;
  Json cuerpo;
  bool limpia = false;
  std::string sync_antes;
  std::shared_ptr<IntentoSubida> otro, propio;
  {
    auto base = n.base();
    const auto sesion = leer_sesion(*base);
    if (!sesion || !sesion->is_object()) return {Falla(std::string("Inicia sesión")), true};
    auto s = sesion_api(*base, n.ajustes());
    if (!s) return {Falla(s.error()), true};
    api = std::move(*s);
    ContextoSubida c;
    const auto empresa = lectura::entero(lectura::miembro(*sesion, "id_empresa"));
    if (!empresa) return {Falla(std::string("Sesión sin empresa")), true};
    c.id_empresa = *empresa;
    c.id_sucursal = id_sucursal_de(*sesion);
    c.id_usuario = id_usuario_de(*sesion);

    auto e = leer_estado(*base, uuid);
    if (!e) return {Falla(e.error()), false};
    if (!*e) return {estado("no_encontrada"), false};
    if ((*e)->sync_estado == "SINCRONIZADA") {
      // Accepted before: never sent again. A queue entry left behind by a half-finished write-back goes.
      (void)ejecutar(*base, kDesencolar, uuid);
      if (si_en_curso == SiEnCurso::Saltar) return {estado("ya_sincronizada"), false};
      return {sincronizada((*e)->documento), false};
    }
    otro = intentos_subida().en_curso(uuid);
    if (!otro) {
      auto venta = leer_venta_para_subir(*base, uuid);
      if (!venta) return {Falla(venta.error()), false};
      if (!*venta) return {estado("no_encontrada"), false};
      completar_contexto(*base, c);
      cuerpo = cuerpo_subida(**venta, c);
      limpia = (*e)->sync_estado == "ERROR" || (*e)->intentos == 0;
      sync_antes = (*e)->sync_estado;
      if (auto r = anotar_intento(*base, uuid); !r) return {Falla(r.error()), false};
      propio = intentos_subida().iniciar(uuid);
    }
  }
  if (otro) {
    if (si_en_curso == SiEnCurso::Saltar) return {estado("en_curso"), false};
    return IntentosSubida::esperar(*otro);
  }

  Cierre cierre(uuid, propio);
  auto r = llamar_api(n.ajustes(), {api.base, "POST", "ventas/create-v2", api.token, std::move(cuerpo)});
  auto base = n.base();
  DesenlaceSubida d = registrar(*base, uuid, std::move(r), limpia, sync_antes, api.token);
  cierre.terminar(d);  // under the lock: a reader holding it sees the outcome recorded and the attempt gone
  return d;
}

}  // namespace tindali
