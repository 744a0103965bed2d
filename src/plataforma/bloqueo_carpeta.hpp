#pragma once
// One till per data folder: an exclusive lock on the folder itself, held for the process's whole
// life. The kernel drops it when the process ends, however it ends (a crash, a power cut), so no stale
// marker can ever keep the till closed.
#include <expected>
#include <filesystem>
#include <string>

namespace tindali {

// What a second start on the same folder is told (the window shows it; the tools print it).
inline constexpr const char* kCajaYaAbierta =
    "Tindali POS ya está abierto en este equipo: usa la ventana que ya está abierta";

class BloqueoCarpeta {
public:
  BloqueoCarpeta() = default;
  explicit BloqueoCarpeta(int fd) : fd_(fd) {}
  BloqueoCarpeta(BloqueoCarpeta&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  BloqueoCarpeta& operator=(BloqueoCarpeta&& o) noexcept;
  BloqueoCarpeta(const BloqueoCarpeta&) = delete;
  BloqueoCarpeta& operator=(const BloqueoCarpeta&) = delete;
  ~BloqueoCarpeta();

private:
  int fd_ = -1;
};

// Takes the folder (created when missing) for as long as the result lives. Fails with kCajaYaAbierta
// when another process holds it; with a plain text when the folder is a link, not a folder, or
// belongs to another user; or with the system's text.
std::expected<BloqueoCarpeta, std::string> tomar_carpeta(const std::filesystem::path& carpeta);

}  // namespace tindali
