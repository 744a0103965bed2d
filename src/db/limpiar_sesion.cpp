#include "db/limpiar_sesion.hpp"

#include "db/config.hpp"
#include "db/sesion_guardada.hpp"

namespace tindali {

void limpiar_sesion(Base& base) {
  for (const char* clave : {"sesion", "turno", "descorche_activo"}) (void)config_guardar(base, clave, std::nullopt);
}

void limpiar_sesion_de(Base& base, std::string_view token) {
  if (auto s = leer_sesion(base); s && s->is_object()) {
    auto t = s->find("token");
    const std::string guardado = t != s->end() && t->is_string() ? t->get<std::string>() : std::string();
    if (guardado != token) return;
  }
  limpiar_sesion(base);
}

}  // namespace tindali
