#pragma once
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tindali {

// A program started in a session of its own (it outlives us if it must), its standard output and
// error into one pipe that we read line by line, its standard input from /dev/null.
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
  // Waits for it to end: its exit status, or 128 + the signal that ended it.
  int esperar();

private:
  ProcesoConTubo(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  pid_t pid_;
  int fd_;
  std::string pendiente_;
};

}  // namespace tindali
