// Any body the cloud sends: parsed, turned into the stored sign-in and shift, stored, read back and
// passed on to the page. Nothing may crash, and what is stored must read back whole.
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/mensaje_error.hpp"
#include "db/base.hpp"
#include "db/config.hpp"
#include "lib/json_seguro.hpp"
#include "sesion/inicio_sesion.hpp"
#include "sesion/respuesta_venta.hpp"
#include "db/sesion_guardada.hpp"

namespace {

using tindali::Json;

tindali::Base& base_en_memoria() {
  static tindali::Base b = [] {
    auto r = tindali::Base::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!r || !r->lote("CREATE TABLE config (clave TEXT PRIMARY KEY, valor TEXT);")) std::abort();
    return std::move(*r);
  }();
  return b;
}

const Json& miembro(const Json& o, const char* k) {
  static const Json nulo = nullptr;
  if (!o.is_object()) return nulo;
  auto it = o.find(k);
  return it == o.end() ? nulo : *it;
}

// Whether the text opens more than the reader's limit of brackets at once (outside strings).
bool mas_hondo_que_el_limite(std::string_view t) {
  int nivel = 0;
  bool en_texto = false, escape = false;
  for (char c : t) {
    if (en_texto) {
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') en_texto = false;
    } else if (c == '"') {
      en_texto = true;
    } else if (c == '[' || c == '{') {
      if (++nivel > tindali::kProfundidadMaxima) return true;
    } else if (c == ']' || c == '}') {
      --nivel;
    }
  }
  return false;
}

// Stores `valor` under `clave` and demands it back unchanged.
void guardar_y_releer(const char* clave, const Json& valor) {
  auto& b = base_en_memoria();
  if (!tindali::config_guardar_json(b, clave, valor)) std::abort();
  auto leido = tindali::config_leer_json(b, clave);
  if (!leido || *leido != valor) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const std::string_view cuerpo(reinterpret_cast<const char*>(datos), n);
  const auto leido = tindali::leer_json(cuerpo);
  // It reads what nlohmann's own ordered reader reads (member order, repeated keys), short of the
  // depth limit.
  const Json hoy = Json::parse(cuerpo.begin(), cuerpo.end(), nullptr, false);
  if (leido ? hoy.is_discarded() || leido->dump() != hoy.dump()
            : !hoy.is_discarded() && !mas_hondo_que_el_limite(cuerpo))
    std::abort();
  const Json v = leido ? *leido : Json(nullptr);
  (void)tindali::mensaje_de_error(v);

  // The same body as every answer of the sign-in: login, branches and company.
  const Json& token = miembro(v, "token");
  const Json sesion = tindali::construir_sesion("https://nube.invalid/v1/api",
                                                token.is_string() ? token.get<std::string>() : "t",
                                                miembro(v, "data"), v, v.is_object() ? v : Json(nullptr));
  guardar_y_releer("sesion", sesion);
  const Json publica = tindali::sesion_publica(sesion);
  if (publica.contains("token")) std::abort();
  (void)tindali::escribir_json(publica);

  // As the shift answer: stored whole, its id taken.
  const Json& turno = miembro(v, "turno");
  if (!turno.is_null()) {
    guardar_y_releer("turno", turno);
    (void)tindali::id_turno_de(turno);
  }
  // As a sale's answer: whatever is read is a text with no white space at its ends.
  const auto d = tindali::leer_respuesta_venta(v);
  for (const auto* t : {&d.numero, &d.cufe, &d.qr_url, &d.resolucion})
    if (*t && (t->value().empty() || std::isspace(static_cast<unsigned char>(t->value().back())))) std::abort();
  (void)tindali::escribir_json(v);
  return 0;
}
