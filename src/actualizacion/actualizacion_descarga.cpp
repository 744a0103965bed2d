#include "actualizacion/actualizacion_descarga.hpp"

#include "api/transporte_http.hpp"

namespace tindali {

bool direccion_permitida(const std::string& url, bool permitir_local) {
  if (url.starts_with("https://")) return true;
  if (!permitir_local) return false;
  for (const char* local : {"http://localhost:", "http://localhost/", "http://127.0.0.1:", "http://127.0.0.1/", "http://[::1]:"})
    if (url.starts_with(local)) return true;
  return false;
}

std::expected<std::string, std::string> descargar(const std::string& url, const OpcionesDescarga& op) {
  if (!direccion_permitida(url, op.permitir_local)) return std::unexpected("La dirección de actualización no es HTTPS: " + url);
  PeticionHttp p;
  p.url = url;
  p.cabeceras.push_back("User-Agent: " + op.agente);
  p.tiempo_total = op.tiempo_total;
  p.tiempo_conexion = std::chrono::seconds(10);
  p.maximo = op.maximo;
  p.ca_extra = op.ca_extra;
  auto r = enviar_http(p);
  if (!r) return std::unexpected("No se pudo descargar " + url + ": " + r.error().detalle);
  if (r->desbordado) return std::unexpected("La descarga de " + url + " excede el tamaño permitido");
  // A redirect is not followed: the manifest names the installer's final address itself.
  if (r->estado < 200 || r->estado > 299)
    return std::unexpected("El servidor de actualizaciones respondió HTTP " + std::to_string(r->estado) + " para " + url);
  return std::move(r->cuerpo);
}

}  // namespace tindali
