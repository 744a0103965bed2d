/*
 * Converts the print settings between their struct and the JSON record in the store. Reading
 * starts from a default-built Config and lets one small reader per field overwrite what the record
 * holds, stopping at the first value of the wrong type. Writing goes through a_json, which puts
 * out the complete set of keys. A new field therefore needs a reader in desde_json and a line in
 * a_json, or it is lost between saving and loading.
 */
#include "impresion/config_impresion.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/config.hpp"
#include "lib/argumentos.hpp"

namespace tindali {
namespace {

// Reading and saving share this key; changing it would leave settings already saved unread.
constexpr const char* kClave = "impresion";

using Error = std::unexpected<std::string>;

// Numbers are quoted by value and other kinds by type name, so a copy count of -1 reads "campo
// copias: se esperaba un entero entre 0 y 4294967295, llegó -1".
Error mal_tipo(std::string_view clave, std::string_view esperado, const Json& v) {
  return Error(fmt::format("campo {}: se esperaba {}, llegó {}", clave, esperado,
                           v.is_number() ? v.dump() : Argumentos::tipo_de(v)));
}

// Each reader leaves `destino` untouched when the key is absent.
std::expected<void, std::string> leer_booleano(const Json& o, std::string_view clave, bool& destino) {
  auto it = o.find(clave);
  if (it == o.end()) return {};
  if (!it->is_boolean()) return mal_tipo(clave, "verdadero o falso", *it);
  destino = it->get<bool>();
  return {};
}

// An explicit null is a wrong type here, not a request for the default.
std::expected<void, std::string> leer_texto(const Json& o, std::string_view clave, std::string& destino) {
  auto it = o.find(clave);
  if (it == o.end()) return {};
  if (!it->is_string()) return mal_tipo(clave, "texto", *it);
  destino = it->get<std::string>();
  return {};
}

// Three outcomes: an absent key keeps the current value, null clears it, and a text replaces it.
std::expected<void, std::string> leer_texto_o_nulo(const Json& o, std::string_view clave,
                                                   std::optional<std::string>& destino) {
  auto it = o.find(clave);
  if (it == o.end()) return {};
  if (it->is_null()) {
    destino.reset();
    return {};
  }
  if (!it->is_string()) return mal_tipo(clave, "texto o null", *it);
  destino = it->get<std::string>();
  return {};
}

// Unsigned fields take whole numbers from 0 to the type's maximum; decimals and negatives are wrong types.
template <class U>
std::expected<void, std::string> leer_sin_signo(const Json& o, std::string_view clave, U& destino) {
  // The range is checked in 64 bits before the cast, so 4294967296 in a 32-bit field is an error
  // and not a 0.
  auto it = o.find(clave);
  if (it == o.end()) return {};
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v <= std::numeric_limits<U>::max()) {
      destino = static_cast<U>(v);
      return {};
    }
  } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    // A non-negative number can also be held as signed, as when the Json is built from a C++ int,
    // and is accepted under the same limit.
    const auto v = static_cast<std::uint64_t>(it->get<std::int64_t>());
    if (v <= std::numeric_limits<U>::max()) {
      destino = static_cast<U>(v);
      return {};
    }
  }
  // Reached by values out of range as well as by wrong types, so both give the same message with
  // the permitted range.
  return mal_tipo(clave, fmt::format("un entero entre 0 y {}", std::numeric_limits<U>::max()), *it);
}

std::expected<void, std::string> leer_entero_o_nulo(const Json& o, std::string_view clave,
                                                    std::optional<std::int64_t>& destino) {
  auto it = o.find(clave);
  if (it == o.end()) return {};
  if (it->is_null()) {
    destino.reset();
    return {};
  }
  // is_number_integer is also true for unsigned values, so those are left to the next branch.
  // There, anything above 9223372036854775807 is refused, since the cast would make it negative.
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    destino = it->get<std::int64_t>();
    return {};
  }
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    destino = static_cast<std::int64_t>(it->get<std::uint64_t>());
    return {};
  }
  return mal_tipo(clave, "un entero o null", *it);
}

// The list replaces the default prefix rather than adding to it. An empty list is accepted and
// means that leer_balanza recognises no label.
std::expected<void, std::string> leer_prefijos(const Json& o, std::vector<std::string>& destino) {
  auto it = o.find("prefijos");
  if (it == o.end()) return {};
  if (!it->is_array()) return mal_tipo("prefijos", "una lista de textos", *it);
  // Filled apart from `destino`, so a bad element halfway leaves the earlier list whole.
  std::vector<std::string> salida;
  for (const auto& p : *it) {
    if (!p.is_string()) return mal_tipo("prefijos", "una lista de textos", p);
    salida.push_back(p.get<std::string>());
  }
  destino = std::move(salida);
  return {};
}

