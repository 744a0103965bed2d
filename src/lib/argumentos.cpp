/*
 * Turns JSON values into C++ types and reports failures as Spanish text in std::expected. The
 * converters check one value's type; the layers above them find the key, run the converter and put
 * the key in front of its error. Argumentos also names the command, while the campo readers name
 * just the member, so their text can be nested inside an Argumentos error. Argumentos refers to
 * the JSON and the command name without owning them, so both must outlive it.
 */
#include "lib/argumentos.hpp"

#include <fmt/format.h>
#include <limits>

namespace tindali {
namespace {

// Unsigned values are tested first because is_number_integer is true for them too. Without the
// range check 9223372036854775808, one above the int64 maximum, would turn negative.
std::expected<std::int64_t, std::string> como_entero(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(std::string("entero fuera de rango"));
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::unexpected("se esperaba un entero, llegó " + Argumentos::tipo_de(v));
}

std::expected<std::string, std::string> como_texto(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected("se esperaba texto, llegó " + Argumentos::tipo_de(v));
}

// Whole numbers are accepted as well, so 3 gives 3.0; integers beyond 2^53 may lose their last
// digits.
std::expected<double, std::string> como_numero(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return std::unexpected("se esperaba un número, llegó " + Argumentos::tipo_de(v));
}

std::expected<bool, std::string> como_booleano(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::unexpected("se esperaba verdadero o falso, llegó " + Argumentos::tipo_de(v));
}

// The result points into o and is valid only as long as o is. It is null for a missing key or a
// non-object, but a member holding JSON null gives a real pointer, which callers must test
// separately.
const Json* miembro(const Json& o, std::string_view clave) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(clave);
  return it == o.end() ? nullptr : &*it;
}

// A member that is present but null is not missing: it reaches conv and fails there, as in "campo
// nombre: se esperaba texto, llegó null".
template <class F>
auto requerido_campo(const Json& o, std::string_view clave, F conv) -> decltype(conv(o)) {
  const Json* v = miembro(o, clave);
  if (!v) return std::unexpected(fmt::format("falta el campo {}", clave));
  auto r = conv(*v);
  if (!r) return std::unexpected(fmt::format("campo {}: {}", clave, r.error()));
  return r;
}

// Absent and null both give an empty optional, while a wrong type is still an error. Callers must
// name T, since it appears only in the return type and cannot be deduced.
template <class T, class F>
std::expected<std::optional<T>, std::string> opcional_campo(const Json& o, std::string_view clave, F conv) {
  const Json* v = miembro(o, clave);
  if (!v || v->is_null()) return std::optional<T>();
  auto r = conv(*v);
  if (!r) return std::unexpected(fmt::format("campo {}: {}", clave, r.error()));
  return std::optional<T>(std::move(*r));
}

}  // namespace

// The names carry their article because they are placed straight after "llegó".
std::string Argumentos::tipo_de(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "un booleano";
    case Json::value_t::string: return "texto";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "un entero";
    case Json::value_t::number_float: return "un número con decimales";
    case Json::value_t::array: return "una lista";
    case Json::value_t::object: return "un objeto";
    default: return "un valor desconocido";
  }
}

// Null arguments pass, and every later lookup then finds no key: required ones fail with falta,
// optional ones come back empty.
std::expected<void, std::string> Argumentos::validar() const {
  if (args_.is_null() || args_.is_object()) return {};
  return std::unexpected(fmt::format("argumentos inválidos para el comando {}: se esperaba un objeto, llegó {}",
                                     comando_, tipo_de(args_)));
}

const Json* Argumentos::buscar(std::string_view clave) const { return miembro(args_, clave); }

std::string Argumentos::falta(std::string_view clave) const {
  return fmt::format("el comando {} requiere el argumento {}", comando_, clave);
}

std::string Argumentos::invalido(std::string_view clave, const std::string& mensaje) const {
  return fmt::format("argumento {} inválido para el comando {}: {}", clave, comando_, mensaje);
}

// Checks presence only; a null value passes and is left for the caller's type check to reject.
std::expected<const Json*, std::string> Argumentos::requerido(std::string_view clave) const {
  const Json* v = buscar(clave);
  if (!v) return std::unexpected(falta(clave));
  return v;
}

// Forms a whole method body and expects the parameter to be called clave. Here v is an expected
// holding a pointer, hence the double dereference.
#define TINDALI_REQUERIDO(conv)                                  \
  auto v = requerido(clave);                                     \
  if (!v) return std::unexpected(v.error());                     \
  auto r = conv(**v);                                            \
  if (!r) return std::unexpected(invalido(clave, r.error()));    \
  return r;

// Here v is a plain pointer from buscar, so one dereference is enough and a missing key is no
// error.
#define TINDALI_OPCIONAL(T, conv)                                \
  const Json* v = buscar(clave);                                 \
  if (!v || v->is_null()) return std::optional<T>();             \
  auto r = conv(*v);                                             \
  if (!r) return std::unexpected(invalido(clave, r.error()));    \
  return std::optional<T>(std::move(*r));

std::expected<std::string, std::string> Argumentos::texto(std::string_view clave) const { TINDALI_REQUERIDO(como_texto) }
std::expected<std::optional<std::string>, std::string> Argumentos::texto_opcional(std::string_view clave) const {
  TINDALI_OPCIONAL(std::string, como_texto)
}
std::expected<std::int64_t, std::string> Argumentos::entero(std::string_view clave) const { TINDALI_REQUERIDO(como_entero) }
std::expected<std::optional<std::int64_t>, std::string> Argumentos::entero_opcional(std::string_view clave) const {
  TINDALI_OPCIONAL(std::int64_t, como_entero)
}
std::expected<bool, std::string> Argumentos::booleano(std::string_view clave) const { TINDALI_REQUERIDO(como_booleano) }
std::expected<std::optional<bool>, std::string> Argumentos::booleano_opcional(std::string_view clave) const {
  TINDALI_OPCIONAL(bool, como_booleano)
}
// Returns a copy of the object, so the result does not depend on the lifetime of the arguments.
std::expected<Json, std::string> Argumentos::objeto(std::string_view clave) const {
  auto v = requerido(clave);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_object()) return std::unexpected(invalido(clave, "se esperaba un objeto, llegó " + tipo_de(**v)));
  return **v;
}

#undef TINDALI_REQUERIDO
#undef TINDALI_OPCIONAL

namespace campo {
// With {"cantidad": "2"}, entero for "cantidad" gives "campo cantidad: se esperaba un entero,
// llegó texto"; strings are not parsed as numbers.
std::expected<std::string, std::string> texto(const Json& o, std::string_view c) { return requerido_campo(o, c, como_texto); }
std::expected<std::optional<std::string>, std::string> texto_opcional(const Json& o, std::string_view c) {
  return opcional_campo<std::string>(o, c, como_texto);
}
std::expected<std::int64_t, std::string> entero(const Json& o, std::string_view c) { return requerido_campo(o, c, como_entero); }
std::expected<std::optional<std::int64_t>, std::string> entero_opcional(const Json& o, std::string_view c) {
  return opcional_campo<std::int64_t>(o, c, como_entero);
}
std::expected<double, std::string> numero(const Json& o, std::string_view c) { return requerido_campo(o, c, como_numero); }
std::expected<std::optional<double>, std::string> numero_opcional(const Json& o, std::string_view c) {
  return opcional_campo<double>(o, c, como_numero);
}
std::expected<bool, std::string> booleano(const Json& o, std::string_view c) { return requerido_campo(o, c, como_booleano); }
}  // namespace campo

}  // namespace tindali
