#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace tindali {

// UTF-8 inside, UTF-16 at the Windows API.
std::wstring ancho(std::string_view texto);
std::string utf8(std::wstring_view texto);
// The system's own text for an error code, in UTF-8, without the trailing line break.
std::string texto_de_error(DWORD codigo);

}  // namespace tindali
