#include <algorithm>
#include <string>

#include "lib/hora_colombia.hpp"
#include "lib/texto.hpp"
#include "sesion/terceros.hpp"

namespace tindali {
namespace {

// The final consumer's document, in its twelve-digit form and the older ten-digit one.
bool es_consumidor_final(std::string_view documento) {
  const auto d = recortar(documento);
  return (d.size() == 10 || d.size() == 12) && std::ranges::all_of(d, [](char c) { return c == '2'; });
}

}  // namespace

Json lista_precio_tercero(Base& base, const Reloj& reloj, std::int64_t id_tercero) {
  const std::string hoy = hoy_colombia(reloj.ahora_utc());
  std::int64_t id_lista = 0;
  {
    auto s = base.cache("SELECT documento, id_lista_precio FROM tercero WHERE id = ?1");
    if (!s) return nullptr;
    s->enlazar(1, id_tercero);
    auto fila = s->paso();
    if (!fila || !*fila || s->nulo(1)) return nullptr;
    if (es_consumidor_final(s->texto(0))) return nullptr;
    id_lista = s->entero(1);
  }
  auto s = base.cache("SELECT fecha_inicio, fecha_fin, reglas_json FROM tercero_lista_precio WHERE id = ?1");
  if (!s) return nullptr;
  s->enlazar(1, id_lista);
  auto fila = s->paso();
  if (!fila || !*fila) return nullptr;
  // Bounds are dates; a bound equal to today keeps the list in force.
  const auto inicio = s->texto(0), fin = s->texto(1);
  if (!inicio.empty() && hoy < inicio.substr(0, 10)) return nullptr;
  if (!fin.empty() && hoy > fin.substr(0, 10)) return nullptr;
  auto reglas = leer_json(s->texto(2));
  return reglas ? std::move(*reglas) : Json(nullptr);
}

}  // namespace tindali
