#include "sesion/sesion_guardada.hpp"

#include "db/config.hpp"

namespace tindali {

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

}  // namespace tindali
