/*
 * Sorts a device URI by its scheme alone into "usb", network ("red") or "otra".
 */
#include <algorithm>
#include <array>

#include "impresion/dispositivos_cups.hpp"

namespace tindali {
namespace {

// Without a colon the scheme is empty, matches nothing and ends as "otra". Case counts: "USB:" is
// not "usb".
std::string_view esquema(std::string_view uri) {
  const auto dos_puntos = uri.find(':');
  return dos_puntos == std::string_view::npos ? std::string_view() : uri.substr(0, dos_puntos);
}

}  // namespace

std::string tipo_de_dispositivo(std::string_view uri) {
  static constexpr std::array<std::string_view, 9> kRed = {"socket", "ipp", "ipps", "lpd", "http",
                                                          "https", "dnssd", "smb", "beh"};
  const auto e = esquema(uri);
  if (e == "usb") return "usb";
  if (std::find(kRed.begin(), kRed.end(), e) != kRed.end()) return "red";
  return "otra";
}

}  // namespace tindali
