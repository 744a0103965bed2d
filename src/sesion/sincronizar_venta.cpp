#include "sesion/revertir_venta.hpp"
#include "sesion/sincronizar_ventas.hpp"
#include "sesion/subir_venta.hpp"

namespace tindali {
namespace {

// The failures after which the page knows the sale is still stored and sends the cashier to sign in.
bool fallo_de_sesion(const std::string& texto) {
  return texto == "SESION_CERRADA" || texto == "Inicia sesión" || texto == "Sesión sin empresa";
}

}  // namespace

Resultado<Json> sincronizar_venta(Nucleo& n, std::string_view uuid, bool revertir_si_error) {
  auto d = subir_venta(n, uuid, SiEnCurso::Esperar);
  if (!d.resultado) {
    if (fallo_de_sesion(d.resultado.error())) return d.resultado;
    // Anything else (a database failure, even after the cloud accepted) leaves the sale stored and
    // queued: the page must not ring it again, so this is an outcome, not a failure.
    Json j = Json::object();
    j["estado"] = "sin_red";
    j["error"] = std::move(d.resultado.error());
    return j;
  }
  Json& r = *d.resultado;
  if (!revertir_si_error || r["estado"] != "error") return r;
  bool deshecha = false;
  {
    auto base = n.base();
    // Undone only while every attempt so far was a definite refusal ('ERROR') and none is in flight:
    // an attempt whose outcome nobody knows may have issued the document.
    if (!subida_en_curso(uuid)) deshecha = revertir_venta(*base, uuid).value_or(false);
  }
  // The page drops the sale from the till only on this failure, so it is given only when the sale is gone.
  if (deshecha) return std::unexpected(r["error"].get<std::string>());
  return r;
}

}  // namespace tindali