// Absent keys keep the defaults of Ean, but `ean` itself must be an object, so null is refused.
// Errors carry both levels, as in "campo ean: campo decimales: ...".
std::expected<Ean, std::string> ean_desde_json(const Json& j) {
  if (!j.is_object()) return mal_tipo("ean", "un objeto", j);
  Ean e;
  std::expected<void, std::string> r;
  if (!(r = leer_booleano(j, "activo", e.activo)) || !(r = leer_prefijos(j, e.prefijos)) ||
      !(r = leer_sin_signo(j, "digitos_plu", e.digitos_plu)) || !(r = leer_texto(j, "contenido", e.contenido)) ||
      !(r = leer_sin_signo(j, "decimales", e.decimales)))
    return Error("campo ean: " + r.error());
  return e;
}

}  // namespace

std::expected<Config, std::string> Config::desde_json(const Json& j) {
  if (!j.is_object()) return Error("se esperaba un objeto, llegó " + Argumentos::tipo_de(j));
  Config c;
  std::expected<void, std::string> r;
  // Each reader's result is assigned to `r` inside the condition, and || stops at the first
  // failure, so `r` holds the error of the first bad field in this order.
  if (!(r = leer_texto_o_nulo(j, "impresora", c.impresora)) || !(r = leer_sin_signo(j, "ancho_mm", c.ancho_mm)) ||
      !(r = leer_texto(j, "tipo", c.tipo)) || !(r = leer_texto(j, "al_finalizar", c.al_finalizar)) ||
      !(r = leer_sin_signo(j, "copias", c.copias)) || !(r = leer_booleano(j, "preguntar_copias", c.preguntar_copias)) ||
      !(r = leer_booleano(j, "abrir_cajon", c.abrir_cajon)) ||
      !(r = leer_booleano(j, "imprimir_logo", c.imprimir_logo)) ||
      !(r = leer_booleano(j, "letra_grande", c.letra_grande)) ||
      !(r = leer_entero_o_nulo(j, "monedero_defecto", c.monedero_defecto)) ||
      !(r = leer_texto(j, "encabezado", c.encabezado)) || !(r = leer_texto(j, "pie", c.pie)) ||
      !(r = leer_texto(j, "tipo_documento_defecto", c.tipo_documento_defecto)) ||
      !(r = leer_texto(j, "forma_pago_defecto", c.forma_pago_defecto)))
    return Error(r.error());
  // Without this key the scale settings stay at the defaults that Config was built with.
  if (auto it = j.find("ean"); it != j.end()) {
    auto e = ean_desde_json(*it);
    if (!e) return Error(e.error());
    c.ean = std::move(*e);
  }
  return c;
}

// Must stay the counterpart of desde_json: same key names, and types its readers accept, or a
// saved record would be discarded on the next load.
Json a_json(const Config& c) {
  Json ean = Json::object();
  ean["activo"] = c.ean.activo;
  ean["prefijos"] = c.ean.prefijos;
  ean["digitos_plu"] = c.ean.digitos_plu;
  ean["contenido"] = c.ean.contenido;
  ean["decimales"] = c.ean.decimales;

  Json j = Json::object();
  // An unset printer is written as null instead of being left out; leer_texto_o_nulo turns it back
  // into an empty optional.
  j["impresora"] = c.impresora ? Json(*c.impresora) : Json(nullptr);
  j["ancho_mm"] = c.ancho_mm;
  j["tipo"] = c.tipo;
  j["al_finalizar"] = c.al_finalizar;
  j["copias"] = c.copias;
  j["preguntar_copias"] = c.preguntar_copias;
  j["abrir_cajon"] = c.abrir_cajon;
  j["imprimir_logo"] = c.imprimir_logo;
  j["letra_grande"] = c.letra_grande;
  j["monedero_defecto"] = c.monedero_defecto ? Json(*c.monedero_defecto) : Json(nullptr);
  j["encabezado"] = c.encabezado;
  j["pie"] = c.pie;
  j["tipo_documento_defecto"] = c.tipo_documento_defecto;
  j["forma_pago_defecto"] = c.forma_pago_defecto;
  j["ean"] = std::move(ean);
  return j;
}

Config leer_config_impresion(Base& base) {
  // A failed read gives the defaults, as an unusable record does below, so callers have no error
  // to handle.
  auto guardado = config_leer_json(base, kClave);
  if (!guardado) return {};
  // A record that does not read cleanly is discarded whole: half-applied settings would print wrongly.
  auto c = Config::desde_json(*guardado);
  return c ? std::move(*c) : Config{};
}

Resultado<> guardar_config_impresion(Base& base, const Config& c) {
  // Replaces the record with the full set of keys, so keys unknown to Config do not survive a
  // save.
  return config_guardar(base, kClave, escribir_json(a_json(c)));
}

}  // namespace tindali
