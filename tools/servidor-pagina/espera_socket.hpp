#pragma once
#include <chrono>
#include <string_view>

namespace tindali {

// The waits every connection of servidor-pagina makes: each one ends early once `parada` (a
// descriptor that becomes readable when the server stops) is readable.
using RelojSocket = std::chrono::steady_clock;

// Waits for `eventos` on `sock` until `hasta` (time_point::max(): for as long as it takes): false on
// time-out, on error and on stop.
bool esperar_socket(int sock, int parada, short eventos, RelojSocket::time_point hasta);

// Sends all of `bytes` by `hasta`: false when the peer does not take them in time, the connection
// fails or the server stops.
bool enviar_socket(int sock, int parada, std::string_view bytes, RelojSocket::time_point hasta);

}  // namespace tindali
