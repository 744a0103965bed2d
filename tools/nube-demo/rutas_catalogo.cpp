// The catalogue download: inventory pages by cursor, wallets, customer pages, employees, the branch
// record, customer price lists and the corkage summary.
#include <algorithm>
#include <charconv>
#include <string>

#include "nube_demo.hpp"

namespace tindali::nube {
namespace {

// Answers the till's download of its starting data by reading the catalogue held in the shared
// cloud state, which no handler here changes. Each handler checks access first, against the user's
// company or the user's branches, then its query numbers, and only then copies data into the JSON
// answer. Two styles of paging coexist: inventory moves by a position cursor, while customers move
// by page number. Refusals carry their text under "message".
RespuestaApi error(int estado, const std::string& mensaje) { return {estado, Json{{"message", mensaje}}, false}; }

// A non-negative decimal without sign or spaces; nothing otherwise.
std::optional<std::int64_t> natural(const std::string& t) {
  // The whole text must be consumed, so "12a" gives nothing, and a value too large for 64 bits is
  // reported through the error code instead of wrapping.
  std::int64_t v = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || fin != t.data() + t.size() || v < 0) return std::nullopt;
  return v;
}

// A missing parameter and a malformed one both come back empty, so callers refuse them with the
// same answer.
std::optional<std::int64_t> consulta(const SolicitudApi& s, const char* clave) {
  auto it = s.consulta.find(clave);
  if (it == s.consulta.end()) return std::nullopt;
  return natural(it->second);
}

bool es_de_la_empresa(const SolicitudApi& s, const EstadoNube& e) {
  auto id = consulta(s, "id_empresa");
  return id && *id == e.empresa.id;
}

// Needs the token's user in the request, so it may only be called from routes registered with the
// token flag on. A user who is no longer found sees no branch.
bool puede_ver_sucursal(const SolicitudApi& s, const EstadoNube& e, std::int64_t id) {
  const Usuario* u = e.usuario(*s.id_usuario);
  return u && std::ranges::find(u->sucursales, id) != u->sucursales.end();
}

// Pages of at most `limit` elements; the cursor is the position of the page's first element.
RespuestaApi inventario(const SolicitudApi& s, EstadoNube& e) {
  if (!es_de_la_empresa(s, e)) return error(403, "La empresa no es la tuya");
  auto sucursal = consulta(s, "id_sucursal");
  if (!sucursal || !puede_ver_sucursal(s, e, *sucursal)) return error(403, "No tienes acceso a esa sucursal");
  auto limite = consulta(s, "limit");
  if (!limite || *limite < 1 || *limite > 500) return error(400, "El límite debe estar entre 1 y 500");
  // The cursor is required even for the first page, which is asked for with 0.
  auto cursor = consulta(s, "cursor");
  if (!cursor) return error(400, "Cursor inválido");
  const auto& todo = e.catalogo.inventario;
  const auto total = static_cast<std::int64_t>(todo.size());
  // The cursor is clamped to the total before the limit is added, so a huge cursor cannot overflow
  // and simply yields an empty last page. With 1200 items and a limit of 500, cursor 1000 covers
  // positions 1000 to 1199, hasMore is false and nextCursor is null; cursor 500 would return
  // "1000" as the next one.
  const std::int64_t desde = std::min(*cursor, total), hasta = std::min(desde + *limite, total);
  Json data = Json::array();
  for (auto i = desde; i < hasta; ++i) data.push_back(todo[static_cast<std::size_t>(i)]);
  const bool mas = hasta < total;
  return {200,
          Json{{"data", std::move(data)}, {"hasMore", mas}, {"nextCursor", mas ? Json(std::to_string(hasta)) : Json(nullptr)}},
          false};
}

RespuestaApi monederos(const SolicitudApi& s, EstadoNube& e) {
  const auto id = natural(s.partes.at(0));
  if (!id || !puede_ver_sucursal(s, e, *id)) return error(403, "No tienes acceso a esa sucursal");
  // A branch the user may see but that has no wallets answers 200 with an empty array, not 404.
  auto it = e.catalogo.monederos.find(static_cast<int>(*id));
  Json data = Json::array();
  if (it != e.catalogo.monederos.end())
    for (const auto& m : it->second) data.push_back(m);
  return {200, Json{{"data", std::move(data)}}, false};
}

// Pages numbered from 1; `totalPages` counts at least one page.
RespuestaApi terceros(const SolicitudApi& s, EstadoNube& e) {
  if (!es_de_la_empresa(s, e)) return error(403, "La empresa no es la tuya");
  auto limite = consulta(s, "limit");
  if (!limite || *limite < 1 || *limite > 1000) return error(400, "El límite debe estar entre 1 y 1000");
  auto pagina = consulta(s, "page");
  if (!pagina || *pagina < 1) return error(400, "Página inválida");
  const auto& todo = e.catalogo.clientes;
  const auto total = static_cast<std::int64_t>(todo.size());
  // Division rounded up: 2001 customers at 1000 per page give (2001 + 999) / 1000 = 3 pages. With
  // no customers the quotient is 0 and the maximum lifts it to 1.
  const std::int64_t paginas = std::max<std::int64_t>(1, (total + *limite - 1) / *limite);
  Json data = Json::array();
  // A page past the end is answered with empty data and the real totals. Testing it before the
  // multiplication also keeps a very large page number from overflowing the start position.
  if (*pagina <= paginas) {
    const std::int64_t desde = (*pagina - 1) * *limite, hasta = std::min(desde + *limite, total);
    for (auto i = desde; i < hasta; ++i) data.push_back(todo[static_cast<std::size_t>(i)]);
  }
  return {200,
          Json{{"data", std::move(data)}, {"page", *pagina}, {"limit", *limite}, {"total", total}, {"totalPages", paginas}},
          false};
}

RespuestaApi empleados(const SolicitudApi& s, EstadoNube& e) {
  if (!es_de_la_empresa(s, e)) return error(403, "La empresa no es la tuya");
  return {200, Json{{"data", e.catalogo.empleados}}, false};
}

RespuestaApi sucursal(const SolicitudApi& s, EstadoNube& e) {
  const auto id = natural(s.partes.at(0));
  if (!id || !puede_ver_sucursal(s, e, *id)) return error(403, "No tienes acceso a esa sucursal");
  // Access is decided before existence, so 404 is reached only for a branch assigned to the user
  // that the catalogue does not hold.
  auto it = e.catalogo.sucursales.find(static_cast<int>(*id));
  if (it == e.catalogo.sucursales.end()) return error(404, "Sucursal no encontrada");
  return {200, it->second, false};
}

// Gives just a summary of each list, taking the id from the map's key and filling in "" and "SI"
// when the name or the active mark is absent. The full record comes from lista.
RespuestaApi listas(const SolicitudApi&, EstadoNube& e) {
  Json data = Json::array();
  for (const auto& [id, l] : e.catalogo.listas_tercero)
    data.push_back({{"id", id}, {"nombre", l.value("nombre", "")}, {"activo", l.value("activo", "SI")}});
  return {200, Json{{"data", std::move(data)}}, false};
}

RespuestaApi lista(const SolicitudApi& s, EstadoNube& e) {
  const auto id = natural(s.partes.at(0));
  // An id that is not a number is treated like an unknown one, so both end in the 404 below.
  auto it = id ? e.catalogo.listas_tercero.find(*id) : e.catalogo.listas_tercero.end();
  if (it == e.catalogo.listas_tercero.end()) return error(404, "Lista de precio no encontrada");
  return {200, Json{{"data", it->second}}, false};
}

// Only the status matters to the till: 2xx is "the service is on".
RespuestaApi descorche(const SolicitudApi& s, EstadoNube& e) {
  auto id = consulta(s, "id_sucursal");
  if (!id || !puede_ver_sucursal(s, e, *id)) return error(403, "No tienes acceso a esa sucursal");
  if (!e.catalogo.descorche) return error(403, "El servicio de descorche no está activo para la empresa");
  return {200, Json{{"activo", true}, {"id_sucursal", *id}, {"botellas", 0}, {"total", 0}}, false};
}

}  // namespace

// Every route here requires a token, which the branch checks rely on to read the user. The id
// captures accept any text without a slash, leaving natural to reject what is not a number.
void rutas_catalogo(std::vector<RutaApi>& r) {
  r.push_back({"GET", std::regex("inventario/get-inventario-pos-scroll"), true, inventario});
  r.push_back({"GET", std::regex("monederos/get-monederos-by-sucursal/([^/]+)"), true, monederos});
  r.push_back({"GET", std::regex("terceros/get-tercero-paginated"), true, terceros});
  r.push_back({"GET", std::regex("empleados/get-all-empleados"), true, empleados});
  r.push_back({"GET", std::regex("sucursals/get-sucursal-by-id/([^/]+)"), true, sucursal});
  r.push_back({"GET", std::regex("tercero-lista-precio"), true, listas});
  r.push_back({"GET", std::regex("tercero-lista-precio/([^/]+)"), true, lista});
  r.push_back({"GET", std::regex("descorche/resumen"), true, descorche});
}

}  // namespace tindali::nube
