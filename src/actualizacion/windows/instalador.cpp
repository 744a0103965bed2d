// Windows: the signed .msi. Starting it (msiexec in passive mode, the relauncher) is the Windows
// installer's own work, still to come: until then an update is downloaded and verified, then refused
// with a plain text, and the till keeps running.
#include "actualizacion/instalador.hpp"

namespace tindali {
namespace {

// An MSI is a compound file (OLE2) with this signature.
constexpr std::string_view kFirmaCompuesto{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

}  // namespace

std::string_view nombre_instalador() { return "tindali-pos.msi"; }

std::expected<void, std::string> comprobar_instalador(const Ajustes&, std::string_view bytes) {
  if (!bytes.starts_with(kFirmaCompuesto)) return std::unexpected(std::string("La actualización no es un instalador de Windows"));
  return {};
}

std::expected<void, std::string> lanzar_instalador(const Ajustes&, const std::filesystem::path&,
                                                   const std::function<void()>&) {
  return std::unexpected(std::string(
      "Esta compilación para Windows aún no instala actualizaciones: descarga el instalador nuevo de Tindali POS. "
      "Tindali POS sigue abierto."));
}

}  // namespace tindali
