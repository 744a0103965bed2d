#pragma once
// UTF-8 inside the program, UTF-16 only at the Windows API: the one place that converts between them
// (plataforma/windows/texto_ancho.cpp; the Linux build has no wide text).
#include <optional>
#include <string>
#include <string_view>

namespace tindali {

// Invalid input (bytes that are not UTF-8, a lone surrogate) becomes U+FFFD: for texts shown or sent.
std::wstring utf16_de(std::string_view utf8);
std::string utf8_de(std::wstring_view utf16);
// Nothing when the input is not valid: for names that must survive the round trip exactly.
std::optional<std::wstring> a_utf16(std::string_view utf8);
std::optional<std::string> a_utf8(std::wstring_view utf16);

// The system's own text for a Windows error code (FormatMessageW), in UTF-8, without the final
// line break; the code in hexadecimal when the system has no text for it.
std::string texto_error_windows(unsigned long codigo);

}  // namespace tindali
