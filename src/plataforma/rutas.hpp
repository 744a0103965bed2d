#pragma once
// Paths and UTF-8 text. A path made from a std::string takes its bytes in the system's narrow
// encoding, which on Windows is not UTF-8: every path that comes from text (a command line, a stored
// setting) is made here, from UTF-8, and every path that goes into text (a message, SQLite) leaves here.
#include <filesystem>
#include <string>
#include <string_view>

namespace tindali {

inline std::filesystem::path ruta_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string texto_ruta(const std::filesystem::path& ruta) {
  const std::u8string u = ruta.u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace tindali
