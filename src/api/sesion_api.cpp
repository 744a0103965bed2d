#include "api/sesion_api.hpp"

#include "db/sesion_guardada.hpp"

namespace tindali {

Resultado<SesionApi> sesion_api(Base& base, const Ajustes& ajustes) {
  auto s = leer_sesion(base);
  if (!s || !s->is_object()) return std::unexpected(std::string("Inicia sesión"));
  SesionApi r{ajustes.api_base, ""};
  if (auto it = s->find("api"); it != s->end() && it->is_string()) r.base = it->get<std::string>();
  if (auto it = s->find("token"); it != s->end() && it->is_string()) r.token = it->get<std::string>();
  return r;
}

}  // namespace tindali
