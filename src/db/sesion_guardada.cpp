#include "db/sesion_guardada.hpp"

#include "db/config.hpp"

#include <limits>

namespace tindali {
namespace {

// `objeto`.`miembro` when both exist; a sign-in of another shape simply lacks it.
const Json* miembro_de(const Json& objeto, const char* clave, const char* miembro) {
  if (!objeto.is_object()) return nullptr;
  auto it = objeto.find(clave);
  if (it == objeto.end() || !it->is_object()) return nullptr;
  auto m = it->find(miembro);
  return m == it->end() ? nullptr : &*m;
}

std::optional<std::int64_t> entero_64(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

std::optional<Json> leer_sesion(Base& base) { return config_leer_json(base, "sesion"); }
std::optional<Json> leer_turno(Base& base) { return config_leer_json(base, "turno"); }

std::optional<std::string> id_turno_de(const std::optional<Json>& turno) {
  if (!turno || !turno->is_object()) return std::nullopt;
  const Json* id = nullptr;
  if (auto it = turno->find("id_turno"); it != turno->end() && !it->is_null()) id = &*it;
  else if (auto it2 = turno->find("id"); it2 != turno->end() && !it2->is_null()) id = &*it2;
  if (!id) return std::nullopt;
  if (id->is_string()) return id->get<std::string>();
  return escribir_json(*id);
}

std::optional<std::int64_t> id_usuario_de(const Json& sesion) { return entero_64(miembro_de(sesion, "usuario", "id")); }
std::optional<std::int64_t> id_sucursal_de(const Json& sesion) { return entero_64(miembro_de(sesion, "sucursal", "id")); }

bool pide_base(const Json& sesion) {
  const Json* p = miembro_de(sesion, "usuario", "pedir_base");
  return p && p->is_string() && (*p == "SI" || *p == "GLOBAL");
}

}  // namespace tindali
