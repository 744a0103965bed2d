#pragma once
// The branch's logo picture, fetched from the cloud's web application and prepared for the printer.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/ajustes.hpp"

namespace tindali {

// A silent or hostile server must not hold the synchronisation or fill the memory.
struct LimitesLogo {
  std::chrono::milliseconds tiempo_total{30'000};  // the whole transfer, connection included
  std::size_t bytes_maximos = 10u << 20;           // a bigger body is not kept
};

// The web application's base: the development one when the API base is a local server.
std::string base_web(const Ajustes& ajustes, std::string_view api_base);

// base + "a/modulo-empresa/sucursales/dom/img/" + the branch record's `logo`, unchanged.
std::string direccion_logo(std::string_view web_base, std::string_view logo);

// A plain GET: no token, no user agent, no status check. The body, or nothing when no complete answer
// arrived within the bounds.
std::optional<std::string> descargar_logo(const std::string& direccion, const Ajustes& ajustes,
                                          const LimitesLogo& limites = {});

// The stored `logo_escpos` text for a branch record's `logo`; nothing when the download fails or the
// picture cannot be decoded or has no pixels.
std::optional<std::string> logo_escpos_de(const Ajustes& ajustes, std::string_view api_base, std::string_view logo,
                                          const LimitesLogo& limites = {});

}  // namespace tindali
