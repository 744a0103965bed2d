#include "db/catalogo.hpp"

#include <algorithm>

#include "db/config.hpp"
#include "lib/texto.hpp"

namespace tindali {
namespace {

#define TINDALI_COLUMNAS                                                                             \
  "id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, categoria, imagen, " \
  "id_producto, ventas, descorche, id_categoria, id_marca, precio_compra"

// Mismo orden que la web (MAS_VENDIDO): con existencia primero, más vendido, más nuevo (id DESC).
// With no text the order is exactly the partial index ix_producto_orden, so no sort is needed.
constexpr std::string_view kBuscarTodo = "SELECT " TINDALI_COLUMNAS
    " FROM producto WHERE activo = 1"
    " ORDER BY (existencia > 0) DESC, ventas DESC, id DESC LIMIT 60 OFFSET ?3";
constexpr std::string_view kBuscarTodoCategoria = "SELECT " TINDALI_COLUMNAS
    " FROM producto WHERE activo = 1 AND categoria = ?2"
    " ORDER BY (existencia > 0) DESC, ventas DESC, id DESC LIMIT 60 OFFSET ?3";
// Exact code matches come first. `?1` is bound, so `%` and `_` typed by the cashier act as
// wildcards of the name search and nothing else.
constexpr std::string_view kBuscarTexto = "SELECT " TINDALI_COLUMNAS
    " FROM producto WHERE activo = 1"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1 OR nombre LIKE '%' || ?1 || '%')"
    " ORDER BY CASE WHEN codigo_barras = ?1 OR codigo_interno = ?1 THEN 0 ELSE 1 END,"
    " (existencia > 0) DESC, ventas DESC, id DESC LIMIT 60 OFFSET ?3";
constexpr std::string_view kBuscarTextoCategoria = "SELECT " TINDALI_COLUMNAS
    " FROM producto WHERE activo = 1 AND categoria = ?2"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1 OR nombre LIKE '%' || ?1 || '%')"
    " ORDER BY CASE WHEN codigo_barras = ?1 OR codigo_interno = ?1 THEN 0 ELSE 1 END,"
    " (existencia > 0) DESC, ventas DESC, id DESC LIMIT 60 OFFSET ?3";

constexpr std::string_view kContarTodo = "SELECT count(*) FROM producto WHERE activo = 1";
constexpr std::string_view kContarTodoCategoria = "SELECT count(*) FROM producto WHERE activo = 1 AND categoria = ?2";
constexpr std::string_view kContarTexto =
    "SELECT count(*) FROM producto WHERE activo = 1"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1 OR nombre LIKE '%' || ?1 || '%')";
constexpr std::string_view kContarTextoCategoria =
    "SELECT count(*) FROM producto WHERE activo = 1 AND categoria = ?2"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1 OR nombre LIKE '%' || ?1 || '%')";

constexpr std::string_view kListas =
    "SELECT id, id_inventario, nombre, cantidad, precio, descorche FROM lista_precio WHERE id_inventario = ?1 ORDER BY id";
constexpr std::string_view kImpuestos =
    "SELECT nombre, codigo, tarifa FROM producto_impuesto WHERE id_producto = ?1 AND tarifa > 0 ORDER BY rowid";

#undef TINDALI_COLUMNAS

Json texto_o_nulo(const Sentencia& f, int c) {
  if (f.nulo(c)) return nullptr;
  return std::string(f.texto(c));
}

Json entero_o_nulo(const Sentencia& f, int c) {
  if (f.nulo(c)) return nullptr;
  return f.entero(c);
}

std::string_view elegir(bool con_texto, bool con_categoria, std::string_view a, std::string_view b, std::string_view c,
                        std::string_view d) {
  return con_texto ? (con_categoria ? d : c) : (con_categoria ? b : a);
}

Resultado<> completar_producto(Base& base, Json& p) {
  const std::int64_t id = p["id"].get<std::int64_t>();
  Json listas = Json::array();
  {
    auto st = base.cache(kListas);
    if (!st) return std::unexpected(st.error());
    st->enlazar(1, id);
    for (;;) {
      auto fila = st->paso();
      if (!fila) return std::unexpected(fila.error());
      if (!*fila) break;
      listas.push_back(Json{{"id", st->entero(0)},
                            {"id_inventario", st->entero(1)},
                            {"nombre", texto_o_nulo(*st, 2)},
                            {"cantidad", st->real(3)},
                            {"precio", st->real(4)},
                            {"descorche", st->real(5)}});
    }
  }
  Json impuestos = Json::array();
  {
    auto st = base.cache(kImpuestos);
    if (!st) return std::unexpected(st.error());
    st->enlazar(1, id);
    for (;;) {
      auto fila = st->paso();
      if (!fila) return std::unexpected(fila.error());
      if (!*fila) break;
      impuestos.push_back(
          Json{{"nombre", std::string(st->texto(0))}, {"codigo", texto_o_nulo(*st, 1)}, {"tarifa", st->real(2)}});
    }
  }
  // Products the cloud sent without tax rows still show their VAT.
  if (impuestos.empty() && p["tarifa_iva"].get<double>() > 0)
    impuestos.push_back(Json{{"nombre", "IVA"}, {"codigo", "01"}, {"tarifa", p["tarifa_iva"]}});
  p["listas"] = std::move(listas);
  p["impuestos"] = std::move(impuestos);
  return {};
}

}  // namespace

