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
  std::string url;    // the signed package for this platform (a .deb on Linux)
  std::string firma;  // its minisign signature (the .minisig text)
};

// Fetches the manifest and compares versions: nothing when no newer version is offered.
std::expected<std::optional<OfertaActualizacion>, std::string> buscar_oferta(const Ajustes& ajustes);

// Checks again, downloads the signed .deb, verifies it against the built-in key, writes it to a private
// folder and asks pkexec to start the package's root helper on it; once the helper has checked it
// again and starts installing, calls `terminar` (which ends the process). Nothing is started when the
// package fails its check; any failure (a cancelled password included) leaves the till running.
std::expected<void, std::string> instalar_oferta(const Ajustes& ajustes, const std::function<void()>& terminar);

}  // namespace tindali
