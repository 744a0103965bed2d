#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "plataforma/azar.hpp"

namespace tindali {

// Per-user protection of the database key: an AES-256-GCM seal under a key derived (HKDF-SHA256)
// from a per-user secret, salted with the machine id. Another user (who cannot read the secret)
// or another machine (another machine id) cannot open the seal.
class ProteccionClave {
public:
  // Fixed text bound into every seal: changing it would orphan every existing key file.
  static constexpr std::string_view kEntropia = "tindali-pos-clave-db-v1";
  static constexpr std::string_view kDescripcion = "Tindali POS";

  ProteccionClave(std::filesystem::path carpeta_secreto, std::filesystem::path archivo_id_maquina, Azar& azar)
      : carpeta_secreto_(std::move(carpeta_secreto)), archivo_id_maquina_(std::move(archivo_id_maquina)), azar_(azar) {}

  // Seals `datos`; creates the per-user secret on first need.
  std::expected<std::vector<std::uint8_t>, std::string> proteger(std::span<const std::uint8_t> datos);
  // Opens a seal; never creates the secret. The error is a short reason for the start-up text.
  std::expected<std::vector<std::uint8_t>, std::string> desproteger(std::span<const std::uint8_t> sello);

  std::filesystem::path ruta_secreto() const { return carpeta_secreto_ / "secreto"; }

private:
  std::expected<std::vector<std::uint8_t>, std::string> clave_envoltura(bool crear_si_falta);

  std::filesystem::path carpeta_secreto_;
  std::filesystem::path archivo_id_maquina_;
  Azar& azar_;
};

}  // namespace tindali
