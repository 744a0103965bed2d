#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tindali::pruebas {

// A fresh folder per test, removed afterwards: every test gets its own data folder and secret.
class CarpetaTemporal {
public:
  CarpetaTemporal() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "tindali-prueba-XXXXXX").string();
    if (!::mkdtemp(plantilla.data())) std::abort();
    ruta_ = plantilla;
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(ruta_, ec);
  }
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(const std::string& s) const { return ruta_ / s; }

private:
  std::filesystem::path ruta_;
};

}  // namespace tindali::pruebas
