#include "actualizacion/ayudante_root.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>
#include <thread>

#include "actualizacion/firma_minisign.hpp"

namespace tindali {
namespace {

constexpr std::size_t kMaximoPaquete = std::size_t{1} << 30;  // what the till downloads at most
constexpr std::size_t kMaximoFirma = 64 * 1024;
constexpr const char* kRuta = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

void escribir_linea(int fd, std::string_view texto) {
  std::string l(texto);
  l += '\n';
  for (std::size_t hecho = 0; hecho < l.size();) {
    const ssize_t n = ::write(fd, l.data() + hecho, l.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the till is gone: nobody to tell
    hecho += static_cast<std::size_t>(n);
  }
}

bool texto_limpio(std::string_view v) {
  if (v.size() > 4096) return false;
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::optional<long long> numero(std::string_view t) {
  long long n = 0;
  auto [p, e] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (e != std::errc() || p != t.data() + t.size() || n <= 0) return std::nullopt;
  return n;
}

// The user's file, read with the user's own rights (root's would let a path name any file).
std::optional<std::string> leer_como(const std::filesystem::path& ruta, uid_t uid, std::size_t maximo) {
  const bool cambiar = ::geteuid() == 0 && uid != 0;
  const passwd* pw = cambiar ? ::getpwuid(uid) : nullptr;
  if (cambiar && !pw) return std::nullopt;
  // The user's group too: root's group may read what the user cannot.
  if (cambiar && (::setegid(pw->pw_gid) != 0 || ::seteuid(uid) != 0)) {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    return std::nullopt;
  }
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  // Never go on with the wrong identity.
  if (cambiar && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
  if (fd < 0) return std::nullopt;
  std::string datos;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || datos.size() + static_cast<std::size_t>(n) > maximo) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    datos.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return datos;
}

std::optional<std::string> leer_propio(const std::filesystem::path& ruta) { return leer_como(ruta, 0, kMaximoPaquete); }

bool escribir_archivo(const std::filesystem::path& ruta, std::string_view datos) {
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t hecho = 0; ok && hecho < datos.size();) {
    const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) hecho += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// A folder only we can write: made if missing, never a link, owned by us, closed to everyone else.
bool carpeta_privada(const std::filesystem::path& ruta) {
  std::error_code ec;
  std::filesystem::create_directories(ruta.parent_path(), ec);
  if (::mkdir(ruta.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 077) == 0 || ::chmod(ruta.c_str(), 0700) == 0;
}

// Runs a program to its end, no shell, a fixed environment; its output to `salida` (or captured).
int correr(const std::vector<std::string>& args, const std::vector<std::string>& entorno, int salida,
           std::string* capturado = nullptr) {
  int tubo[2] = {-1, -1};
  if (capturado && ::pipe2(tubo, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> copia = args;
  std::vector<char*> argv, envp;
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = entorno;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  if (capturado) {
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  } else if (salida >= 0) {
    posix_spawn_file_actions_adddup2(&acciones, salida, 1);
    posix_spawn_file_actions_adddup2(&acciones, salida, 2);
  } else {
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int e = posix_spawn(&pid, copia[0].c_str(), &acciones, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  if (capturado) ::close(tubo[1]);
  if (e != 0) {
    if (capturado) ::close(tubo[0]);
    return -1;
  }
  if (capturado) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(tubo[0], buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || capturado->size() > 65536) break;
      capturado->append(buf, static_cast<std::size_t>(n));
    }
    ::close(tubo[0]);
  }
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

bool sigue_vivo(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The till again, as the user who asked for the update and in their own session: never as root.
void relanzar(const OpcionesAyudante& o, int registro) {
  if (o.uid == 0) return;
  const passwd* pw = ::getpwuid(o.uid);
  if (!pw) return;
  const std::string nombre = pw->pw_name, casa = pw->pw_dir;
  const gid_t gid = pw->pw_gid;
  std::vector<std::string> env = {kRuta, "HOME=" + casa, "USER=" + nombre, "LOGNAME=" + nombre};
  const std::string tiempo = "/run/user/" + std::to_string(o.uid);
  if (::access(tiempo.c_str(), F_OK) == 0) {
    env.push_back("XDG_RUNTIME_DIR=" + tiempo);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + tiempo + "/bus");
  }
  for (const auto& [k, v] : o.entorno_grafico) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string programa = o.programa.string();
  char* argv[] = {programa.data(), nullptr};

  const pid_t pid = ::fork();
  if (pid != 0) return;  // we do not wait: the till lives on after us
  ::setsid();
  if (::initgroups(nombre.c_str(), gid) != 0 || ::setgid(gid) != 0 || ::setuid(o.uid) != 0) ::_exit(126);
  if (::setuid(0) == 0) ::_exit(126);  // the root identity must be gone for good
  if (::chdir(casa.c_str()) != 0 && ::chdir("/") != 0) ::_exit(126);
  const int nulo = ::open("/dev/null", O_RDWR);
  ::dup2(nulo, 0);
  ::dup2(registro >= 0 ? registro : nulo, 1);
  ::dup2(registro >= 0 ? registro : nulo, 2);
  ::execve(programa.c_str(), argv, envp.data());
  ::_exit(127);
}

}  // namespace

bool leer_argumentos_ayudante(const std::vector<std::string>& args, const char* pkexec_uid, OpcionesAyudante& o,
                              std::string& error) {
  static constexpr std::string_view kGraficas[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG"};
  error = "El ayudante de actualización recibió argumentos inválidos";
  bool paquete = false, firma = false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return false;
    const std::string& k = args[i];
    const std::string& v = args[i + 1];
    if (!texto_limpio(v) || v.empty()) return false;
    if (k == "--paquete") o.paquete = v, paquete = true;
    else if (k == "--firma") o.firma = v, firma = true;
    else if (k == "--esperar") {
      auto n = numero(v);
      if (!n) return false;
      o.pid_caja = static_cast<pid_t>(*n);
    } else if (k == "--entorno") {
      const auto igual = v.find('=');
      if (igual == std::string::npos) return false;
      const std::string nombre = v.substr(0, igual);
      if (std::find(std::begin(kGraficas), std::end(kGraficas), nombre) == std::end(kGraficas)) return false;
      o.entorno_grafico.emplace_back(nombre, v.substr(igual + 1));
    } else {
      return false;
    }
  }
  if (!paquete || !firma || o.pid_caja <= 0) return false;
  auto uid = pkexec_uid ? numero(pkexec_uid) : std::nullopt;
  if (!uid) {
    error = "El ayudante de actualización solo corre a través de pkexec";
    return false;
  }
  o.uid = static_cast<uid_t>(*uid);
  return true;
}

int instalar_como_administrador(const OpcionesAyudante& o, int salida) {
  auto fallar = [&](const std::string& texto) {
    escribir_linea(salida, std::string(kPrefijoError) + texto);
    return 1;
  };
  if (!carpeta_privada(o.carpeta_root)) return fallar("No se pudo preparar la carpeta de actualizaciones");

  const auto paquete = leer_como(o.paquete, o.uid, kMaximoPaquete);
  if (!paquete) return fallar("No se pudo leer el paquete descargado");
  const auto firma = leer_como(o.firma, o.uid, kMaximoFirma);
  if (!firma) return fallar("No se pudo leer la firma del paquete");

  // From here on only root's copy counts: the user's file may change under us, this one cannot.
  const auto copia = o.carpeta_root / (o.nombre_paquete + ".deb");
  std::error_code ec;
  auto quitar = [&] { std::filesystem::remove(copia, ec); };
  if (!escribir_archivo(copia, *paquete)) {
    quitar();
    return fallar("No se pudo copiar el paquete a la carpeta de actualizaciones");
  }
  const auto propio = leer_propio(copia);
  if (!propio) {
    quitar();
    return fallar("No se pudo leer la copia del paquete");
  }
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(propio->data()), propio->size());
  if (auto v = verificar_minisign(bytes, *firma, o.clave_publica); !v) {
    quitar();
    return fallar(v.error());
  }
  std::string campo;
  const int r = correr({o.dpkg_deb.string(), "--field", copia.string(), "Package"}, {kRuta}, -1, &campo);
  while (!campo.empty() && (campo.back() == '\n' || campo.back() == '\r')) campo.pop_back();
  if (r != 0 || campo != o.nombre_paquete) {
    quitar();
    return fallar("El paquete no es de " + o.nombre_paquete);
  }

  escribir_linea(salida, kLineaInstalando);
  // What apt and the new till print goes to a log only root reads (the till's pipe is closing).
  const auto ruta_registro = o.carpeta_root / "registro.txt";
  const int registro = ::open(ruta_registro.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);

  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(o.espera_caja_s);
  while (sigue_vivo(o.pid_caja) && std::chrono::steady_clock::now() < fin)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const int apt = correr({o.apt_get.string(), "install", "-y", "-q", "--no-install-recommends", copia.string()},
                         {kRuta, "DEBIAN_FRONTEND=noninteractive", "LANG=C.UTF-8"}, registro);
  quitar();
  relanzar(o, registro);
  if (registro >= 0) ::close(registro);
  return apt == 0 ? 0 : 1;
}

}  // namespace tindali
