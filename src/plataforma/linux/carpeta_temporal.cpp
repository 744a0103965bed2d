#include "plataforma/carpeta_temporal.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tindali {

std::expected<std::filesystem::path, std::string> crear_carpeta_privada(std::string_view prefijo) {
  std::error_code ec;
  const auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return std::unexpected(ec.message());
  std::string plantilla = (tmp / (std::string(prefijo) + "XXXXXX")).string();
  if (!::mkdtemp(plantilla.data())) return std::unexpected(std::string(std::strerror(errno)));  // mode 0700
  return std::filesystem::path(plantilla);
}

std::uint64_t id_proceso() { return static_cast<std::uint64_t>(::getpid()); }

bool es_ejecutable(const std::filesystem::path& ruta) { return ::access(ruta.c_str(), X_OK) == 0; }

}  // namespace tindali
