#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tindali {

// The page's commands over one WebSocket (RFC 6455) instead of a request each: a browser's fetch
// costs several milliseconds of its own per command on loopback, a message on an open socket well
// under one. Only text messages; every frame from the page masked; nothing of the extensions.

// The handshake's answer to a Sec-WebSocket-Key: base64(SHA-1(key + the protocol's GUID)).
std::string aceptacion_canal(std::string_view clave);

// The "101 Switching Protocols" head that opens the channel, naming the one subprotocol chosen.
std::string respuesta_apertura_canal(std::string_view clave, std::string_view protocolo);

enum class Opcode : std::uint8_t { continuacion = 0x0, texto = 0x1, binario = 0x2, cierre = 0x8, ping = 0x9, pong = 0xA };

// One whole, unmasked frame as the server sends it.
std::string marco_canal(Opcode op, std::string_view datos);

// Close codes this end sends.
inline constexpr std::uint16_t kCierreNormal = 1000;
inline constexpr std::uint16_t kCierreProtocolo = 1002;
inline constexpr std::uint16_t kCierreNoAdmitido = 1003;
inline constexpr std::uint16_t kCierreDatos = 1007;
inline constexpr std::uint16_t kCierrePolitica = 1008;
inline constexpr std::uint16_t kCierreGrande = 1009;
inline constexpr std::uint16_t kCierreSaliendo = 1001;

struct LimitesCanal {
  std::size_t mensaje_maximo;             // a message whole, its fragments together
  std::chrono::milliseconds plazo_marco;  // to read a frame once its first byte came
  std::chrono::milliseconds espera_escritura;
  std::size_t en_vuelo_maximo = 64;       // commands running for one page; past these it is not read
};

// Sends one message to the page; safe from any thread, and a no-op once the channel ended.
using ResponderCanal = std::function<void(std::string)>;
// One text message from the page. Answers through `responder`, now or later from another thread,
// exactly once; or answers the close code that ends the channel (0: go on).
using AtenderCanal = std::function<std::uint16_t(std::string mensaje, ResponderCanal responder)>;

// Serves the channel on `sock` (its handshake already answered) until the page closes it, breaks
// the protocol or a bound, or `parada` becomes readable; then waits for the commands still running
// (their answers are dropped) and returns. The caller closes the socket.
void servir_canal(int sock, int parada, const LimitesCanal& limites, const AtenderCanal& atender);

}  // namespace tindali
