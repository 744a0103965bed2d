#pragma once
// Every download of the till (the cloud API, the branch logo, the update manifest and installer) is one
// exchange through this transport: libcurl on Linux, WinHTTP on Windows. What the exchange means (the
// deadline, the size bound, the outcomes and their texts) is decided above it, the same on both.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tindali {

struct PeticionHttp {
  std::string metodo = "GET";            // "GET" or "POST"
  std::string url;                       // http:// or https:// only
  std::vector<std::string> cabeceras;    // "Name: value", sent as given
  std::string cuerpo;                    // sent with POST only
  std::chrono::milliseconds tiempo_total{12'000};   // the whole exchange, name lookup to last byte
  std::chrono::milliseconds tiempo_conexion{0};     // 0: only the total bounds the connection
  std::size_t maximo = 1u << 20;         // a body beyond this is not kept
  std::filesystem::path ca_extra;        // trusted besides the system's authorities (tests, a shop's own CA)
};

// An answer arrived: a status and its whole body, or, when the body was beyond the bound (declared or
// counted), the status alone with `desbordado`.
struct RespuestaHttp {
  long estado = 0;
  std::string cuerpo;
  bool desbordado = false;
};

// No answer arrived.
struct FalloHttp {
  bool tiempo = false;   // the deadline ran out, or the system said "timed out"
  std::string detalle;   // the transport's own words (for the update checker's texts)
};

using ResultadoHttp = std::expected<RespuestaHttp, FalloHttp>;

// One exchange: a fresh client for this request only, certificates always checked against the system's
// store plus `ca_extra`, no redirect followed (a 3xx is an answer like any other), no connection kept.
// Never throws; the deadline holds whatever the server does.
ResultadoHttp enviar_http(const PeticionHttp& peticion);

}  // namespace tindali
