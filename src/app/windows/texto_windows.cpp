#include "app/windows/texto_windows.hpp"

namespace tindali {

std::wstring ancho(std::string_view texto) {
  if (texto.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring salida(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), salida.data(), n);
  return salida;
}

std::string utf8(std::wstring_view texto) {
  if (texto.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0, nullptr, nullptr);
  std::string salida(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), salida.data(), n, nullptr, nullptr);
  return salida;
}

std::string texto_de_error(DWORD codigo) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring texto = n ? std::wstring(buf, n) : L"error " + std::to_wstring(codigo);
  LocalFree(buf);
  while (!texto.empty() && (texto.back() == L'\n' || texto.back() == L'\r' || texto.back() == L' ')) texto.pop_back();
  return utf8(texto);
}

}  // namespace tindali
