#include "impresion/dispositivos_cups.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "impresion/conexion_cups.hpp"

namespace tindali {
namespace {

std::string_view esquema(std::string_view uri) {
  const auto dos_puntos = uri.find(':');
  return dos_puntos == std::string_view::npos ? std::string_view() : uri.substr(0, dos_puntos);
}

// One device group of the answer: its address and the best name the backend gave.
void agregar(std::vector<DispositivoImpresora>& lista, const char* uri, const char* modelo, const char* info) {
  if (!uri || !*uri || esquema(uri) == "file") return;
  if (std::any_of(lista.begin(), lista.end(), [&](const auto& d) { return d.uri == uri; })) return;
  // Backends that cannot tell the model say "Unknown"; the description is then the better name.
  std::string m = modelo ? modelo : "";
  if ((m.empty() || m == "Unknown") && info && *info) m = info;
  lista.push_back({uri, m, tipo_de_dispositivo(uri), false});
}

bool es_rechazo_de_permiso(ipp_status_t estado, http_status_t http) {
  return estado == IPP_STATUS_ERROR_FORBIDDEN || estado == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
         estado == IPP_STATUS_ERROR_NOT_AUTHENTICATED || estado == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
         http == HTTP_STATUS_UNAUTHORIZED || http == HTTP_STATUS_FORBIDDEN;
}

}  // namespace

Resultado<std::vector<DispositivoImpresora>> buscar_dispositivos(const std::string& servidor, const LimitesCups& limites) {
  cups::SinSigpipe sin_sigpipe;
  cups::SinContrasena sin_contrasena;
  cups::Conexion c;
  cups::conectar_hasta(c, servidor, limites, limites.busqueda);
  if (!c) return std::unexpected(std::string(kBusquedaSinRespuesta));

  // cupsd itself stops waiting for backends a little before our own bound.
  const auto segundos = std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(limites.busqueda).count() - 1);
  ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_DEVICES);
  ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "timeout", static_cast<int>(segundos));
  cups::Respuesta r{cupsDoRequest(c.http, req, "/")};
  const ipp_status_t estado = r.ipp ? ippGetStatusCode(r.ipp) : cupsLastError();
  if (!r.ipp || estado > IPP_STATUS_OK_EVENTS_COMPLETE) {
    if (!r.ipp && (std::chrono::steady_clock::now() >= c.limite || estado == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
                   estado == IPP_STATUS_ERROR_INTERNAL))
      return std::unexpected(std::string(kBusquedaSinRespuesta));
    if (es_rechazo_de_permiso(estado, httpGetStatus(c.http))) return std::unexpected(std::string(kSinPermisoImpresoras));
    return std::unexpected("No se pudo buscar impresoras: " + std::string(cupsLastErrorString()));
  }

  std::vector<DispositivoImpresora> lista;
  const char *uri = nullptr, *modelo = nullptr, *info = nullptr;
  for (ipp_attribute_t* a = ippFirstAttribute(r.ipp);; a = ippNextAttribute(r.ipp)) {
    const char* n = a ? ippGetName(a) : nullptr;
    if (!a || !n || ippGetGroupTag(a) != IPP_TAG_PRINTER) {
      agregar(lista, uri, modelo, info);
      uri = modelo = info = nullptr;
      if (!a) break;
      continue;
    }
    const char* v = ippGetString(a, 0, nullptr);
    if (!std::strcmp(n, "device-uri")) uri = v;
    else if (!std::strcmp(n, "device-make-and-model")) modelo = v;
    else if (!std::strcmp(n, "device-info")) info = v;
  }

  std::vector<cups::Cola> colas;
  ipp_status_t estado_colas = IPP_STATUS_OK;
  cups::Conexion c2;
  cups::conectar(c2, servidor, limites);
  if (!c2 || !cups::leer_colas(c2, colas, estado_colas)) return std::unexpected(std::string(kBusquedaSinRespuesta));
  for (auto& d : lista)
    d.ya_agregada = std::any_of(colas.begin(), colas.end(), [&](const auto& q) { return q.dispositivo == d.uri; });
  return lista;
}

