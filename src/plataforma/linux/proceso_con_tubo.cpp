/*
 * Starts a program with posix_spawn and reads its output and errors back through one pipe.
 * lanzar() hands the child's pid and the pipe's read end to the object; linea() gathers what
 * arrives in pendiente_ and cuts it into lines until the pipe ends. soltar() closes the read end
 * and may be called again without harm. esperar() collects the exit status and forgets the pid, so
 * the destructor has nothing more to wait for.
 */
#include "plataforma/proceso_con_tubo.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace tindali {

std::expected<ProcesoConTubo, std::string> ProcesoConTubo::lanzar(const std::filesystem::path& programa,
                                                                 const std::vector<std::string>& argumentos) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return std::unexpected("No se pudo iniciar " + programa.string() + ": " + std::strerror(errno));
  std::vector<std::string> copia{programa.string()};
  copia.insert(copia.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  // argv points into the strings of copia, so copia must be complete before this loop and outlive
  // the spawn call.
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t acciones;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  // dup2 leaves the copies at 1 and 2 without close-on-exec, so they survive the exec while both
  // original pipe descriptors close in the child.
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 2);
  pid_t pid = 0;
  const int e = posix_spawn(&pid, copia[0].c_str(), &acciones, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&attr);
  ::close(tubo[1]);
  // Our write end is closed by now on either path; while we held it, read() could never report the
  // end of the output. posix_spawn returns its error number, hence strerror(e) and not errno.
  if (e != 0) {
    ::close(tubo[0]);
    return std::unexpected("No se pudo iniciar " + programa.string() + ": " + std::strerror(e));
  }
  return ProcesoConTubo(static_cast<std::intptr_t>(pid), tubo[0]);
}

ProcesoConTubo::ProcesoConTubo(ProcesoConTubo&& o) noexcept
    : proceso_(o.proceso_), fd_(o.fd_), pendiente_(std::move(o.pendiente_)) {
  o.proceso_ = 0;
  o.fd_ = -1;
}

ProcesoConTubo::~ProcesoConTubo() {
  soltar();
  // Reaped when it ends: a child we stopped reading is not left a zombie for the rest of our life.
  if (proceso_ > 0) ::waitpid(static_cast<pid_t>(proceso_), nullptr, WNOHANG);
}

std::optional<std::string> ProcesoConTubo::linea() {
  for (;;) {
    // Buffered lines go out before another read: with "ab\ncd" pending, this returns "ab" and
    // keeps "cd" for the next call.
    if (auto fin = pendiente_.find('\n'); fin != std::string::npos) {
      std::string l = pendiente_.substr(0, fin);
      pendiente_.erase(0, fin + 1);
      return l;
    }
    if (fd_ < 0) break;
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      soltar();
      break;
    }
    pendiente_.append(buf, static_cast<std::size_t>(n));
  }
  if (pendiente_.empty()) return std::nullopt;
  // Last text without a newline still counts as a line; the buffer is left empty, so the next call
  // returns nothing.
  return std::exchange(pendiente_, {});
}

void ProcesoConTubo::soltar() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int ProcesoConTubo::esperar() {
  if (proceso_ <= 0) return -1;
  int estado = 0;
  while (::waitpid(static_cast<pid_t>(proceso_), &estado, 0) < 0 && errno == EINTR) {
  }
  // The system may reuse a pid once it is reaped: zero keeps the destructor from waiting on it and
  // makes a second call return -1.
  proceso_ = 0;
  if (WIFEXITED(estado)) return WEXITSTATUS(estado);
  // A child ended by signal 9 gives 137.
  if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
  return -1;
}

}  // namespace tindali
