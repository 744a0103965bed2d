#include "plataforma/texto_ancho.hpp"

#include <windows.h>

#include <fmt/format.h>

namespace tindali {
namespace {

std::optional<std::wstring> a_16(std::string_view utf8, DWORD banderas) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, banderas, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, banderas, utf8.data(), static_cast<int>(utf8.size()), r.data(), n);
  return r;
}

std::optional<std::string> a_8(std::wstring_view utf16, DWORD banderas) {
  if (utf16.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, banderas, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, banderas, utf16.data(), static_cast<int>(utf16.size()), r.data(), n, nullptr, nullptr);
  return r;
}

}  // namespace

std::wstring utf16_de(std::string_view utf8) { return a_16(utf8, 0).value_or(std::wstring()); }
std::string utf8_de(std::wstring_view utf16) { return a_8(utf16, 0).value_or(std::string()); }
std::optional<std::wstring> a_utf16(std::string_view utf8) { return a_16(utf8, MB_ERR_INVALID_CHARS); }
std::optional<std::string> a_utf8(std::wstring_view utf16) { return a_8(utf16, WC_ERR_INVALID_CHARS); }

std::string texto_error_windows(unsigned long codigo) {
  wchar_t* texto = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                 nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::string r;
  if (n > 0 && texto) r = utf8_de(std::wstring_view(texto, n));
  if (texto) LocalFree(texto);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' ')) r.pop_back();
  if (r.empty()) r = fmt::format("error 0x{:08X}", codigo);
  return r;
}

}  // namespace tindali
