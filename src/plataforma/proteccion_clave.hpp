#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/azar.hpp"

namespace tindali {

// Per-user protection of the database key: a seal that only the same user, on the same machine, can
// open. Each system brings its own (plataforma/linux/, plataforma/windows/).
class ProteccionClave {
public:
  // Fixed text bound into every seal: changing it would orphan every existing key file.
  static constexpr std::string_view kEntropia = "tindali-pos-clave-db-v1";
  static constexpr std::string_view kDescripcion = "Tindali POS";

  virtual ~ProteccionClave() = default;
  // Seals `datos`.
  virtual std::expected<std::vector<std::uint8_t>, std::string> proteger(std::span<const std::uint8_t> datos) = 0;
  // Opens a seal. The error is a short reason for the start-up text (the system's own text when the
  // system refused).
  virtual std::expected<std::vector<std::uint8_t>, std::string> desproteger(std::span<const std::uint8_t> sello) = 0;
};

// This system's protection. Linux: an AES-256-GCM seal under a key derived (HKDF-SHA256) from a
// per-user secret kept in `carpeta_secreto` (made on first need), salted with the machine id read from
// `archivo_id_maquina`. Windows: the data-protection service (DPAPI) of the current user; the two
// paths are not used.
std::unique_ptr<ProteccionClave> proteccion_clave_del_sistema(const std::filesystem::path& carpeta_secreto,
                                                              const std::filesystem::path& archivo_id_maquina,
                                                              Azar& azar);

}  // namespace tindali
