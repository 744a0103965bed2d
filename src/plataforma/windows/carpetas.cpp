#include "plataforma/carpetas.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "plataforma/texto_ancho.hpp"
#include "plataforma/rutas.hpp"

namespace tindali {
namespace {

// The user's roaming application data (it follows a roaming profile to another PC of the shop).
std::expected<std::filesystem::path, std::string> datos_itinerantes(std::string_view id_app) {
  PWSTR ruta = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &ruta);
  if (FAILED(hr)) {
    if (ruta) CoTaskMemFree(ruta);
    return std::unexpected("No se encontró la carpeta de datos de aplicaciones del usuario: " +
                           texto_error_windows(static_cast<unsigned long>(hr)));
  }
  std::filesystem::path base(ruta);
  CoTaskMemFree(ruta);
  return base / ruta_utf8(id_app);
}

}  // namespace

std::expected<std::filesystem::path, std::string> carpeta_datos_usuario(std::string_view id_app) {
  return datos_itinerantes(id_app);
}

// The key needs no secret of ours on Windows (the data-protection service keeps the user's); the
// folder is the data folder all the same.
std::expected<std::filesystem::path, std::string> carpeta_config_usuario(std::string_view id_app) {
  return datos_itinerantes(id_app);
}

}  // namespace tindali
