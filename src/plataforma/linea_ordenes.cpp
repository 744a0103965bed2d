#include "plataforma/linea_ordenes.hpp"

namespace tindali {
namespace {

void citar(std::string& linea, std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    linea += arg;
    return;
  }
  linea += '"';
  std::size_t barras = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    // Backslashes count only before a quote: doubled there, and the quote itself escaped.
    if (c == '"') linea.append(2 * barras + 1, '\\');
    else linea.append(barras, '\\');
    barras = 0;
    linea += c;
  }
  // Before the closing quote they would escape it: doubled.
  linea.append(2 * barras, '\\');
  linea += '"';
}

}  // namespace

std::expected<std::string, std::string> linea_de_ordenes(std::string_view programa,
                                                         const std::vector<std::string>& argumentos) {
  if (programa.find('"') != std::string_view::npos || programa.find('\0') != std::string_view::npos)
    return std::unexpected("El nombre del programa no puede llevar comillas: " + std::string(programa));
  std::string linea = "\"" + std::string(programa) + "\"";
  for (const auto& a : argumentos) {
    if (a.find('\0') != std::string::npos) return std::unexpected(std::string("Un argumento no puede llevar el carácter nulo"));
    linea += ' ';
    citar(linea, a);
  }
  return linea;
}

}  // namespace tindali