namespace {

// A request about one queue by name: its address on the local server and the asking user.
Resultado<ipp_t*> peticion_de_cola(ipp_op_t operacion, const std::string& cola) {
  char recurso_uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, recurso_uri, sizeof recurso_uri, "ipp", nullptr, "localhost", ippPort(),
                       "/printers/%s", cola.c_str()) != HTTP_URI_STATUS_OK)
    return std::unexpected(std::string("Nombre de impresora inválido"));
  ipp_t* req = ippNewRequest(operacion);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, recurso_uri);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return req;
}

}  // namespace

Resultado<std::optional<std::string>> cola_con_ese_nombre(const std::string& servidor, const LimitesCups& limites,
                                                          const std::string& cola) {
  cups::SinSigpipe sin_sigpipe;
  cups::SinContrasena sin_contrasena;
  cups::Conexion c;
  cups::conectar(c, servidor, limites);
  if (!c) return std::unexpected("No se pudo agregar la impresora: el servicio de impresión no responde");

  auto peticion = peticion_de_cola(IPP_OP_GET_PRINTER_ATTRIBUTES, cola);
  if (!peticion) return std::unexpected(peticion.error());
  ipp_t* req = *peticion;
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  cups::Respuesta r{cupsDoRequest(c.http, req, "/")};
  if (!r.ipp) return std::unexpected("No se pudo agregar la impresora: el servicio de impresión no responde");
  const ipp_status_t estado = ippGetStatusCode(r.ipp);
  if (estado == IPP_STATUS_ERROR_NOT_FOUND) return std::nullopt;
  if (estado > IPP_STATUS_OK_EVENTS_COMPLETE)
    return std::unexpected("No se pudo agregar la impresora: " + std::string(ippErrorString(estado)));
  const char* nombre = nullptr;
  if (ipp_attribute_t* a = ippFindAttribute(r.ipp, "printer-name", IPP_TAG_NAME)) nombre = ippGetString(a, 0, nullptr);
  return std::string(nombre && *nombre ? nombre : cola);
}

Resultado<> crear_cola_cruda(const std::string& servidor, const LimitesCups& limites, const std::string& cola,
                             const std::string& uri) {
  cups::SinSigpipe sin_sigpipe;
  cups::SinContrasena sin_contrasena;
  cups::Conexion c;
  cups::conectar(c, servidor, limites);
  if (!c) return std::unexpected("No se pudo agregar la impresora: el servicio de impresión no responde");

  auto peticion = peticion_de_cola(IPP_OP_CUPS_ADD_MODIFY_PRINTER, cola);
  if (!peticion) return std::unexpected(peticion.error());
  ipp_t* req = *peticion;
  ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, uri.c_str());
  // No driver: the receipt's ESC/POS bytes reach the device as they are.
  ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, "raw");
  ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, cola.c_str());
  ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-shared", 0);
  ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  cups::Respuesta r{cupsDoRequest(c.http, req, "/admin/")};
  const ipp_status_t estado = r.ipp ? ippGetStatusCode(r.ipp) : cupsLastError();
  if (r.ipp && estado <= IPP_STATUS_OK_EVENTS_COMPLETE) return {};
  if (es_rechazo_de_permiso(estado, httpGetStatus(c.http))) return std::unexpected(std::string(kSinPermisoImpresoras));
  if (!r.ipp && (estado == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || estado == IPP_STATUS_ERROR_INTERNAL))
    return std::unexpected("No se pudo agregar la impresora: el servicio de impresión no responde");
  const char* mensaje = nullptr;
  if (r.ipp)
    if (ipp_attribute_t* a = ippFindAttribute(r.ipp, "status-message", IPP_TAG_TEXT)) mensaje = ippGetString(a, 0, nullptr);
  return std::unexpected("El servicio de impresión no agregó la impresora: " +
                         std::string(mensaje && *mensaje ? mensaje : cupsLastErrorString()));
}

}  // namespace tindali
