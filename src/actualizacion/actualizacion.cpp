#include "actualizacion/actualizacion.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <span>

#include "actualizacion/actualizacion_descarga.hpp"
#include "actualizacion/firma_minisign.hpp"
#include "lib/json_seguro.hpp"
#include "lib/version_semantica.hpp"
#include "actualizacion/ayudante_root.hpp"
#include "plataforma/entorno_grafico.hpp"
#include "plataforma/proceso_con_tubo.hpp"

namespace tindali {
namespace {

// A build whose manifest is HTTPS (the release) fetches everything over HTTPS; only a build pointed at
// a local plain-HTTP cloud (the demo, tests) may fetch from the loopback host.
OpcionesDescarga opciones(const Ajustes& a, std::chrono::seconds tiempo, std::size_t maximo) {
  return {.agente = "TindaliPOS-Mostrador/" + a.version,
          .permitir_local = !a.manifiesto_actualizacion.starts_with("https://"),
          .ca_extra = a.ca_extra,
          .tiempo_total = tiempo,
          .maximo = maximo};
}

std::string texto_o_vacio(const Json& o, const char* clave) {
  auto it = o.find(clave);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A Debian package is an ar archive whose first member is "debian-binary".
bool es_paquete_debian(std::string_view bytes) { return bytes.starts_with("!<arch>\ndebian-binary"); }

// A private folder for the package and its signature: the helper reads them with our rights.
std::expected<std::filesystem::path, std::string> guardar_paquete(const std::string& bytes, const std::string& firma) {
  std::string plantilla = (std::filesystem::temp_directory_path() / "tindali-actualizacion-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) return std::unexpected(std::string("No se pudo preparar la carpeta de la actualización"));
  const std::filesystem::path dir(plantilla);
  for (const auto& [nombre, datos] : {std::pair{"paquete.deb", &bytes}, std::pair{"paquete.deb.minisig", &firma}}) {
    std::ofstream f(dir / nombre, std::ios::binary | std::ios::trunc);
    f.write(datos->data(), static_cast<std::streamsize>(datos->size()));
    if (!f) return std::unexpected(std::string("No se pudo guardar la actualización"));
  }
  return dir;
}

constexpr std::string_view kCancelada =
    "Se canceló la contraseña del administrador: la actualización no se instaló y Tindali POS sigue abierto.";
constexpr std::string_view kSinAgente =
    "No hay quién pida la contraseña del administrador (falta un agente de polkit en este escritorio): la "
    "actualización no se instaló y Tindali POS sigue abierto.";
constexpr std::string_view kSinPermiso =
    "No se obtuvo el permiso del administrador: la actualización no se instaló y Tindali POS sigue abierto.";

// pkexec asks for the administrator's password in a dialog and starts the fixed helper as root; the
// helper says when it has checked the package again and is about to install. Only then do we end.
std::expected<void, std::string> instalar_con_pkexec(const Ajustes& a, const std::filesystem::path& dir,
                                                     const std::function<void()>& terminar) {
  std::vector<std::string> args = {a.ayudante_actualizacion.string(), "--paquete", (dir / "paquete.deb").string(),
                                   "--firma", (dir / "paquete.deb.minisig").string(), "--esperar",
                                   std::to_string(::getpid())};
  for (const auto& [k, v] : entorno_grafico()) args.insert(args.end(), {"--entorno", k + "=" + v});
  auto p = ProcesoConTubo::lanzar(a.pkexec, args);
  if (!p) return std::unexpected(p.error());
  std::string error, sin_agente;
  while (auto l = p->linea()) {
    if (*l == kLineaInstalando) {
      p->soltar();
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);  // the helper works on its own copy now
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

}  // namespace

std::expected<std::optional<OfertaActualizacion>, std::string> buscar_oferta(const Ajustes& ajustes) {
  if (ajustes.manifiesto_actualizacion.empty())
    return std::unexpected(std::string("Esta compilación no tiene dirección de actualizaciones"));
  auto texto = descargar(ajustes.manifiesto_actualizacion, opciones(ajustes, std::chrono::seconds(12), 1 << 20));
  if (!texto) return std::unexpected(texto.error());
  const auto manifiesto = leer_json(*texto);
  if (!manifiesto || !manifiesto->is_object())
    return std::unexpected(std::string("El manifiesto de actualización no es JSON válido"));

  const auto nueva = leer_version(texto_o_vacio(*manifiesto, "version"));
  if (!nueva) return std::unexpected(std::string("El manifiesto de actualización no trae una versión válida"));
  const auto actual = leer_version(ajustes.version);
  if (!actual) return std::unexpected("La versión del programa no es válida: " + ajustes.version);
  if (*nueva <= *actual) return std::nullopt;

  OfertaActualizacion o;
  o.version = texto_o_vacio(*manifiesto, "version");
  o.actual = ajustes.version;
  if (auto n = manifiesto->find("notas"); n != manifiesto->end() && n->is_string()) o.notas = n->get<std::string>();
  const auto plataformas = manifiesto->find("plataformas");
  const Json* entrada = nullptr;
  if (plataformas != manifiesto->end() && plataformas->is_object()) {
    if (auto e = plataformas->find(kPlataformaActualizacion); e != plataformas->end() && e->is_object()) entrada = &*e;
  }
  if (entrada) o.url = texto_o_vacio(*entrada, "url"), o.firma = texto_o_vacio(*entrada, "firma");
  if (o.url.empty() || o.firma.empty())
    return std::unexpected(std::string("El manifiesto de actualización no trae instalador para ") + kPlataformaActualizacion);
  return o;
}

std::expected<void, std::string> instalar_oferta(const Ajustes& ajustes, const std::function<void()>& terminar) {
  auto oferta = buscar_oferta(ajustes);  // the offer the page saw is not reused
  if (!oferta) return std::unexpected(oferta.error());
  if (!*oferta) return std::unexpected(std::string("No hay actualización"));
  const auto& o = **oferta;

  auto bytes = descargar(o.url, opciones(ajustes, std::chrono::seconds(600), std::size_t{1} << 30));
  if (!bytes) return std::unexpected(bytes.error());
  const std::span datos(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  if (auto v = verificar_minisign(datos, o.firma, ajustes.clave_publica_actualizacion); !v)
    return std::unexpected(v.error());

  if (!es_paquete_debian(*bytes)) return std::unexpected(std::string("La actualización no es un paquete de Debian"));
  if (::access(ajustes.ayudante_actualizacion.c_str(), X_OK) != 0)
    return std::unexpected("Falta el ayudante de actualización " + ajustes.ayudante_actualizacion.string() +
                           ": instala Tindali POS desde su paquete para actualizarlo desde aquí");

  auto dir = guardar_paquete(*bytes, o.firma);
  if (!dir) return std::unexpected(dir.error());
  auto r = instalar_con_pkexec(ajustes, *dir, terminar);
  // Reached only when we keep running: the helper already has its own copy, or nothing was installed.
  std::error_code ec;
  std::filesystem::remove_all(*dir, ec);
  return r;
}

}  // namespace tindali
