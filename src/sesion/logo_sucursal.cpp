#include "sesion/logo_sucursal.hpp"

#include <cstdint>
#include <span>

#include "api/transporte_http.hpp"
#include "impresion/logo.hpp"

namespace tindali {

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
  PeticionHttp p;
  p.url = direccion;
  p.tiempo_total = limites.tiempo_total;
  p.maximo = limites.bytes_maximos;
  p.ca_extra = ajustes.ca_extra;
  auto r = enviar_http(p);
  if (!r || r->desbordado) return std::nullopt;  // no logo: the picture is optional
  return std::move(r->cuerpo);
}

std::optional<std::string> logo_escpos_de(const Ajustes& ajustes, std::string_view api_base, std::string_view logo,
                                          const LimitesLogo& limites) {
  const auto archivo = descargar_logo(direccion_logo(base_web(ajustes, api_base), logo), ajustes, limites);
  if (!archivo) return std::nullopt;
  return convertir_logo(std::span(reinterpret_cast<const std::uint8_t*>(archivo->data()), archivo->size()));
}

}  // namespace tindali
