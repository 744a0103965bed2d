// One till per data folder on Windows: LockFileEx on a handle held for the process's life. Windows
// releases the lock when the process ends, however it ends, like flock on Linux.
#include "plataforma/bloqueo_carpeta.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "plataforma/rutas.hpp"
#include "plataforma/texto_ancho.hpp"

namespace tindali {

// The handle is kept as a C runtime descriptor (the header's int), which owns it: _close closes it.
BloqueoCarpeta& BloqueoCarpeta::operator=(BloqueoCarpeta&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

BloqueoCarpeta::~BloqueoCarpeta() {
  if (fd_ >= 0) ::_close(fd_);
}

std::expected<BloqueoCarpeta, std::string> tomar_carpeta(const std::filesystem::path& carpeta) {
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return std::unexpected("No se pudo crear la carpeta de datos " + texto_ruta(carpeta) + ": " + ec.message());
  const auto archivo = carpeta / "caja.bloqueo";
  // Not inherited: an installer or helper started from the till must not keep the folder taken.
  HANDLE h = CreateFileW(archivo.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::unexpected("No se pudo abrir " + texto_ruta(archivo) + ": " + texto_error_windows(GetLastError()));
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR);
  if (fd < 0) {
    CloseHandle(h);
    return std::unexpected("No se pudo abrir " + texto_ruta(archivo));
  }
  BloqueoCarpeta b(fd);
  OVERLAPPED o{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
    const DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_SHARING_VIOLATION) return std::unexpected(std::string(kCajaYaAbierta));
    return std::unexpected("No se pudo reservar la carpeta de datos: " + texto_error_windows(e));
  }
  return b;
}

}  // namespace tindali
