#include "app/mensaje_puente.hpp"

namespace tindali {
namespace {

// The page counts ids up from 1 in a JS number: only whole numbers it can hold exactly pair up.
constexpr std::uint64_t kIdMaximo = (std::uint64_t{1} << 53) - 1;

std::optional<std::uint64_t> id_de(const Json& mensaje) {
  const auto it = mensaje.find("id");
  if (it == mensaje.end() || !it->is_number_unsigned()) return std::nullopt;
  const auto id = it->get<std::uint64_t>();
  if (id == 0 || id > kIdMaximo) return std::nullopt;
  return id;
}

}  // namespace

std::expected<MensajePuente, FalloMensaje> leer_mensaje_puente(std::string_view texto) {
  const auto mensaje = leer_json(texto);
  if (!mensaje || !mensaje->is_object()) return std::unexpected(FalloMensaje{std::nullopt, std::string(kMensajeMalFormado)});
  const auto id = id_de(*mensaje);
  if (!id) return std::unexpected(FalloMensaje{std::nullopt, std::string(kMensajeMalFormado)});
  const auto nombre = mensaje->find("nombre");
  if (nombre == mensaje->end() || !nombre->is_string())
    return std::unexpected(FalloMensaje{id, std::string(kMensajeMalFormado)});
  const auto args = mensaje->find("args");
  return MensajePuente{*id, nombre->get<std::string>(), args == mensaje->end() ? Json(nullptr) : *args};
}

std::string respuesta_puente(std::uint64_t id, const Respuesta& respuesta) {
  Json r = Json::object();
  r["id"] = id;
  r["ok"] = respuesta.has_value();
  if (respuesta)
    r["resultado"] = *respuesta;
  else
    r["error"] = respuesta.error();
  return escribir_json(r);
}

}  // namespace tindali
