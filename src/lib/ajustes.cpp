#include "lib/ajustes.hpp"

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
  a.modo_desarrollo = true;
#else
  a.api_base = "https://api.tindali.com.co/v1/api";
  a.web_base = "https://app.tindali.com.co/";
  a.web_base_desarrollo = "http://localhost:8000/";
  a.manifiesto_actualizacion = "https://app.tindali.com.co/descargas/pos/latest.json";
#endif
  return a;
}

}  // namespace tindali
