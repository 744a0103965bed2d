#pragma once
// The root side of an update on Linux: what the fixed helper that pkexec starts does. The till has
// already checked the package; nothing it says is trusted here: the package is copied into a folder
// of this run's own that only root can write, checked again against the built-in key, and those very
// bytes are installed. One run at a time.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tindali {

// Lines the helper writes for the till to read.
inline constexpr std::string_view kLineaInstalando = "INSTALANDO";
inline constexpr std::string_view kPrefijoError = "ERROR: ";

struct OpcionesAyudante {
  // From the till (untrusted).
  std::filesystem::path paquete, firma;
  pid_t pid_caja = 0;
  std::vector<std::pair<std::string, std::string>> entorno_grafico;  // DISPLAY, WAYLAND_DISPLAY, ...
  // From pkexec: the user who asked.
  uid_t uid = 0;
  // Fixed in the helper itself (tests point them elsewhere).
  std::filesystem::path carpeta_root = "/var/lib/tindali-pos/actualizacion";
  std::string clave_publica;
  std::string nombre_paquete = "tindali-pos";
  std::filesystem::path dpkg_deb = "/usr/bin/dpkg-deb";
  std::filesystem::path dpkg = "/usr/bin/dpkg";
  std::string version_instalada;  // this build's: a package that is not newer is refused
  std::filesystem::path apt_get = "/usr/bin/apt-get";
  std::filesystem::path programa = "/usr/bin/tindali-pos";
  int espera_caja_s = 60;
};

// Reads the helper's arguments (--paquete P --firma F --esperar PID [--entorno NOMBRE=VALOR]...) and
// PKEXEC_UID into `o`; false with a line for the till when anything is missing or malformed.
bool leer_argumentos_ayudante(const std::vector<std::string>& args, const char* pkexec_uid, OpcionesAyudante& o,
                              std::string& error);

// The caller's resource limits reach the helper through pkexec: a file-size limit would cut the copy
// or what apt writes halfway, a core dump would leave root's memory in a file. Sets those of a root
// session (no limit on file size, CPU, data or address space; 8 MiB of stack, 1024 files; no core
// dumps); false when a hard limit the caller lowered could not be raised again.
bool limites_propios();

// Copies and checks the package, tells the till it may end (kLineaInstalando on `salida`), waits for
// it to end, installs with apt-get and starts the till again as the user. Every refusal is one line
// kPrefijoError + text, and nothing is installed. The exit status.
int instalar_como_administrador(const OpcionesAyudante& o, int salida);

}  // namespace tindali
