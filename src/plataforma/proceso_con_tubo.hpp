#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tindali {

// A program started in a session of its own (it outlives us if it must), its standard output and
// error into one pipe that we read line by line, its standard input from the null device.
class ProcesoConTubo {
public:
  static std::expected<ProcesoConTubo, std::string> lanzar(const std::filesystem::path& programa,
                                                          const std::vector<std::string>& argumentos);
  ProcesoConTubo(ProcesoConTubo&& o) noexcept;
  ProcesoConTubo& operator=(ProcesoConTubo&&) = delete;
  ~ProcesoConTubo();

  // The next line it wrote (without its end), or nothing once it closed its output.
  std::optional<std::string> linea();
  // Stops reading: the program keeps running, and a write of its to the pipe fails instead of blocking.
  void soltar();
  // Waits for it to end: its exit status (on Linux, 128 + the signal that ended it).
  int esperar();

private:
  // `proceso`: the process id on Linux, the process handle on Windows; `fd`: the pipe's read end as a
  // C runtime descriptor.
  ProcesoConTubo(std::intptr_t proceso, int fd) : proceso_(proceso), fd_(fd) {}
  std::intptr_t proceso_;
  int fd_;
  std::string pendiente_;
};

}  // namespace tindali
