#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json_seguro.hpp"

namespace tindali {

// A record type decoded from a JSON member (ItemNuevo, DatosVenta, ...) provides
//   static std::expected<T, std::string> desde_json(const Json&);
// whose error is the decoder's own message.
template <class T>
concept Decodificable = requires(const Json& j) {
  { T::desde_json(j) } -> std::same_as<std::expected<T, std::string>>;
};

// Decodes a command's named arguments into declared types. Errors name the command and the key.
class Argumentos {
public:
  Argumentos(std::string_view comando, const Json& args) : comando_(comando), args_(args) {}

  // The arguments must be an object (or nothing, for commands without arguments).
  std::expected<void, std::string> validar() const;

  std::expected<std::string, std::string> texto(std::string_view clave) const;
  std::expected<std::optional<std::string>, std::string> texto_opcional(std::string_view clave) const;
  std::expected<std::int64_t, std::string> entero(std::string_view clave) const;
  std::expected<std::optional<std::int64_t>, std::string> entero_opcional(std::string_view clave) const;
  std::expected<bool, std::string> booleano(std::string_view clave) const;
  std::expected<std::optional<bool>, std::string> booleano_opcional(std::string_view clave) const;
  std::expected<Json, std::string> objeto(std::string_view clave) const;

  template <Decodificable T>
  std::expected<T, std::string> registro(std::string_view clave) const {
    auto v = requerido(clave);
    if (!v) return std::unexpected(v.error());
    auto r = T::desde_json(**v);
    if (!r) return std::unexpected(invalido(clave, r.error()));
    return r;
  }

  template <Decodificable T>
  std::expected<std::vector<T>, std::string> lista(std::string_view clave) const {
    auto v = requerido(clave);
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_array()) return std::unexpected(invalido(clave, "se esperaba una lista, llegó " + tipo_de(**v)));
    std::vector<T> salida;
    salida.reserve((*v)->size());
    for (std::size_t i = 0; i < (*v)->size(); ++i) {
      auto r = T::desde_json((**v)[i]);
      if (!r) return std::unexpected(invalido(clave, "elemento " + std::to_string(i) + ": " + r.error()));
      salida.push_back(std::move(*r));
    }
    return salida;
  }

  static std::string tipo_de(const Json& v);

private:
  const Json* buscar(std::string_view clave) const;
  std::expected<const Json*, std::string> requerido(std::string_view clave) const;
  std::string falta(std::string_view clave) const;
  std::string invalido(std::string_view clave, const std::string& mensaje) const;

  std::string_view comando_;
  const Json& args_;
};

// Member readers for record decoders: the message is the decoder's own, naming the member.
namespace campo {
std::expected<std::string, std::string> texto(const Json& o, std::string_view clave);
std::expected<std::optional<std::string>, std::string> texto_opcional(const Json& o, std::string_view clave);
std::expected<std::int64_t, std::string> entero(const Json& o, std::string_view clave);
std::expected<std::optional<std::int64_t>, std::string> entero_opcional(const Json& o, std::string_view clave);
std::expected<double, std::string> numero(const Json& o, std::string_view clave);
std::expected<std::optional<double>, std::string> numero_opcional(const Json& o, std::string_view clave);
std::expected<bool, std::string> booleano(const Json& o, std::string_view clave);
}  // namespace campo

}  // namespace tindali
