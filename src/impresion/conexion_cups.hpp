#pragma once
// What every exchange with CUPS shares: a connection of our own with bounded waits, SIGPIPE held back
// while we talk, and no password prompt (the till has no terminal to ask on).
#include <cups/cups.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "impresion/spooler.hpp"

namespace tindali::cups {

// A dead cupsd must not kill the till: SIGPIPE is held back on this thread while we talk to it, and
// any one raised meanwhile is consumed before the mask is restored.
class SinSigpipe {
public:
  SinSigpipe();
  ~SinSigpipe();
  SinSigpipe(const SinSigpipe&) = delete;
  SinSigpipe& operator=(const SinSigpipe&) = delete;

private:
  sigset_t pipe_{}, anterior_{};
  bool ya_pendiente_ = false;
};

// libcups would ask for a password on the terminal when cupsd wants one; we answer nothing instead,
// so a refusal comes back as a refusal. Per thread, like libcups' own setting.
class SinContrasena {
public:
  SinContrasena();
  ~SinContrasena();
  SinContrasena(const SinContrasena&) = delete;
  SinContrasena& operator=(const SinContrasena&) = delete;

private:
  cups_password_cb2_t anterior_ = nullptr;
};

struct Conexion {
  http_t* http = nullptr;
  std::chrono::steady_clock::time_point limite{};  // for waits bounded by a deadline
  Conexion() = default;
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;
  ~Conexion() {
    if (http) httpClose(http);
  }
  explicit operator bool() const { return http != nullptr; }
};

struct Respuesta {
  ipp_t* ipp = nullptr;
  Respuesta() = default;
  explicit Respuesta(ipp_t* i) : ipp(i) {}
  Respuesta(const Respuesta&) = delete;
  Respuesta& operator=(const Respuesta&) = delete;
  ~Respuesta() {
    if (ipp) ippDelete(ipp);
  }
};

// `servidor` empty: the one CUPS names (CUPS_SERVER, client.conf, the local socket). Any single wait
// longer than `limites.espera` ends the exchange.
void conectar(Conexion& c, const std::string& servidor, const LimitesCups& limites);

// The same, but waits may go on until `duracion` has passed since now, and not beyond.
void conectar_hasta(Conexion& c, const std::string& servidor, const LimitesCups& limites,
                    std::chrono::milliseconds duracion);

// The queues this CUPS holds with the device each prints to (forwarded queues included, printers it
// only discovered on the network left out). False when the exchange failed: `estado` tells why
// (IPP_STATUS_ERROR_SERVICE_UNAVAILABLE when nothing answered).
struct Cola {
  std::string nombre;
  std::string dispositivo;
};
bool leer_colas(Conexion& c, std::vector<Cola>& colas, ipp_status_t& estado);

}  // namespace tindali::cups
