#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tindali {

enum class LecturaArchivo { Leido, NoExiste, Error };

struct ContenidoArchivo {
  LecturaArchivo estado;
  std::vector<std::uint8_t> bytes;
  std::string error;  // the system's text when estado == Error
};

ContenidoArchivo leer_archivo(const std::filesystem::path& ruta);

// Creates `ruta` holding exactly `bytes`, never over an existing file: the content goes to a
// temporary file that is synced and then hard-linked into place. Returns false (and no error) when
// another process created `ruta` first; the caller then reads the winner's file.
std::expected<bool, std::string> crear_exclusivo(const std::filesystem::path& ruta,
                                                 std::span<const std::uint8_t> bytes, unsigned modo);

// Creates the folder (and missing parents) when absent, and gives it `modo` in every case.
std::expected<void, std::string> crear_carpeta(const std::filesystem::path& ruta, unsigned modo);

}  // namespace tindali
