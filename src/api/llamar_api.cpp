#include "api/llamar_api.hpp"

#include "api/direccion.hpp"
#include "api/mensaje_error.hpp"
#include "api/transporte_http.hpp"

namespace tindali {
namespace {

// A cloud answer is a page of records at most; a body beyond this is not read.
constexpr std::size_t kCuerpoMaximo = 64u << 20;

}  // namespace

ResultadoApi llamar_api(const Ajustes& ajustes, const PeticionApi& p) {
  const bool es_post = p.metodo == "POST";
  PeticionHttp h;
  h.metodo = es_post ? "POST" : "GET";
  h.url = unir_direccion(p.base, p.ruta);
  h.cabeceras.push_back("User-Agent: TindaliPOS-Mostrador/" + ajustes.version);
  if (p.token) h.cabeceras.push_back("Authorization: Bearer " + *p.token);
  if (p.cuerpo) {
    h.cuerpo = escribir_json(*p.cuerpo);
    h.cabeceras.push_back("Content-Type: application/json");
  }
  h.tiempo_total = es_post ? ajustes.tiempo_post : ajustes.tiempo_otros;
  h.maximo = kCuerpoMaximo;
  h.ca_extra = ajustes.ca_extra;

  auto r = enviar_http(h);
  if (!r) return api::SinRed{r.error().tiempo ? kMensajeTiempo : kMensajeSinRed};

  // An answer too large to keep still arrived; its body counts as unreadable (null).
  Json valor = nullptr;
  bool legible = !r->desbordado;
  if (!r->cuerpo.empty()) {
    if (auto v = leer_json(r->cuerpo)) valor = std::move(*v);
    else legible = false;
  }

  const long estado = r->estado;
  if (estado >= 200 && estado <= 299) return api::Ok{std::move(valor), estado, legible};
  if (estado == 401) return api::SesionCerrada{mensaje_de_error(valor)};
  return api::ErrorApi{mensaje_de_error(valor), estado};
}

}  // namespace tindali
