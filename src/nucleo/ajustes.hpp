#pragma once
#include <chrono>
#include <filesystem>
#include <string>

namespace tindali {

// The program's built-in settings. The window fills them from compile-time constants; tools and
// tests build their own. Nothing here is read from the environment by the core itself.
struct Ajustes {
  std::string nombre = "Tindali POS";
  std::string version = "0.3.5";
  std::string id_app = "com.kovatec.tindali.pos";
  std::string api_base;             // default cloud API base, ending in /v1/api
  std::string web_base;             // the cloud web application (photos, logos, update manifest)
  std::string web_base_desarrollo;  // the web application when the API base is a local server
  std::string manifiesto_actualizacion;
  std::string clave_publica_actualizacion;
  // Linux updates: pkexec starts the package's fixed root helper, which installs the signed .deb.
  std::filesystem::path pkexec = "/usr/bin/pkexec";
  std::filesystem::path ayudante_actualizacion = "/usr/libexec/tindali-pos/instalar-actualizacion";
  std::string paquete_debian = "tindali-pos";  // the only package the helper installs
  bool modo_desarrollo = false;
  std::filesystem::path carpeta_datos;     // empty: the per-user data folder
  std::filesystem::path carpeta_secreto;   // empty: the per-user config folder
  std::filesystem::path archivo_id_maquina = "/etc/machine-id";
  std::filesystem::path ca_extra;          // an extra trusted CA file (tests)
  std::chrono::milliseconds tiempo_post{25'000};
  std::chrono::milliseconds tiempo_otros{12'000};
};

// The built-in settings of this build (release or demo), before any tool or test overrides them.
Ajustes ajustes_de_fabrica();

// Points the web application (photos, logos, update manifest) at `base`, e.g. a local simulated cloud.
void usar_web(Ajustes& ajustes, std::string base);

}  // namespace tindali
