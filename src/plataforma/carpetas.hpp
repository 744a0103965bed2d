#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tindali {

// Per-user folders named by the application identifier (XDG base directories).
std::expected<std::filesystem::path, std::string> carpeta_datos_usuario(std::string_view id_app);
std::expected<std::filesystem::path, std::string> carpeta_config_usuario(std::string_view id_app);

}  // namespace tindali
