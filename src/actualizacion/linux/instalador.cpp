// Linux: the signed .deb goes to the package's root helper, started by pkexec.
#include "actualizacion/instalador.hpp"

#include "actualizacion/ayudante_root.hpp"
#include "plataforma/carpeta_temporal.hpp"
#include "plataforma/entorno_grafico.hpp"
#include "plataforma/proceso_con_tubo.hpp"

namespace tindali {
namespace {

constexpr std::string_view kCancelada =
    "Se canceló la contraseña del administrador: la actualización no se instaló y Tindali POS sigue abierto.";
constexpr std::string_view kSinAgente =
    "No hay quién pida la contraseña del administrador (falta un agente de polkit en este escritorio): la "
    "actualización no se instaló y Tindali POS sigue abierto.";
constexpr std::string_view kSinPermiso =
    "No se obtuvo el permiso del administrador: la actualización no se instaló y Tindali POS sigue abierto.";

}  // namespace

std::string_view nombre_instalador() { return "paquete.deb"; }

// A Debian package is an ar archive whose first member is "debian-binary".
std::expected<void, std::string> comprobar_instalador(const Ajustes& a, std::string_view bytes) {
  if (!bytes.starts_with("!<arch>\ndebian-binary"))
    return std::unexpected(std::string("La actualización no es un paquete de Debian"));
  if (!es_ejecutable(a.ayudante_actualizacion))
    return std::unexpected("Falta el ayudante de actualización " + a.ayudante_actualizacion.string() +
                           ": instala Tindali POS desde su paquete para actualizarlo desde aquí");
  return {};
}

// pkexec asks for the administrator's password in a dialog and starts the fixed helper as root; the
// helper says when it has checked the package again and is about to install. Only then do we end.
std::expected<void, std::string> lanzar_instalador(const Ajustes& a, const std::filesystem::path& paquete,
                                                   const std::function<void()>& terminar) {
  std::vector<std::string> args = {a.ayudante_actualizacion.string(), "--paquete", paquete.string(),
                                   "--firma", paquete.string() + ".minisig", "--esperar",
                                   std::to_string(id_proceso())};
  for (const auto& [k, v] : entorno_grafico()) args.insert(args.end(), {"--entorno", k + "=" + v});
  auto p = ProcesoConTubo::lanzar(a.pkexec, args);
  if (!p) return std::unexpected(p.error());
  std::string error, sin_agente;
  while (auto l = p->linea()) {
    if (*l == kLineaInstalando) {
      p->soltar();
      std::error_code ec;
      std::filesystem::remove_all(paquete.parent_path(), ec);  // the helper works on its own copy now
      terminar();
      return {};
    }
    if (l->starts_with(kPrefijoError)) error = l->substr(kPrefijoError.size());
    else if (l->find("No authentication agent found") != std::string::npos) sin_agente = *l;
  }
  const int estado = p->esperar();
  if (!error.empty()) return std::unexpected(error);
  if (estado == 126) return std::unexpected(std::string(kCancelada));
  if (!sin_agente.empty()) return std::unexpected(std::string(kSinAgente));
  if (estado == 127) return std::unexpected(std::string(kSinPermiso));
  return std::unexpected("El ayudante de actualización terminó sin instalar (código " + std::to_string(estado) + ")");
}

}  // namespace tindali
