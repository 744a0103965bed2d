// Sign-in, branches, company, verification and sign-out.
#include <fmt/format.h>

#include <random>

#include "nube_demo.hpp"
#include "validacion.hpp"

namespace tindali::nube {
namespace {

// Opens and closes the till's session and describes the user's branches and company. Signing in
// stores a new token against the user's id in the shared state; the later requests arrive with the
// user already resolved from their token. Signing out removes those entries again.
RespuestaApi error(int estado, const std::string& mensaje) { return {estado, Json{{"message", mensaje}}, false}; }

// The running count makes each token of this state distinct whatever the random part is; the third
// one starts with tdl_3_ and continues with 32 hexadecimal digits.
std::string nuevo_token(EstadoNube& e) {
  static thread_local std::mt19937_64 azar{std::random_device{}()};
  return fmt::format("tdl_{}_{:016x}{:016x}", ++e.emitidos, azar(), azar());
}

Json sucursal_json(const Sucursal& s) {
  return Json{{"id", s.id}, {"nombre", s.nombre}, {"ciudad", s.ciudad}, {"direccion", s.direccion}};
}

RespuestaApi login(const SolicitudApi& s, EstadoNube& e) {
  const Json& c = s.cuerpo;
  // Both types are checked here because reading a non-string as text would throw.
  if (!c.is_object() || !c.contains("identificador") || !c["identificador"].is_string() || !c.contains("password") ||
      !c["password"].is_string())
    return error(400, "Faltan el usuario o la contraseña");
  for (const auto& u : e.usuarios) {
    if (u.identificador != c["identificador"].get<std::string>()) continue;
    // Leaving the loop on a wrong password leads to the same 401 as an unknown user, so the answer
    // does not tell which one failed. The first user with the identifier decides.
    if (u.clave != c["password"].get<std::string>()) break;
    const std::string token = nuevo_token(e);
    // Earlier tokens of the same user stay valid, so several tills can be signed in at once.
    e.tokens[token] = u.id;
    Json d = {{"id", u.id},
              {"nombre_completo", u.nombre_completo},
              {"usuario", u.identificador},
              {"correo", u.correo},
              {"tipo", u.tipo},
              {"pedir_base", u.pedir_base},
              {"id_empresa", u.id_empresa},
              {"id_sucursal", u.sucursales.empty() ? Json(nullptr) : Json(u.sucursales.front())}};
    return {200, Json{{"token", token}, {"data", std::move(d)}}, false};
  }
  return error(401, "Usuario o contraseña incorrectos");
}

RespuestaApi mis_sucursales(const SolicitudApi& s, EstadoNube& e) {
  const Usuario* u = e.usuario(*s.id_usuario);
  Json lista = Json::array();
  // Branch ids assigned to the user but without a record are left out of the answer.
  for (int id : u->sucursales)
    if (const Sucursal* su = e.sucursal(id)) lista.push_back(sucursal_json(*su));
  return {200, Json{{"sucursales", std::move(lista)}, {"rol", u->tipo}}, false};
}

RespuestaApi empresa(const SolicitudApi& s, EstadoNube& e) {
  // Compared as text, so the id must be written exactly: for company 7, "07" is not found.
  if (s.partes.at(0) != std::to_string(e.empresa.id)) return error(404, "Empresa no encontrada");
  return {200,
          Json{{"id", e.empresa.id}, {"nombre", e.empresa.nombre}, {"doc_identidad", e.empresa.nit},
               {"nit", e.empresa.nit}},
          false};
}

RespuestaApi verificar(const SolicitudApi& s, EstadoNube&) {
  return {200, Json{{"ok", true}, {"id_usuario", *s.id_usuario}}, false};
}

RespuestaApi logout(const SolicitudApi& s, EstadoNube& e) {
  // Removes all of the user's tokens, not just the one sent, so signing out on one till ends that
  // user's sessions on the others.
  std::erase_if(e.tokens, [&](const auto& par) { return par.second == *s.id_usuario; });
  return {200, Json{{"ok", true}}, false};
}

}  // namespace

// Sign-in is the one route without a token, since it is where a token is obtained. The handlers
// that read the user's id depend on the flag being true.
void rutas_sesion(std::vector<RutaApi>& r) {
  r.push_back({"POST", std::regex("auth/login"), false, login, validar_ingreso});
  r.push_back({"GET", std::regex("yros/mis-sucursales"), true, mis_sucursales});
  r.push_back({"GET", std::regex("empresa/get-empresa-by-id/(-?[0-9]+)"), true, empresa});
  r.push_back({"GET", std::regex("auth/verify"), true, verificar});
  r.push_back({"POST", std::regex("auth/logout"), true, logout});
}

}  // namespace tindali::nube
