#pragma once
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/ajustes.hpp"
#include "plataforma/sistema.hpp"

namespace tindali {

// An update the manifest offers: newer than the running version.
struct OfertaActualizacion {
  std::string version;
  std::string actual;
  std::optional<std::string> notas;
  std::string url;    // the signed installer of the manifest's entry for kSistema (a .deb, an .msi)
  std::string firma;  // its minisign signature (the .minisig text)
};

// Fetches the manifest and compares versions: nothing when no newer version is offered.
std::expected<std::optional<OfertaActualizacion>, std::string> buscar_oferta(const Ajustes& ajustes);

// Checks again, downloads this system's signed installer, verifies it against the built-in key, writes
// it to a private folder and starts it (instalador.hpp: on Linux pkexec and the package's root helper);
// once the installer has taken over, calls `terminar` (which ends the process). Nothing is started when
// the installer fails its check; any failure (a cancelled password included) leaves the till running.
std::expected<void, std::string> instalar_oferta(const Ajustes& ajustes, const std::function<void()>& terminar);

}  // namespace tindali
