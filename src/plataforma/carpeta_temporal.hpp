#pragma once
// Small services of the system for the update's installer: a private folder, the process's id and
// whether a file may be run.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tindali {

// A new folder under the system's temporary folder, named `prefijo` and random characters, that only
// this user may open. The error is the system's own words.
std::expected<std::filesystem::path, std::string> crear_carpeta_privada(std::string_view prefijo);

// This process's id, as the system's tools show it.
std::uint64_t id_proceso();

// Whether `ruta` is a file this user may run.
bool es_ejecutable(const std::filesystem::path& ruta);

}  // namespace tindali
