#include "actualizacion/actualizacion.hpp"

#include <fstream>
#include <span>

#include "actualizacion/actualizacion_descarga.hpp"
#include "actualizacion/firma_minisign.hpp"
#include "actualizacion/instalador.hpp"
#include "lib/json_seguro.hpp"
#include "lib/version_semantica.hpp"
#include "plataforma/carpeta_temporal.hpp"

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

// A private folder for the installer and its signature: whoever installs reads them with our rights.
std::expected<std::filesystem::path, std::string> guardar_instalador(const std::string& bytes, const std::string& firma) {
  auto dir = crear_carpeta_privada("tindali-actualizacion-");
  if (!dir) return std::unexpected(std::string("No se pudo preparar la carpeta de la actualización"));
  const std::string nombre(nombre_instalador());
  for (const auto& [archivo, datos] : {std::pair{nombre, &bytes}, std::pair{nombre + ".minisig", &firma}}) {
    std::ofstream f(*dir / archivo, std::ios::binary | std::ios::trunc);
    f.write(datos->data(), static_cast<std::streamsize>(datos->size()));
    if (!f) {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
      return std::unexpected(std::string("No se pudo guardar la actualización"));
    }
  }
  return *dir / nombre;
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
    if (auto e = plataformas->find(kSistema); e != plataformas->end() && e->is_object()) entrada = &*e;
  }
  if (entrada) o.url = texto_o_vacio(*entrada, "url"), o.firma = texto_o_vacio(*entrada, "firma");
  if (o.url.empty() || o.firma.empty())
    return std::unexpected("El manifiesto de actualización no trae instalador para " + std::string(kSistema));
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

  if (auto c = comprobar_instalador(ajustes, *bytes); !c) return std::unexpected(c.error());

  auto instalador = guardar_instalador(*bytes, o.firma);
  if (!instalador) return std::unexpected(instalador.error());
  auto r = lanzar_instalador(ajustes, *instalador, terminar);
  // Reached only when we keep running: the installer already has its own copy, or nothing was installed.
  std::error_code ec;
  std::filesystem::remove_all(instalador->parent_path(), ec);
  return r;
}

}  // namespace tindali
