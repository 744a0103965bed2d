#include "actualizacion/actualizacion.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <span>

#include "actualizacion/actualizacion_descarga.hpp"
#include "actualizacion/firma_minisign.hpp"
#include "lib/json_seguro.hpp"
#include "lib/version_semantica.hpp"
#include "plataforma/lanzador.hpp"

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

// A private folder for the downloaded installer: nobody else can swap the file before it starts.
std::expected<std::filesystem::path, std::string> guardar_instalador(const std::string& bytes) {
  std::string plantilla = (std::filesystem::temp_directory_path() / "tindali-actualizacion-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) return std::unexpected(std::string("No se pudo preparar la carpeta del instalador"));
  const auto ruta = std::filesystem::path(plantilla) / "instalador";
  {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) return std::unexpected(std::string("No se pudo guardar el instalador"));
  }
  if (::chmod(ruta.c_str(), 0700) != 0) return std::unexpected(std::string("No se pudo guardar el instalador"));
  return ruta;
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

  auto ruta = guardar_instalador(*bytes);
  if (!ruta) return std::unexpected(ruta.error());
  if (auto l = lanzar_desacoplado(*ruta, {"--passive"}); !l) {
    std::error_code ec;
    std::filesystem::remove_all(ruta->parent_path(), ec);
    return std::unexpected(l.error());
  }
  terminar();
  return {};
}

}  // namespace tindali
