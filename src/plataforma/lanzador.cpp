#include "plataforma/lanzador.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace tindali {

std::expected<void, std::string> lanzar_desacoplado(const std::filesystem::path& programa,
                                                    const std::vector<std::string>& argumentos) {
  std::vector<std::string> copia{programa.string()};
  copia.insert(copia.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t acciones;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_init(&acciones);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&acciones, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid;
  // glibc reports a failed exec here (not only a failed fork).
  const int e = posix_spawn(&pid, copia[0].c_str(), &acciones, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&attr);
  if (e != 0) return std::unexpected("No se pudo iniciar el instalador: " + std::string(std::strerror(e)));
  return {};
}

}  // namespace tindali
