#pragma once
// What the Windows spooler's two sides (printing, printer set-up) share. Windows only: its files are in
// windows/.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base.hpp"
#include "impresion/spooler.hpp"

namespace tindali {

// The spooler's limit for a printer's name, in UTF-16 characters.
inline constexpr std::size_t kLargoMaximoImpresora = 220;

struct ImpresoraWindows {
  std::string nombre;    // UTF-8
  std::wstring ancho;    // as Windows holds it
};

// The UTF-16 name for the spooler; nothing when the text is not valid UTF-8, holds a NUL, is empty or
// is longer than the spooler's limit.
std::optional<std::wstring> nombre_impresora_windows(std::string_view nombre);

// EnumPrintersW, local and connected printers, in Windows' order; names that are not valid UTF-16 are
// left out. Called directly: the caller bounds the wait.
Resultado<std::vector<ImpresoraWindows>> impresoras_windows();

// The system's words for an error code, as UTF-8.
std::string texto_del_sistema(unsigned long codigo);

std::unique_ptr<Spooler> spooler_winspool(LimitesCups limites);

}  // namespace tindali
