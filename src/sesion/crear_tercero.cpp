#include <string>

#include "api/llamar_api.hpp"
#include "api/resultado_comando.hpp"
#include "api/sesion_api.hpp"
#include "lib/texto.hpp"
#include "sesion/conversion_lectura.hpp"
#include "db/sesion_guardada.hpp"
#include "sesion/terceros.hpp"

namespace tindali {
namespace {

using Falla = std::unexpected<std::string>;

// A member of the form, trimmed when it is text; the empty text otherwise.
std::string campo(const Json& datos, const char* clave) {
  const Json& v = lectura::miembro(datos, clave);
  return v.is_string() ? std::string(recortar(v.get_ref<const std::string&>())) : std::string();
}

}  // namespace

Resultado<Json> crear_tercero(Nucleo& n, const Json& datos) {
  SesionApi api;
  std::int64_t empresa = 0;
  {
    auto base = n.base();
    auto s = sesion_api(*base, n.ajustes());
    if (!s) return Falla(s.error());
    api = std::move(*s);
    const auto sesion = leer_sesion(*base);
    const auto e = sesion ? lectura::entero(lectura::miembro(*sesion, "id_empresa")) : std::nullopt;
    if (!e) return Falla(std::string("Inicia sesión"));
    empresa = *e;
  }
  if (campo(datos, "num_identificacion").empty() || campo(datos, "primer_nombre").empty())
    return Falla(std::string("Escribe el documento y el nombre del cliente"));

  Json cuerpo = Json::object();
  cuerpo["id_empresa"] = empresa;
  cuerpo["tipo"] = "CLIENTE";
  cuerpo["id_tipo_identificacion"] = lectura::entero(lectura::miembro(datos, "id_tipo_identificacion")).value_or(3);
  for (const char* c : {"num_identificacion", "primer_nombre", "primer_apellido", "celular", "correo", "direccion"})
    cuerpo[c] = campo(datos, c);

  auto r = llamar_api(n.ajustes(), {api.base, "POST", "terceros/create-tercero", api.token, std::move(cuerpo)});
  if (auto* ok = std::get_if<api::Ok>(&r); ok && !ok->legible) r = api::SinRed{kMensajeIlegible};
  if (auto* e = std::get_if<api::SinRed>(&r))
    return Falla(e->mensaje + ". Crear un cliente necesita internet; mientras tanto vende a Consumidor Final.");
  auto v = resultado_comando(std::move(r), n, api.token);
  if (!v) return v;
  const Json& datos_nube = lectura::miembro(*v, "data");
  const auto t = convertir_tercero(datos_nube.is_object() ? datos_nube : *v);
  if (!t) return Falla(std::string("Tindali no devolvió el cliente creado"));

  auto base = n.base();
  auto s = base->preparar(
      "INSERT OR REPLACE INTO tercero (id, nombre, documento, celular, correo, tipo_documento, direccion, id_lista_precio) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!s) return Falla(s.error());
  s->enlazar(1, t->id)
      .enlazar(2, t->nombre)
      .enlazar(3, t->documento)
      .enlazar(4, t->celular)
      .enlazar(5, t->correo)
      .enlazar(6, t->tipo_documento)
      .enlazar(7, t->direccion)
      .enlazar(8, t->id_lista_precio);
  if (auto e = s->ejecutar(); !e) return Falla(e.error());
  return registro_tercero(*t);
}

}  // namespace tindali
