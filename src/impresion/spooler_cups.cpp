/*
 * Talks to a CUPS server over IPP to list its queues and to print a receipt as raw bytes. Each
 * public call stands alone: it holds back SIGPIPE, opens its own connection with bounded waits and
 * closes it on return, so only the server name and the limits live between calls. Printing takes
 * two requests, one that creates the job and one that sends the document under the id received,
 * and a document the spooler refuses has its job cancelled. Failures come back as texts to show.
 */
#include <cups/cups.h>
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <ctime>

#include "impresion/spooler.hpp"

namespace tindali {

std::string texto_impresora_no_encontrada(std::string_view impresora) {
  return "No se encontró la impresora \"" + std::string(impresora) + "\"";
}

namespace {

constexpr const char* kNombreTrabajo = "Tindali POS";
constexpr std::string_view kSinServicio = "No se pudo consultar las impresoras: el servicio de impresión no responde";

// A dead cupsd must not kill the till: SIGPIPE is held back on this thread while we talk to it, and
// any one raised meanwhile is consumed before the mask is restored.
class SinSigpipe {
public:
  SinSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pendientes;
    sigpending(&pendientes);
    // A SIGPIPE pending before the block belongs to other code; remembering it lets the destructor
    // leave it alone.
    ya_pendiente_ = sigismember(&pendientes, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &anterior_);
  }
  ~SinSigpipe() {
    // The signal is taken while still blocked: restoring the mask first would deliver it, and its
    // default action ends the process. The zero timeout makes the loop stop at once when none is
    // left.
    if (!ya_pendiente_) {
      const timespec cero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &cero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &anterior_, nullptr);
  }
  // A copy would drain the signal and restore the mask a second time.
  SinSigpipe(const SinSigpipe&) = delete;
  SinSigpipe& operator=(const SinSigpipe&) = delete;

private:
  sigset_t pipe_{}, anterior_{};
  bool ya_pendiente_ = false;
};

// Any wait longer than the bound ends the exchange.
int abandonar(http_t*, void*) { return 0; }

// Closes the connection on every early return; null means it could not be opened.
struct Conexion {
  http_t* http = nullptr;
  ~Conexion() {
    if (http) httpClose(http);
  }
};

// Owns answers only: cupsDoRequest frees the request it is given, so requests are not wrapped
// here.
struct Respuesta {
  ipp_t* ipp = nullptr;
  ~Respuesta() {
    if (ipp) ippDelete(ipp);
  }
};

class SpoolerCups final : public Spooler {
public:
  SpoolerCups(std::string servidor, LimitesCups l) : servidor_(std::move(servidor)), limites_(l) {}

  Resultado<std::vector<std::string>> impresoras() override {
    // Declared before the connection so it is destroyed after it, and closing the socket still
    // runs with SIGPIPE blocked.
    SinSigpipe sin_sigpipe;
    Conexion c{conectar()};
    if (!c.http) return std::unexpected(std::string(kSinServicio));
    ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kAtributos[] = {"printer-name", "printer-type"};
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAtributos);
    Respuesta r{cupsDoRequest(c.http, req, "/")};
    if (!r.ipp) return std::unexpected(std::string(kSinServicio));
    const ipp_status_t estado = ippGetStatusCode(r.ipp);
    std::vector<std::string> nombres;
    if (estado == IPP_STATUS_ERROR_NOT_FOUND) return nombres;  // no queues at all
    // IPP success codes end at this value; anything above it is an error.
    if (estado > IPP_STATUS_OK_EVENTS_COMPLETE)
      return std::unexpected("No se pudo consultar las impresoras: " + std::string(ippErrorString(estado)));

    // The queues this CUPS holds (a queue forwarding to another server included); printers it only
    // discovered on the network are left out, as a receipt needs a queue set up for it.
    const int kAjenas = CUPS_PRINTER_DISCOVERED;
    const char* nombre = nullptr;
    int tipo = 0;
    // The answer is one flat list of attributes, so a printer is complete only when its group
    // ends. The name points into the answer and is copied here, before the answer is freed. A
    // queue that sent no type keeps 0 and is listed.
    auto cerrar_grupo = [&] {
      if (nombre && !(tipo & kAjenas)) nombres.emplace_back(nombre);
      nombre = nullptr;
      tipo = 0;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(r.ipp); a; a = ippNextAttribute(r.ipp)) {
      const char* n = ippGetName(a);
      // A nameless attribute separates two printers; one from another group ends the printer too.
      if (!n || ippGetGroupTag(a) != IPP_TAG_PRINTER) {
        cerrar_grupo();
        continue;
      }
      if (!std::strcmp(n, "printer-name") && ippGetValueTag(a) == IPP_TAG_NAME) nombre = ippGetString(a, 0, nullptr);
      else if (!std::strcmp(n, "printer-type") && ippGetValueTag(a) == IPP_TAG_ENUM) tipo = ippGetInteger(a, 0);
    }
    // The last printer may have no separator after it.
    cerrar_grupo();
    return nombres;
  }

