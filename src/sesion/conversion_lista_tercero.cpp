#include "sesion/conversion_lista_tercero.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string_view>

#include "sesion/conversion_lectura.hpp"

namespace tindali {
namespace {

using lectura::miembro;

// A date member: its first 10 characters (the day) when the trimmed text has at least that many.
std::optional<std::string> fecha(const Json& valor) {
  const auto t = lectura::texto_recortado(valor);
  if (!t || lectura::contar_caracteres(*t) < 10) return std::nullopt;
  return lectura::primeros_caracteres(*t, 10);
}

// One scope's rules by key; std::map keeps the keys in ascending text order, which the record promises.
struct Mapa {
  std::map<std::string, Json> porcentaje, id, tipo;

  void poner(const std::string& clave, const Json& pct, const Json& id_regla, const Json& tipo_calculo) {
    porcentaje[clave] = pct;
    id[clave] = id_regla;
    tipo[clave] = tipo_calculo;
  }
};

Json objeto(const std::map<std::string, Json>& m) {
  Json o = Json::object();
  for (const auto& [k, v] : m) o[k] = v;
  return o;
}

}  // namespace

Json reglas_lista_tercero(const Json& detalle, const TerceroListaPrecio& fila) {
  const Json* reglas = &miembro(detalle, "reglas");
  if (!reglas->is_array()) reglas = &miembro(detalle, "terceroListaPrecioReglas");

  Json g_pct, g_id, g_tipo;  // null until a general rule appears
  Mapa c, m, p;
  if (reglas->is_array()) {
    for (const auto& regla : *reglas) {
      if (!regla.is_object()) continue;
      const double v = lectura::numerico(miembro(regla, "porcentaje_descuento")).value_or(0);
      const Json pct = std::isfinite(v) ? Json(v) : Json(nullptr);
      const Json& id_regla = miembro(regla, "id");
      const auto tipo_texto = lectura::texto(miembro(regla, "tipo_calculo"));
      const Json tipo = tipo_texto ? Json(*tipo_texto) : Json(nullptr);

      const auto alcance = lectura::texto(miembro(regla, "alcance"));
      if (!alcance) continue;
      if (*alcance == "GENERAL") {
        g_pct = pct;
        g_id = id_regla;
        g_tipo = tipo;
        continue;
      }
      const struct {
        const char* alcance;
        const char* clave;
        Mapa* mapa;
      } ambitos[] = {{"PRODUCTO", "id_producto", &p}, {"CATEGORIA", "id_categoria", &c}, {"MARCA", "id_marca", &m}};
      const auto* ambito = std::ranges::find_if(ambitos, [&](const auto& a) { return *alcance == a.alcance; });
      if (ambito == std::end(ambitos)) continue;
      const auto k = lectura::entero(miembro(regla, ambito->clave));
      if (!k) continue;
      ambito->mapa->poner(std::to_string(*k), pct, id_regla, tipo);
    }
  }

  Json r = Json::object();
  r["id"] = fila.id;
  r["v"] = fila.version;
  r["nombre"] = fila.nombre;
  r["r"] = fila.redondeo;
  r["base_calculo"] = fila.base_calculo;
  r["permitir_bajo_costo"] = fila.permitir_bajo_costo;
  r["g"] = g_pct;
  r["c"] = objeto(c.porcentaje);
  r["m"] = objeto(m.porcentaje);
  r["p"] = objeto(p.porcentaje);
  r["ids"] = Json{{"g", g_id}, {"c", objeto(c.id)}, {"m", objeto(m.id)}, {"p", objeto(p.id)}};
  r["tipos"] = Json{{"g", g_tipo}, {"c", objeto(c.tipo)}, {"m", objeto(m.tipo)}, {"p", objeto(p.tipo)}};
  return r;
}

std::optional<TerceroListaPrecio> convertir_lista_tercero(const Json& l) {
  const auto id = lectura::entero(miembro(l, "id"));
  if (!id) return std::nullopt;

  TerceroListaPrecio f;
  f.id = *id;
  f.nombre = lectura::texto_no_vacio(miembro(l, "nombre")).value_or("Lista de precio");
  f.version = lectura::entero(miembro(l, "version")).value_or(1);
  // "N_100" is how the cloud writes a step of 100 pesos; the engine wants the bare step.
  std::string redondeo = lectura::texto(miembro(l, "redondeo")).value_or("NINGUNO");
  std::string_view resto = redondeo;
  while (resto.starts_with("N_")) resto.remove_prefix(2);
  f.redondeo = std::string(resto);
  f.base_calculo = lectura::texto(miembro(l, "base_calculo")).value_or("DESCUENTO_VENTA");
  f.permitir_bajo_costo = lectura::texto(miembro(l, "permitir_bajo_costo")).value_or("NO");
  f.fecha_inicio = fecha(miembro(l, "fecha_inicio"));
  f.fecha_fin = fecha(miembro(l, "fecha_fin"));
  f.reglas_json = escribir_json(reglas_lista_tercero(l, f));
  return f;
}

}  // namespace tindali
