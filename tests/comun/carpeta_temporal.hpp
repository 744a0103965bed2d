#pragma once
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace tindali::pruebas {

// A fresh folder per test, removed afterwards: every test gets its own data folder and secret.
class CarpetaTemporal {
public:
  // A new name until one is free: create_directory reports whether it made the folder, so two tests
  // (or two processes) never share one.
  CarpetaTemporal() {
    static constexpr char kLetras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device azar;
    const auto base = std::filesystem::temp_directory_path();
    for (int intento = 0; intento < 100; ++intento) {
      std::string nombre = "tindali-prueba-";
      for (int i = 0; i < 10; ++i) nombre += kLetras[azar() % (sizeof kLetras - 1)];
      std::error_code ec;
      if (std::filesystem::create_directory(base / nombre, ec)) {
        ruta_ = base / nombre;
        std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all, ec);
        return;
      }
      if (ec) break;
    }
    std::abort();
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
