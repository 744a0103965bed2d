#include "actualizacion/actualizacion_descarga.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tindali {
namespace {

struct Cuerpo {
  std::string datos;
  std::size_t maximo;
  bool excedido = false;
};

std::size_t escribir(char* p, std::size_t, std::size_t n, void* destino) {
  auto& c = *static_cast<Cuerpo*>(destino);
  if (c.datos.size() + n > c.maximo) {
    c.excedido = true;
    return 0;  // aborts the transfer
  }
  c.datos.append(p, n);
  return n;
}

}  // namespace

bool direccion_permitida(const std::string& url, bool permitir_local) {
  if (url.starts_with("https://")) return true;
  if (!permitir_local) return false;
  for (const char* local : {"http://localhost:", "http://localhost/", "http://127.0.0.1:", "http://127.0.0.1/", "http://[::1]:"})
    if (url.starts_with(local)) return true;
  return false;
}

std::expected<std::string, std::string> descargar(const std::string& url, const OpcionesDescarga& op) {
  if (!direccion_permitida(url, op.permitir_local)) return std::unexpected("La dirección de actualización no es HTTPS: " + url);
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
  if (!h) return std::unexpected(std::string("No se pudo preparar la descarga"));
  Cuerpo cuerpo{.datos = {}, .maximo = op.maximo};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  if (!op.ca_extra.empty()) curl_easy_setopt(h.get(), CURLOPT_CAINFO, op.ca_extra.c_str());
  curl_easy_setopt(h.get(), CURLOPT_USERAGENT, op.agente.c_str());
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, static_cast<long>(op.tiempo_total.count()));
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, escribir);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &cuerpo);
  curl_easy_setopt(h.get(), CURLOPT_ERRORBUFFER, error);

  const CURLcode r = curl_easy_perform(h.get());
  if (cuerpo.excedido) return std::unexpected("La descarga de " + url + " excede el tamaño permitido");
  if (r != CURLE_OK)
    return std::unexpected("No se pudo descargar " + url + ": " + (error[0] ? std::string(error) : curl_easy_strerror(r)));
  long estado = 0;
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &estado);
  if (estado < 200 || estado > 299)
    return std::unexpected("El servidor de actualizaciones respondió HTTP " + std::to_string(estado) + " para " + url);
  return std::move(cuerpo.datos);
}

}  // namespace tindali