  Resultado<> enviar(const std::string& impresora, std::span<const std::uint8_t> bytes) override {
    SinSigpipe sin_sigpipe;
    // Like a spooler that cannot open the printer: nothing to hand the job to.
    Conexion c{conectar()};
    if (!c.http) return std::unexpected(texto_impresora_no_encontrada(impresora));

    char uri[HTTP_MAX_URI];
    // The name is percent-encoded as the URI is built: "Caja 1" becomes "/printers/Caja%201". The
    // host stays "localhost" whatever server the connection goes to.
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", impresora.c_str()) != HTTP_URI_STATUS_OK)
      return std::unexpected(texto_impresora_no_encontrada(impresora));
    // The HTTP path is cut out of the URI, so both carry the same encoded name.
    const char* recurso = std::strstr(uri, "/printers/");
    if (!recurso) return std::unexpected(texto_impresora_no_encontrada(impresora));

    ipp_t* crear = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(crear, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(crear, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(crear, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kNombreTrabajo);
    Respuesta creado{cupsDoRequest(c.http, crear, recurso)};
    if (!creado.ipp) {
      // Without an IPP answer, the HTTP status still tells a missing queue from another failure.
      if (httpGetStatus(c.http) == HTTP_STATUS_NOT_FOUND) return std::unexpected(texto_impresora_no_encontrada(impresora));
      return std::unexpected(std::string(kImpresoraNoAcepto));
    }
    const ipp_status_t estado = ippGetStatusCode(creado.ipp);
    if (estado == IPP_STATUS_ERROR_NOT_FOUND) return std::unexpected(texto_impresora_no_encontrada(impresora));
    ipp_attribute_t* id = ippFindAttribute(creado.ipp, "job-id", IPP_TAG_INTEGER);
    // The id is required even on success, since the document is sent to the job by it.
    if (estado > IPP_STATUS_OK_EVENTS_COMPLETE || !id) return std::unexpected(std::string(kImpresoraNoAcepto));
    const int trabajo = ippGetInteger(id, 0);

    ipp_t* doc = ippNewRequest(IPP_OP_SEND_DOCUMENT);
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(doc, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", trabajo);
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, kNombreTrabajo);
    // The raw format keeps CUPS filters from converting the ESC/POS bytes.
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    // Marks the job as complete, so CUPS does not wait for more documents.
    ippAddBoolean(doc, IPP_TAG_OPERATION, "last-document", 1);
    // The length announced is the whole body: the IPP request followed by the receipt.
    http_status_t http = cupsSendRequest(c.http, doc, recurso, ippLength(doc) + bytes.size());
    // The whole receipt in one write.
    if (http == HTTP_STATUS_CONTINUE)
      http = cupsWriteRequestData(c.http, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Stays null unless the request and the receipt were both accepted for sending, so a failed
    // write ends in the same error as a missing answer.
    Respuesta enviado;
    if (http == HTTP_STATUS_CONTINUE) enviado.ipp = cupsGetResponse(c.http, recurso);
    // cupsSendRequest, unlike cupsDoRequest, leaves the request to its caller.
    ippDelete(doc);
    if (!enviado.ipp) return std::unexpected(std::string(kTiqueteNoEnviado));
    if (ippGetStatusCode(enviado.ipp) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      cancelar(c.http, uri, recurso, trabajo);
      return std::unexpected(std::string(kTiqueteNoEnviado));
    }
    return {};
  }

private:
  http_t* conectar() {
    // Copied into a string of our own before connecting.
    const std::string servidor = servidor_.empty() ? std::string(cupsServer()) : servidor_;
    // The connection wait is in milliseconds, while the later one goes in seconds: 4000 ms becomes
    // 4.0. The caller owns the handle, which is null on failure.
    http_t* http = httpConnect2(servidor.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                static_cast<int>(limites_.conexion.count()), nullptr);
    if (http) httpSetTimeout(http, static_cast<double>(limites_.espera.count()) / 1000.0, abandonar, nullptr);
    return http;
  }

  // A job the spooler answered but refused the document of is not left waiting for one.
  static void cancelar(http_t* http, const char* uri, const char* recurso, int trabajo) {
    ipp_t* req = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", trabajo);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // The outcome is ignored, as the caller already reports the receipt as not sent.
    Respuesta r{cupsDoRequest(http, req, recurso)};
  }

  std::string servidor_;
  LimitesCups limites_;
};

}  // namespace

std::unique_ptr<Spooler> spooler_cups(std::string servidor, LimitesCups limites) {
  return std::make_unique<SpoolerCups>(std::move(servidor), limites);
}

}  // namespace tindali
