#include "impresion/conexion_cups.hpp"

#include <pthread.h>

#include <cstring>
#include <ctime>

namespace tindali::cups {

SinSigpipe::SinSigpipe() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  sigset_t pendientes;
  sigpending(&pendientes);
  ya_pendiente_ = sigismember(&pendientes, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_, &anterior_);
}

SinSigpipe::~SinSigpipe() {
  if (!ya_pendiente_) {
    const timespec cero{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &cero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
}

namespace {

const char* ninguna(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Any wait longer than the bound ends the exchange.
int abandonar(http_t*, void*) { return 0; }

// Keeps waiting while the deadline has not passed.
int hasta_el_limite(http_t*, void* datos) {
  return std::chrono::steady_clock::now() < static_cast<Conexion*>(datos)->limite ? 1 : 0;
}

http_t* abrir(const std::string& servidor, const LimitesCups& limites) {
  const std::string s = servidor.empty() ? std::string(cupsServer()) : servidor;
  return httpConnect2(s.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                      static_cast<int>(limites.conexion.count()), nullptr);
}

}  // namespace

SinContrasena::SinContrasena() {
  // libcups keeps no way to read the current callback back; the default one prompts on a terminal,
  // which is exactly what must not happen here, so restoring "none" afterwards is as good.
  cupsSetPasswordCB2(ninguna, nullptr);
}
SinContrasena::~SinContrasena() { cupsSetPasswordCB2(ninguna, nullptr); }

void conectar(Conexion& c, const std::string& servidor, const LimitesCups& limites) {
  c.http = abrir(servidor, limites);
  if (c.http) httpSetTimeout(c.http, static_cast<double>(limites.espera.count()) / 1000.0, abandonar, nullptr);
}

void conectar_hasta(Conexion& c, const std::string& servidor, const LimitesCups& limites,
                    std::chrono::milliseconds duracion) {
  c.limite = std::chrono::steady_clock::now() + duracion;
  c.http = abrir(servidor, limites);
  // Short slices, each ending with a look at the clock.
  if (c.http) httpSetTimeout(c.http, 0.25, hasta_el_limite, &c);
}

bool leer_colas(Conexion& c, std::vector<Cola>& colas, ipp_status_t& estado) {
  ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kAtributos[] = {"printer-name", "printer-type", "device-uri"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kAtributos);
  Respuesta r{cupsDoRequest(c.http, req, "/")};
  if (!r.ipp) {
    estado = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;  // no answer at all
    return false;
  }
  estado = ippGetStatusCode(r.ipp);
  if (estado == IPP_STATUS_ERROR_NOT_FOUND) return true;  // no queues at all
  if (estado > IPP_STATUS_OK_EVENTS_COMPLETE) return false;

  const int kAjenas = CUPS_PRINTER_DISCOVERED;
  const char* nombre = nullptr;
  const char* dispositivo = nullptr;
  int tipo = 0;
  auto cerrar_grupo = [&] {
    if (nombre && !(tipo & kAjenas)) colas.push_back({nombre, dispositivo ? dispositivo : ""});
    nombre = dispositivo = nullptr;
    tipo = 0;
  };
  for (ipp_attribute_t* a = ippFirstAttribute(r.ipp); a; a = ippNextAttribute(r.ipp)) {
    const char* n = ippGetName(a);
    if (!n || ippGetGroupTag(a) != IPP_TAG_PRINTER) {
      cerrar_grupo();
      continue;
    }
    if (!std::strcmp(n, "printer-name") && ippGetValueTag(a) == IPP_TAG_NAME) nombre = ippGetString(a, 0, nullptr);
    else if (!std::strcmp(n, "printer-type") && ippGetValueTag(a) == IPP_TAG_ENUM) tipo = ippGetInteger(a, 0);
    else if (!std::strcmp(n, "device-uri") && ippGetValueTag(a) == IPP_TAG_URI) dispositivo = ippGetString(a, 0, nullptr);
  }
  cerrar_grupo();
  return true;
}

}  // namespace tindali::cups
