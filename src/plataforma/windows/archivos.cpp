#include "plataforma/archivos.hpp"

#include <windows.h>

#include <algorithm>

#include <fmt/format.h>

#include "plataforma/azar.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

struct Manija {
  HANDLE h;
  explicit Manija(HANDLE x) : h(x) {}
  ~Manija() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Manija(const Manija&) = delete;
  Manija& operator=(const Manija&) = delete;
};

std::string error_de(const std::filesystem::path& ruta, DWORD e) {
  return fmt::format("{}: {}", texto_ruta(ruta), texto_error_windows(e));
}

bool escribir_todo(HANDLE h, std::span<const std::uint8_t> bytes) {
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    DWORD n = 0;
    const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - hecho, 1u << 20));
    if (!WriteFile(h, bytes.data() + hecho, pedir, &n, nullptr)) return false;
    hecho += n;
  }
  return true;
}

}  // namespace

ContenidoArchivo leer_archivo(const std::filesystem::path& ruta) {
  // Others may read, write or delete it meanwhile, as on Linux: a key file is never locked by us.
  Manija f(CreateFileW(ruta.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (f.h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {LecturaArchivo::NoExiste, {}, {}};
    return {LecturaArchivo::Error, {}, texto_error_windows(e)};
  }
  ContenidoArchivo c{LecturaArchivo::Leido, {}, {}};
  std::uint8_t buf[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(f.h, buf, sizeof buf, &n, nullptr)) return {LecturaArchivo::Error, {}, texto_error_windows(GetLastError())};
    if (n == 0) break;
    c.bytes.insert(c.bytes.end(), buf, buf + n);
  }
  return c;
}

// The content goes to a temporary file of a fresh name that is flushed, then renamed into place
// without replacing: MoveFileExW fails when `ruta` exists, so the loser of a race never overwrites
// the winner. `modo` has no Windows meaning: the folder's inherited permissions (the user's
// profile) apply.
std::expected<bool, std::string> crear_exclusivo(const std::filesystem::path& ruta,
                                                 std::span<const std::uint8_t> bytes, unsigned) {
  AzarSistema azar;
  std::uint8_t sufijo[8];
  azar.llenar(sufijo);
  std::wstring nombre = ruta.native() + L".";
  for (auto b : sufijo) nombre += static_cast<wchar_t>(L'a' + (b % 26));
  const std::filesystem::path temporal(nombre);
  {
    Manija f(CreateFileW(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f.h == INVALID_HANDLE_VALUE) return std::unexpected(error_de(ruta, GetLastError()));
    if (!escribir_todo(f.h, bytes) || !FlushFileBuffers(f.h)) {
      const DWORD e = GetLastError();
      CloseHandle(f.h);
      f.h = INVALID_HANDLE_VALUE;
      DeleteFileW(temporal.c_str());
      return std::unexpected(error_de(ruta, e));
    }
  }
  if (!MoveFileExW(temporal.c_str(), ruta.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = GetLastError();
    DeleteFileW(temporal.c_str());
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return false;
    return std::unexpected(error_de(ruta, e));
  }
  return true;
}

// `modo` has no Windows meaning: a folder under the user's profile inherits permissions for that
// user (and the system and administrators) only.
std::expected<void, std::string> crear_carpeta(const std::filesystem::path& ruta, unsigned) {
  std::error_code ec;
  if (!std::filesystem::is_directory(ruta, ec)) {
    std::filesystem::create_directories(ruta, ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", texto_ruta(ruta), ec.message()));
  }
  return {};
}

}  // namespace tindali
