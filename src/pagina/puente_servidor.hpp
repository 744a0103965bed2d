#pragma once
#include <string>
#include <string_view>

namespace tindali {

// The path under which servidor-pagina serves its bridge script, and the request that carries commands.
inline constexpr std::string_view kRutaPuente = "/puente.js";
inline constexpr std::string_view kRutaComando = "/comando";
inline constexpr std::string_view kCabeceraToken = "X-Tindali-Token";
// The page's channel (a WebSocket): it offers the subprotocol kProtocoloCanal, and the token as a
// second one, kPrefijoTokenCanal + token (a browser's WebSocket cannot send headers of its own).
inline constexpr std::string_view kRutaCanal = "/canal";
inline constexpr std::string_view kProtocoloCanal = "tindali";
inline constexpr std::string_view kPrefijoTokenCanal = "tindali-token.";

// Defines window.tindali.invocar over the channel, or over POST requests where it cannot open (or,
// without `canal`, always), with the token read from the address fragment.
std::string guion_puente_servidor(bool canal);

// index.html with the bridge script loaded first in its head.
std::string con_puente(std::string html);

}  // namespace tindali
