#pragma once
#include <string>
#include <string_view>

namespace tindali {

// The path under which servidor-pagina serves its bridge script, and the request that carries commands.
inline constexpr std::string_view kRutaPuente = "/puente.js";
inline constexpr std::string_view kRutaComando = "/comando";
inline constexpr std::string_view kCabeceraToken = "X-Tindali-Token";

// Defines window.tindali.invocar over POST requests, sending the token read from the address fragment.
std::string_view guion_puente_servidor();

// index.html with the bridge script loaded first in its head.
std::string con_puente(std::string html);

}  // namespace tindali