Json registro_producto(const Sentencia& f) {
  return Json{{"id", f.entero(0)},
              {"nombre", std::string(f.texto(1))},
              {"codigo_barras", texto_o_nulo(f, 2)},
              {"codigo_interno", texto_o_nulo(f, 3)},
              {"precio", f.entero(4)},
              {"tarifa_iva", f.real(5)},
              {"existencia", f.real(6)},
              {"categoria", texto_o_nulo(f, 7)},
              {"imagen", texto_o_nulo(f, 8)},
              {"id_producto", entero_o_nulo(f, 9)},
              {"ventas", f.entero(10)},
              {"descorche", f.real(11)},
              {"id_categoria", entero_o_nulo(f, 12)},
              {"id_marca", entero_o_nulo(f, 13)},
              {"precio_compra", f.real(14)}};
}

Resultado<Json> buscar_productos(Base& base, std::string_view q, const std::optional<std::string>& categoria,
                                 std::optional<std::int64_t> desde) {
  const std::string_view t = recortar(q);
  auto st = base.cache(elegir(!t.empty(), categoria.has_value(), kBuscarTodo, kBuscarTodoCategoria, kBuscarTexto,
                              kBuscarTextoCategoria));
  if (!st) return std::unexpected(st.error());
  if (!t.empty()) st->enlazar(1, t);
  if (categoria) st->enlazar(2, *categoria);
  st->enlazar(3, std::max<std::int64_t>(0, desde.value_or(0)));
  Json salida = Json::array();
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) break;
    salida.push_back(registro_producto(*st));
  }
  st = Sentencia();  // release it before the per-product queries
  for (auto& p : salida)
    if (auto r = completar_producto(base, p); !r) return std::unexpected(r.error());
  return salida;
}

Resultado<std::int64_t> contar_productos(Base& base, std::string_view q, const std::optional<std::string>& categoria) {
  const std::string_view t = recortar(q);
  auto st = base.cache(elegir(!t.empty(), categoria.has_value(), kContarTodo, kContarTodoCategoria, kContarTexto,
                              kContarTextoCategoria));
  if (!st) return std::unexpected(st.error());
  if (!t.empty()) st->enlazar(1, t);
  if (categoria) st->enlazar(2, *categoria);
  auto fila = st->paso();
  if (!fila) return std::unexpected(fila.error());
  return st->entero(0);
}

Resultado<Json> categorias(Base& base) {
  auto st = base.cache(
      "SELECT categoria, count(*) FROM producto WHERE activo = 1 AND categoria IS NOT NULL "
      "GROUP BY categoria ORDER BY categoria");
  if (!st) return std::unexpected(st.error());
  Json salida = Json::array();
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) break;
    salida.push_back(Json::array({std::string(st->texto(0)), st->entero(1)}));
  }
  return salida;
}

Resultado<Json> monederos(Base& base) {
  auto st = base.cache("SELECT id, nombre, tipo FROM monedero WHERE activo = 1 ORDER BY orden");
  if (!st) return std::unexpected(st.error());
  Json salida = Json::array();
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) break;
    salida.push_back(Json{{"id", st->entero(0)}, {"nombre", std::string(st->texto(1))}, {"tipo", std::string(st->texto(2))}});
  }
  return salida;
}

Json empleados(Base& base) { return config_leer_json(base, "empleados_tabla").value_or(Json::array()); }

Json config_costo_sucursal(Base& base) {
  const Json d = config_leer_json(base, "sucursal_detalle").value_or(nullptr);
  auto texto = [&](const char* clave, const char* defecto) -> Json {
    if (d.is_object()) {
      auto it = d.find(clave);
      if (it != d.end() && it->is_string()) return *it;
    }
    return defecto;
  };
  return Json{{"responsable_iva", texto("responsable_iva", "SI")},
              {"costo_con_iva_sin_ico", texto("costo_con_iva_sin_ico", "NO")}};
}

}  // namespace tindali
