/*
 * Reads the saved sign-in to report the current session with its shift, or to change the chosen
 * branch. Both functions answer with the form sesion_publica gives, so the token stays in the
 * store.
 */
#include "db/config.hpp"
#include "sesion/inicio_sesion.hpp"
#include "db/sesion_guardada.hpp"

namespace tindali {

Resultado<Json> estado_sesion(Base& base) {
  auto s = leer_sesion(base);
  // A failed read and an absent sign-in both answer JSON null, not an error.
  if (!s || !s->is_object()) return Json(nullptr);
  Json p = sesion_publica(*s);
  auto t = leer_turno(base);
  p["turno"] = t ? std::move(*t) : Json(nullptr);
  return p;
}

Resultado<Json> elegir_sucursal(Base& base, std::int64_t id) {
  auto s = leer_sesion(base);
  if (!s || !s->is_object()) return std::unexpected(std::string("Inicia sesión"));
  const Json* elegida = nullptr;
  if (auto it = s->find("sucursales"); it != s->end() && it->is_array()) {
    for (const Json& e : *it) {
      if (!e.is_object()) continue;
      auto i = e.find("id");
      if (i == e.end()) continue;
      // Integers only: a text "7" or a 7.0 is not branch 7.
      if (i->is_number_unsigned()) {
        // The sign check comes before the cast: -1 would become 18446744073709551615 and could
        // match a huge unsigned id.
        if (id >= 0 && i->get<std::uint64_t>() == static_cast<std::uint64_t>(id)) elegida = &e;
      } else if (i->is_number_integer() && i->get<std::int64_t>() == id) {
        elegida = &e;
      }
      if (elegida) break;
    }
  }
  if (!elegida) return std::unexpected(std::string("Esa sucursal no está entre las permitidas para tu usuario"));
  (*s)["sucursal"] = Json(*elegida);
  if (auto r = config_guardar_json(base, "sesion", *s); !r) return std::unexpected(r.error());
  return sesion_publica(*s);
}

}  // namespace tindali
