#include "plataforma/bloqueo_carpeta.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tindali {

BloqueoCarpeta& BloqueoCarpeta::operator=(BloqueoCarpeta&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

BloqueoCarpeta::~BloqueoCarpeta() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<BloqueoCarpeta, std::string> tomar_carpeta(const std::filesystem::path& carpeta) {
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return std::unexpected("No se pudo crear la carpeta de datos " + carpeta.string() + ": " + ec.message());
  // Close-on-exec: an installer or helper started from the till must not keep the folder taken.
  const int fd = ::open((carpeta / "caja.bloqueo").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("No se pudo abrir " + (carpeta / "caja.bloqueo").string() + ": " + std::strerror(errno));
  BloqueoCarpeta b(fd);
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    if (errno == EWOULDBLOCK) return std::unexpected(std::string(kCajaYaAbierta));
    return std::unexpected("No se pudo reservar la carpeta de datos: " + std::string(std::strerror(errno)));
  }
  return b;
}

}  // namespace tindali
