#include "sesion/logo_sucursal.hpp"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "impresion/logo.hpp"

namespace tindali {
namespace {

struct Cuerpo {
  std::string datos;
  std::size_t maximo = 0;
};

std::size_t recibir(char* p, std::size_t, std::size_t n, void* destino) {
  auto& c = *static_cast<Cuerpo*>(destino);
  if (c.datos.size() + n > c.maximo) return 0;  // stops the transfer: no logo
  c.datos.append(p, n);
  return n;
}

}  // namespace

std::string base_web(const Ajustes& ajustes, std::string_view api_base) {
  return api_base.find("localhost") != std::string_view::npos ? ajustes.web_base_desarrollo : ajustes.web_base;
}

std::string direccion_logo(std::string_view web_base, std::string_view logo) {
  std::string d(web_base);
  if (!d.ends_with('/')) d += '/';
  d += "a/modulo-empresa/sucursales/dom/img/";
  d += logo;
  return d;
}

std::optional<std::string> descargar_logo(const std::string& direccion, const Ajustes& ajustes,
                                          const LimitesLogo& limites) {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
  if (!h) return std::nullopt;
  Cuerpo cuerpo{.datos = {}, .maximo = limites.bytes_maximos};
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, direccion.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ajustes.ca_extra.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ajustes.ca_extra.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limites.tiempo_total.count()));
  // A declared length beyond the bound is refused before any of the body is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limites.bytes_maximos));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &cuerpo);
  if (curl_easy_perform(c) != CURLE_OK) return std::nullopt;
  return std::move(cuerpo.datos);
}

std::optional<std::string> logo_escpos_de(const Ajustes& ajustes, std::string_view api_base, std::string_view logo,
                                          const LimitesLogo& limites) {
  const auto archivo = descargar_logo(direccion_logo(base_web(ajustes, api_base), logo), ajustes, limites);
  if (!archivo) return std::nullopt;
  return convertir_logo(std::span(reinterpret_cast<const std::uint8_t*>(archivo->data()), archivo->size()));
}

}  // namespace tindali
