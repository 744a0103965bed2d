/*
 * Creates a new, randomly named folder under the system's temporary folder that only the current
 * user is granted access to. crear_carpeta_privada() turns the user's SID into a security
 * descriptor and passes it to CreateDirectoryW, so the permissions are in force from the moment
 * the folder exists. Names already taken are retried a limited number of times. Two small process
 * and file queries complete the set.
 */
#include "plataforma/carpeta_temporal.hpp"

#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <array>
#include <memory>

#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

std::string texto_sistema(DWORD codigo) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // The system ends its messages with a line break, which is cut so the text can sit inside a
  // longer one.
  std::wstring_view v(buf ? buf : L"", n);
  while (!v.empty() && (v.back() == L'\r' || v.back() == L'\n')) v.remove_suffix(1);
  std::string t = a_utf8(v).value_or("error " + std::to_string(codigo));
  if (buf) LocalFree(buf);
  return t;
}

// "D:P(A;OICI;FA;;;<this user's SID>)": full access for this user alone, nothing inherited from the
// temporary folder.
std::expected<std::wstring, std::string> descriptor_solo_usuario() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::unexpected(texto_sistema(GetLastError()));
  DWORD largo = 0;
  // Called without a buffer only to learn the size: the SID's length varies, so largo is filled
  // here and used for the real call.
  GetTokenInformation(token, TokenUser, nullptr, 0, &largo);
  std::unique_ptr<std::byte[]> datos(new std::byte[largo]);
  const bool ok = GetTokenInformation(token, TokenUser, datos.get(), largo, &largo);
  // Read before CloseHandle, which could overwrite the thread's last error.
  const DWORD error = GetLastError();
  CloseHandle(token);
  if (!ok) return std::unexpected(texto_sistema(error));
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(datos.get())->User.Sid, &sid))
    return std::unexpected(texto_sistema(GetLastError()));
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
  LocalFree(sid);
  return sddl;
}

}  // namespace

std::expected<std::filesystem::path, std::string> crear_carpeta_privada(std::string_view prefijo) {
  std::error_code ec;
  const auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return std::unexpected(ec.message());
  const auto sddl = descriptor_solo_usuario();
  if (!sddl) return std::unexpected(sddl.error());
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl->c_str(), SDDL_REVISION_1, &sd, nullptr))
    return std::unexpected(texto_sistema(GetLastError()));
  // sa only points to sd, so sd is freed after the loop; leave the loop with break, not return, or
  // it leaks.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
  const auto base = a_utf16(prefijo);
  std::expected<std::filesystem::path, std::string> r = std::unexpected(std::string("prefijo no válido"));
  // With an invalid prefix the loop never runs and r keeps its initial error. Otherwise r holds
  // the latest failure, which is what the caller gets after 16 taken names.
  for (int intento = 0; base && intento < 16; ++intento) {
    std::array<unsigned char, 6> azar{};
    if (BCryptGenRandom(nullptr, azar.data(), azar.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      r = std::unexpected(std::string("BCryptGenRandom"));
      break;
    }
    std::wstring nombre = *base;
    // 256 is a multiple of 32, so every character is equally likely: byte 35 gives 35 % 32 = 3,
    // the character '3'. Six of them make 2^30 possible names.
    for (unsigned char b : azar) nombre += L"0123456789abcdefghijklmnopqrstuv"[b % 32];
    const std::filesystem::path ruta = tmp / nombre;
    // Fails when the name exists: the folder is always a new one of ours.
    if (CreateDirectoryW(ruta.c_str(), &sa)) {
      r = ruta;
      break;
    }
    const DWORD error = GetLastError();
    r = std::unexpected(texto_sistema(error));
    // Only a taken name is worth another try; a refused or missing path would fail the same way
    // again.
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  LocalFree(sd);
  return r;
}

std::uint64_t id_proceso() { return GetCurrentProcessId(); }

// Looks at attributes only: any existing path that is not a directory passes, whatever its
// extension or content.
bool es_ejecutable(const std::filesystem::path& ruta) {
  const DWORD a = GetFileAttributesW(ruta.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace tindali
