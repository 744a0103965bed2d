/*
 * Builds the cashier's text naming a printer that wasn't found.
 */
#include "impresion/spooler.hpp"

namespace tindali {

std::string texto_impresora_no_encontrada(std::string_view impresora) {
  return "No se encontró la impresora \"" + std::string(impresora) + "\"";
}

}  // namespace tindali
