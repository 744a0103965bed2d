#pragma once
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/ajustes.hpp"

namespace tindali {

// The platform key in the manifest for this build.
inline constexpr const char* kPlataformaActualizacion = "linux-x86_64";

// An update the manifest offers: newer than the running version.
struct OfertaActualizacion {
  std::string version;
  std::string actual;
  std::optional<std::string> notas;
  std::string url;    // the installer for this platform
  std::string firma;  // its minisign signature (the .minisig text)
};

// Fetches the manifest and compares versions: nothing when no newer version is offered.
std::expected<std::optional<OfertaActualizacion>, std::string> buscar_oferta(const Ajustes& ajustes);

// Checks again, downloads the installer, verifies it against the built-in key, writes it to a private
// folder and starts it detached with --passive, then calls `terminar` (which ends the process).
// Nothing is started when anything fails; the error is the installer's text.
std::expected<void, std::string> instalar_oferta(const Ajustes& ajustes, const std::function<void()>& terminar);

}  // namespace tindali
