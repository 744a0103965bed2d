#include "plataforma/carpetas.hpp"

#include <cstdlib>

namespace tindali {
namespace {

std::expected<std::filesystem::path, std::string> base_xdg(const char* variable, const char* relativa) {
  if (const char* v = std::getenv(variable); v && *v == '/') return std::filesystem::path(v);
  const char* home = std::getenv("HOME");
  if (!home || *home == '\0') return std::unexpected(std::string("No se encontró la carpeta del usuario (HOME)"));
  return std::filesystem::path(home) / relativa;
}

}  // namespace

std::expected<std::filesystem::path, std::string> carpeta_datos_usuario(std::string_view id_app) {
  auto b = base_xdg("XDG_DATA_HOME", ".local/share");
  if (!b) return b;
  return *b / id_app;
}

std::expected<std::filesystem::path, std::string> carpeta_config_usuario(std::string_view id_app) {
  auto b = base_xdg("XDG_CONFIG_HOME", ".config");
  if (!b) return b;
  return *b / id_app;
}

}  // namespace tindali
