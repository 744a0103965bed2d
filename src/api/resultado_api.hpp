#pragma once
#include <optional>
#include <string>
#include <variant>

#include "lib/json_seguro.hpp"

namespace tindali {
namespace api {

// The cloud answered 2xx; a body that is empty or not JSON is null.
struct Ok {
  Json valor;
  long estado = 200;
  // False when a body came that is not JSON (a captive portal's or a proxy's page): whoever answered,
  // nothing says the cloud did what was asked. An empty body is readable (it is null).
  bool legible = true;
};
// The cloud answered 401: it has ended the sign-in.
struct SesionCerrada {
  std::string mensaje;
};
// The cloud answered any other status.
struct ErrorApi {
  std::string mensaje;
  long estado = 0;
};
// No answer arrived (connection, name lookup, secure channel, sending, time-out).
struct SinRed {
  std::string mensaje;
};

}  // namespace api

using ResultadoApi = std::variant<api::Ok, api::SesionCerrada, api::ErrorApi, api::SinRed>;

// What one request to the cloud is given; nothing of it outlives the call.
struct PeticionApi {
  std::string base;
  std::string metodo;                 // "POST" is POST; any other text is sent as GET
  std::string ruta;                   // with its query string when it has one
  std::optional<std::string> token;   // none only for the sign-in; an empty token is still sent
  std::optional<Json> cuerpo;
};

inline constexpr const char* kMensajeTiempo = "La conexión tardó demasiado";
inline constexpr const char* kMensajeSinRed = "Sin conexión con Tindali";
inline constexpr const char* kMensajeErrorGenerico = "Error en Tindali";
// A 2xx answer whose body is not JSON: for the requests that must know what the cloud did.
inline constexpr const char* kMensajeIlegible = "La respuesta de Tindali no se pudo leer";

}  // namespace tindali
