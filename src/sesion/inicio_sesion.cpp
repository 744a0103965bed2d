/*
 * Signs the user in against the cloud and builds the session record kept in the store. The login
 * request goes first because its token authorises the branch and company requests, and its data
 * gives the company id. construir_sesion merges the three answers into one object, which is saved
 * whole, while the caller gets a copy without the token.
 */
#include "sesion/inicio_sesion.hpp"

#include "api/llamar_api.hpp"
#include "db/config.hpp"
#include "lib/texto.hpp"

namespace tindali {
namespace {

// The pointer refers into `o` and is valid only while `o` lives unchanged. A value that is not an
// object gives null, so a null company answer can be passed without a check.
const Json* miembro(const Json& o, const char* clave) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(clave);
  return it == o.end() ? nullptr : &*it;
}

// A missing key becomes an explicit null, so the key is still present in the stored object.
Json copia(const Json& o, const char* clave) {
  const Json* v = miembro(o, clave);
  return v ? *v : Json(nullptr);
}

const std::string* texto(const Json& o, const char* clave) {
  const Json* v = miembro(o, clave);
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

std::string texto_recortado(const Json& o, const char* clave) {
  const std::string* t = texto(o, clave);
  return t ? std::string(recortar(*t)) : std::string();
}

// The name is `nombre_completo`, else `usuario`, else "Usuario"; an empty text counts as present
// and wins.
Json usuario_de(const Json& d) {
  std::string nombre = "Usuario";
  if (const auto* t = texto(d, "nombre_completo")) nombre = *t;
  else if (const auto* u = texto(d, "usuario")) nombre = *u;
  const auto* pedir = texto(d, "pedir_base");
  Json u = Json::object();
  u["id"] = copia(d, "id");
  u["nombre"] = nombre;
  u["correo"] = copia(d, "correo");
  u["tipo"] = copia(d, "tipo");
  u["pedir_base"] = pedir ? *pedir : std::string("NO");
  return u;
}

}  // namespace

// Works on a copy, and checks for an object first because erasing by key throws on other JSON
// values.
Json sesion_publica(const Json& sesion) {
  Json p = sesion;
  if (p.is_object()) p.erase("token");
  return p;
}

Json construir_sesion(const std::string& api, const std::string& token, const Json& d, const Json& sucursales_resp,
                      const Json& empresa_resp) {
  Json lista = Json::array();
  if (const Json* s = miembro(sucursales_resp, "sucursales"); s && s->is_array()) lista = *s;
  // With no list, the user's own branch stands in: an `id_sucursal` of 7 gives one entry with id
  // 7, which is then selected below as the sole branch.
  if (lista.empty()) {
    if (const Json* id_suc = miembro(d, "id_sucursal"); id_suc && id_suc->is_number_integer()) {
      Json unica = Json::object();
      unica["id"] = *id_suc;
      unica["nombre"] = "Sucursal principal";
      lista.push_back(std::move(unica));
    }
  }

  // `nit` is read only when `doc_identidad` is missing or not text.
  std::string nit = texto(empresa_resp, "doc_identidad") ? texto_recortado(empresa_resp, "doc_identidad")
                                                          : texto_recortado(empresa_resp, "nit");
  std::string rol;
  if (const auto* r = texto(sucursales_resp, "rol")) rol = *r;
  else if (const auto* t = texto(d, "tipo")) rol = *t;

  Json sesion = Json::object();
  sesion["api"] = api;
  sesion["token"] = token;
  sesion["usuario"] = usuario_de(d);
  sesion["id_empresa"] = copia(d, "id_empresa");
  sesion["empresa"] = texto_recortado(empresa_resp, "nombre");
  sesion["empresa_nit"] = std::move(nit);
  sesion["rol"] = std::move(rol);
  // A sole branch is chosen at once; with none or several it stays null until elegir_sucursal sets
  // it. The copy must be made before `lista` is moved away.
  Json sucursal = lista.size() == 1 ? lista[0] : Json(nullptr);
  sesion["sucursales"] = std::move(lista);
  sesion["sucursal"] = std::move(sucursal);
  return sesion;
}

Resultado<Json> iniciar_sesion(Nucleo& n, std::string_view identificador, const std::string& clave) {
  const Ajustes& aj = n.ajustes();
  Json cuerpo = Json::object();
  cuerpo["identificador"] = std::string(recortar(identificador));
  cuerpo["password"] = clave;  // exactly as typed: spaces may be part of it
  cuerpo["origen"] = "API";
  auto login = llamar_api(aj, {aj.api_base, "POST", "auth/login", std::nullopt, std::move(cuerpo)});
  if (auto* e = std::get_if<api::SesionCerrada>(&login)) return std::unexpected(e->mensaje);
  if (auto* e = std::get_if<api::ErrorApi>(&login)) return std::unexpected(e->mensaje);
  if (auto* e = std::get_if<api::SinRed>(&login))
    return std::unexpected(e->mensaje + ". El primer ingreso necesita internet.");
  const Json& respuesta = std::get<api::Ok>(login).valor;
  // Without a text token the sign-in ends here, before anything is stored.
  const std::string* token_p = texto(respuesta, "token");
  if (!token_p) return std::unexpected(std::string("Tindali no devolvió la sesión"));
  const std::string token = *token_p;
  const Json d = copia(respuesta, "data");

  // The branch list and the company are extras: failing to fetch them never stops the sign-in.
  Json sucursales_resp;
  auto suc = llamar_api(aj, {aj.api_base, "GET", "yros/mis-sucursales", token, std::nullopt});
  if (auto* ok = std::get_if<api::Ok>(&suc)) {
    sucursales_resp = std::move(ok->valor);
  } else {
    // The empty list makes construir_sesion fall back on the user's `id_sucursal`.
    sucursales_resp = Json::object();
    sucursales_resp["sucursales"] = Json::array();
    sucursales_resp["rol"] = copia(d, "tipo");
  }

  Json empresa_resp = nullptr;
  if (const Json* id_empresa = miembro(d, "id_empresa"); id_empresa && id_empresa->is_number_integer()) {
    auto emp = llamar_api(aj, {aj.api_base, "GET", "empresa/get-empresa-by-id/" + escribir_json(*id_empresa),
                               token, std::nullopt});
    // Any other answer leaves null, and the company name and tax number are then stored as empty
    // text.
    if (auto* ok = std::get_if<api::Ok>(&emp); ok && ok->valor.is_object()) empresa_resp = std::move(ok->valor);
  }

  Json sesion = construir_sesion(aj.api_base, token, d, sucursales_resp, empresa_resp);

  {
    // Taken after the last request, so a slow network does not hold up other users of the store.
    auto base = n.base();
    // A new sign-in starts with no shift and no corkage flag; the three writes share one holding of the lock.
    if (auto r = config_guardar_json(*base, "sesion", sesion); !r) return std::unexpected(r.error());
    if (auto r = config_guardar(*base, "turno", std::nullopt); !r) return std::unexpected(r.error());
    if (auto r = config_guardar(*base, "descorche_activo", std::nullopt); !r) return std::unexpected(r.error());
  }
  return sesion_publica(sesion);
}

}  // namespace tindali
