#include <cstring>

#include "impresion/conexion_cups.hpp"
#include "impresion/spooler.hpp"

namespace tindali {

namespace {

constexpr const char* kNombreTrabajo = "Tindali POS";
constexpr std::string_view kSinServicio = "No se pudo consultar las impresoras: el servicio de impresión no responde";

class SpoolerCups final : public Spooler {
public:
  SpoolerCups(std::string servidor, LimitesCups l) : servidor_(std::move(servidor)), limites_(l) {}

  Resultado<std::vector<std::string>> impresoras() override {
    cups::SinSigpipe sin_sigpipe;
    cups::SinContrasena sin_contrasena;
    cups::Conexion c;
    cups::conectar(c, servidor_, limites_);
    if (!c) return std::unexpected(std::string(kSinServicio));
    std::vector<cups::Cola> colas;
    ipp_status_t estado = IPP_STATUS_OK;
    if (!cups::leer_colas(c, colas, estado)) {
      if (estado == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return std::unexpected(std::string(kSinServicio));
      return std::unexpected("No se pudo consultar las impresoras: " + std::string(ippErrorString(estado)));
    }
    std::vector<std::string> nombres;
    for (auto& q : colas) nombres.push_back(std::move(q.nombre));
    return nombres;
  }

  Resultado<> enviar(const std::string& impresora, std::span<const std::uint8_t> bytes) override {
    cups::SinSigpipe sin_sigpipe;
    cups::SinContrasena sin_contrasena;
    // Like a spooler that cannot open the printer: nothing to hand the job to.
    cups::Conexion c;
    cups::conectar(c, servidor_, limites_);
    if (!c) return std::unexpected(texto_impresora_no_encontrada(impresora));

    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", impresora.c_str()) != HTTP_URI_STATUS_OK)
      return std::unexpected(texto_impresora_no_encontrada(impresora));
    const char* recurso = std::strstr(uri, "/printers/");
    if (!recurso) return std::unexpected(texto_impresora_no_encontrada(impresora));

    ipp_t* crear = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(crear, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(crear, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(crear, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kNombreTrabajo);
    cups::Respuesta creado{cupsDoRequest(c.http, crear, recurso)};
    if (!creado.ipp) {
      if (httpGetStatus(c.http) == HTTP_STATUS_NOT_FOUND) return std::unexpected(texto_impresora_no_encontrada(impresora));
      return std::unexpected(std::string(kImpresoraNoAcepto));
    }
    const ipp_status_t estado = ippGetStatusCode(creado.ipp);
    if (estado == IPP_STATUS_ERROR_NOT_FOUND) return std::unexpected(texto_impresora_no_encontrada(impresora));
    ipp_attribute_t* id = ippFindAttribute(creado.ipp, "job-id", IPP_TAG_INTEGER);
    if (estado > IPP_STATUS_OK_EVENTS_COMPLETE || !id) return std::unexpected(std::string(kImpresoraNoAcepto));
    const int trabajo = ippGetInteger(id, 0);

    ipp_t* doc = ippNewRequest(IPP_OP_SEND_DOCUMENT);
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(doc, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", trabajo);
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, kNombreTrabajo);
    ippAddString(doc, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    ippAddBoolean(doc, IPP_TAG_OPERATION, "last-document", 1);
    // The length announced is the whole body: the IPP request followed by the receipt.
    http_status_t http = cupsSendRequest(c.http, doc, recurso, ippLength(doc) + bytes.size());
    // The whole receipt in one write.
    if (http == HTTP_STATUS_CONTINUE)
      http = cupsWriteRequestData(c.http, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    cups::Respuesta enviado;
    if (http == HTTP_STATUS_CONTINUE) enviado.ipp = cupsGetResponse(c.http, recurso);
    ippDelete(doc);
    if (!enviado.ipp) return std::unexpected(std::string(kTiqueteNoEnviado));
    if (ippGetStatusCode(enviado.ipp) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      cancelar(c.http, uri, recurso, trabajo);
      return std::unexpected(std::string(kTiqueteNoEnviado));
    }
    return {};
  }

private:
  // A job the spooler answered but refused the document of is not left waiting for one.
  static void cancelar(http_t* http, const char* uri, const char* recurso, int trabajo) {
    ipp_t* req = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", trabajo);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    cups::Respuesta r{cupsDoRequest(http, req, recurso)};
  }

  std::string servidor_;
  LimitesCups limites_;
};

}  // namespace

std::unique_ptr<Spooler> spooler_cups(std::string servidor, LimitesCups limites) {
  return std::make_unique<SpoolerCups>(std::move(servidor), limites);
}

std::unique_ptr<Spooler> spooler_del_sistema() { return spooler_cups(); }

}  // namespace tindali
