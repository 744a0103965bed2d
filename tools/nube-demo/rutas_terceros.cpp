// Customers created from the till.
#include <string>

#include "nube_demo.hpp"
#include "validacion.hpp"

namespace tindali::nube {
namespace {

// Creates a customer from the till's form and appends it to the same catalogue list that the
// customer pages and the consignments read, so it is visible to them at once. Refusals come first,
// in the order body, company, required fields and duplicate document, and leave the state
// untouched.
RespuestaApi rechazo(int estado, const std::string& mensaje) { return {estado, Json{{"mensaje", mensaje}}, false}; }

// A missing member and one of another type both read as empty text, so the required-field check
// covers the two cases.
std::string texto(const Json& c, const char* clave) {
  auto it = c.find(clave);
  return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
}

RespuestaApi crear(const SolicitudApi& s, EstadoNube& e) {
  const Json& c = s.cuerpo;
  if (!c.is_object()) return rechazo(400, "El cliente no llegó");
  if (c.value("id_empresa", Json(nullptr)) != e.empresa.id) return rechazo(403, "El cliente es de otra empresa");
  const std::string documento = texto(c, "num_identificacion");
  if (documento.empty() || texto(c, "primer_nombre").empty())
    return rechazo(400, "El documento y el nombre son obligatorios");
  for (const auto& t : e.catalogo.clientes)
    if (t.value("num_identificacion", "") == documento) return rechazo(409, "Ya existe un cliente con el documento " + documento);
  // The id is taken only after the duplicate check, so refused requests do not consume one.
  Json t = {{"id", e.siguiente_tercero++},
            {"tipo", c.value("tipo", Json("CLIENTE"))},
            {"id_tipo_identificacion", c.value("id_tipo_identificacion", Json(3))},
            {"num_identificacion", documento}};
  for (const char* campo : {"primer_nombre", "primer_apellido", "celular", "correo", "direccion"})
    t[campo] = texto(c, campo);
  // The list receives a copy, which has to happen before the record is moved into the answer.
  e.catalogo.clientes.push_back(t);
  return {201, Json{{"message", "Cliente creado"}, {"data", std::move(t)}}, false};
}

}  // namespace

void rutas_terceros(std::vector<RutaApi>& r) { r.push_back({"POST", std::regex("terceros/create-tercero"), true, crear, validar_tercero}); }

}  // namespace tindali::nube
