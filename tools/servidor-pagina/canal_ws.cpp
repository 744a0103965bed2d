#include "canal_ws.hpp"

#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "espera_socket.hpp"

namespace tindali {
namespace {

using Reloj = RelojSocket;

constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool leer(int sock, int parada, char* p, std::size_t n, Reloj::time_point hasta) {
  while (n > 0) {
    if (!esperar_socket(sock, parada, POLLIN, hasta)) return false;
    const ssize_t r = ::recv(sock, p, n, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// What the reading loop and every pending answer share. Writes go out whole, one at a time.
struct Estado {
  int sock;
  int parada;
  std::chrono::milliseconds espera_escritura;
  std::mutex m;
  std::condition_variable cv;
  bool abierto = true;  // false once a close was sent or a write failed: answers are dropped
  std::size_t en_vuelo = 0;

  // With m held. A page that does not read its answers loses its channel.
  void enviar(std::string_view bytes) {
    if (abierto && !enviar_socket(sock, parada, bytes, Reloj::now() + espera_escritura)) abierto = false;
  }

  void cerrar(std::uint16_t codigo) {
    std::lock_guard lk(m);
    const char datos[2] = {static_cast<char>(codigo >> 8), static_cast<char>(codigo & 0xFF)};
    enviar(marco_canal(Opcode::cierre, std::string_view(datos, 2)));
    abierto = false;
  }
};

// One command's answer: sent once; if the command drops it unanswered, it still stops counting.
struct Pendiente {
  std::shared_ptr<Estado> e;
  bool hecho = false;  // under e->m

  explicit Pendiente(std::shared_ptr<Estado> estado) : e(std::move(estado)) {}
  Pendiente(const Pendiente&) = delete;
  Pendiente& operator=(const Pendiente&) = delete;
  ~Pendiente() { terminar(nullptr); }

  void terminar(const std::string* texto) {
    std::lock_guard lk(e->m);
    if (hecho) return;
    hecho = true;
    if (texto) e->enviar(marco_canal(Opcode::texto, *texto));
    --e->en_vuelo;
    e->cv.notify_all();
  }
};

}  // namespace

std::string aceptacion_canal(std::string_view clave) {
  std::string entrada(clave);
  entrada += kGuid;
  unsigned char sha[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_Digest(entrada.data(), entrada.size(), sha, &largo, EVP_sha1(), nullptr) != 1) return {};
  std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> b64{};
  const int n = EVP_EncodeBlock(b64.data(), sha, static_cast<int>(largo));
  return std::string(reinterpret_cast<const char*>(b64.data()), static_cast<std::size_t>(n));
}

std::string respuesta_apertura_canal(std::string_view clave, std::string_view protocolo) {
  std::string r = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ";
  r += aceptacion_canal(clave);
  r += "\r\nSec-WebSocket-Protocol: ";
  r += protocolo;
  r += "\r\n\r\n";
  return r;
}

std::string marco_canal(Opcode op, std::string_view datos) {
  std::string m;
  m.reserve(datos.size() + 10);
  m += static_cast<char>(0x80 | static_cast<std::uint8_t>(op));
  if (datos.size() < 126) {
    m += static_cast<char>(datos.size());
  } else if (datos.size() <= 0xFFFF) {
    m += static_cast<char>(126);
    for (int s = 8; s >= 0; s -= 8) m += static_cast<char>((datos.size() >> s) & 0xFF);
  } else {
    m += static_cast<char>(127);
    for (int s = 56; s >= 0; s -= 8) m += static_cast<char>((static_cast<std::uint64_t>(datos.size()) >> s) & 0xFF);
  }
  m += datos;
  return m;
}

void servir_canal(int sock, int parada, const LimitesCanal& limites, const AtenderCanal& atender) {
  auto e = std::make_shared<Estado>();
  e->sock = sock;
  e->parada = parada;
  e->espera_escritura = limites.espera_escritura;
  std::string mensaje;
  bool en_mensaje = false;
  std::uint16_t cierre = kCierreSaliendo;
  for (;;) {
    {
      // Past the cap of running commands, the page's next message waits in the socket.
      std::unique_lock lk(e->m);
      e->cv.wait(lk, [&] { return e->en_vuelo < limites.en_vuelo_maximo; });
      if (!e->abierto) break;
    }
    unsigned char cabeza[2];
    // Between frames the page may be quiet for as long as it is open.
    if (!leer(sock, parada, reinterpret_cast<char*>(cabeza), 1, Reloj::time_point::max())) break;
    const auto hasta = Reloj::now() + limites.plazo_marco;
    if (!leer(sock, parada, reinterpret_cast<char*>(cabeza) + 1, 1, hasta)) break;
    const bool fin = cabeza[0] & 0x80;
    const auto op = static_cast<Opcode>(cabeza[0] & 0x0F);
    const bool control = cabeza[0] & 0x08;
    std::uint64_t largo = cabeza[1] & 0x7F;
    // Reserved bits (no extension was agreed), an unmasked frame from the page, a fragmented or
    // long control frame: the protocol is broken.
    if ((cabeza[0] & 0x70) || !(cabeza[1] & 0x80) || (control && (!fin || largo > 125))) {
      cierre = kCierreProtocolo;
      break;
    }
    if (largo >= 126) {
      unsigned char ext[8];
      const std::size_t n = largo == 126 ? 2 : 8;
      if (!leer(sock, parada, reinterpret_cast<char*>(ext), n, hasta)) break;
      largo = 0;
      for (std::size_t i = 0; i < n; ++i) largo = (largo << 8) | ext[i];
    }
    if (!control) {
      if (op == Opcode::binario) {
        cierre = kCierreNoAdmitido;
        break;
      }
      if ((op == Opcode::texto) == en_mensaje || (op != Opcode::texto && op != Opcode::continuacion)) {
        cierre = kCierreProtocolo;
        break;
      }
      if (largo > limites.mensaje_maximo - mensaje.size()) {
        cierre = kCierreGrande;
        break;
      }
    } else if (op != Opcode::cierre && op != Opcode::ping && op != Opcode::pong) {
      cierre = kCierreProtocolo;
      break;
    }
    unsigned char mascara[4];
    if (!leer(sock, parada, reinterpret_cast<char*>(mascara), 4, hasta)) break;
    std::string datos(static_cast<std::size_t>(largo), '\0');
    if (!leer(sock, parada, datos.data(), datos.size(), hasta)) break;
    for (std::size_t i = 0; i < datos.size(); ++i) datos[i] = static_cast<char>(datos[i] ^ mascara[i % 4]);

    if (op == Opcode::ping) {
      std::lock_guard lk(e->m);
      e->enviar(marco_canal(Opcode::pong, datos));
      continue;
    }
    if (op == Opcode::pong) continue;
    if (op == Opcode::cierre) {
      cierre = kCierreNormal;
      break;
    }
    mensaje += datos;
    en_mensaje = !fin;
    if (!fin) continue;
    {
      std::lock_guard lk(e->m);
      ++e->en_vuelo;
    }
    auto pendiente = std::make_shared<Pendiente>(e);
    const auto codigo = atender(std::move(mensaje), [pendiente](std::string texto) { pendiente->terminar(&texto); });
    mensaje.clear();
    if (codigo != 0) {
      cierre = codigo;
      break;
    }
  }
  e->cerrar(cierre);
  // Answers still on their way are dropped, but the socket stays ours until none can write to it.
  std::unique_lock lk(e->m);
  e->cv.wait(lk, [&] { return e->en_vuelo == 0; });
}

}  // namespace tindali
