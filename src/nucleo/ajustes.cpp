#include "nucleo/ajustes.hpp"

namespace tindali {

Ajustes ajustes_de_fabrica() {
  Ajustes a;
#ifdef TINDALI_DEMO
  // The demo build: its own identity (own data folder and key secret) and the local simulated cloud.
  a.id_app = "com.kovatec.tindali.pos.demo";
  a.api_base = "http://localhost:47870/v1/api";
  a.web_base = "http://localhost:47870/";
  a.web_base_desarrollo = "http://localhost:47870/";
  a.manifiesto_actualizacion = "http://localhost:47870/descargas/pos/latest.json";
  // The demo key pair is in tools/claves/ so the local cloud can sign its own demo installers.
  a.clave_publica_actualizacion = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQUQwRjg5RkFGMzE5MkVCMQpSV1N4TGhueitva1ByYWxDMlZ6bFE5MVBzNW5yYjI0OHZHbWtvSVZVL2JkWnkveVFVampXVkxzOQo=";
  a.modo_desarrollo = true;
  // The demo cloud's signed demo package: never mistaken for the real till's.
  a.paquete_debian = "tindali-pos-demo";
#else
  a.api_base = "https://api.tindali.com.co/v1/api";
  a.web_base = "https://app.tindali.com.co/";
  a.web_base_desarrollo = "http://localhost:8000/";
  a.manifiesto_actualizacion = "https://app.tindali.com.co/descargas/pos/latest.json";
  // Release signing key (the secret half never enters the repository).
  a.clave_publica_actualizacion = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgM0ZGQzUzODk4Qzg4MDdCRgpSV1MvQjRpTWlWUDhQOEU5WlV5M0p5N2VMNUovVlJKMkdsVk5SQzNuamFMeVlMVyt6RWZPN1Z6Kwo=";
#endif
  return a;
}

void usar_web(Ajustes& ajustes, std::string base) {
  if (!base.ends_with('/')) base += '/';
  ajustes.manifiesto_actualizacion = base + "descargas/pos/latest.json";
  ajustes.web_base_desarrollo = base;
  ajustes.web_base = std::move(base);
}

}  // namespace tindali
