// instalar-actualizacion: the fixed root helper that pkexec starts when the till installs an update
// (polkit action com.kovatec.tindali.pos.actualizar). Everything but the package and signature paths,
// the till's PID and its screen comes from this build: the key, the package name, apt-get, the till.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actualizacion/ayudante_root.hpp"
#include "nucleo/ajustes.hpp"

int main(int argc, char** argv) {
  using namespace tindali;
  // Before anything else: what the caller set must not shape what root does. An ignored SIGCHLD, for
  // one, would reap apt before we could read how it ended.
  (void)limites_propios();  // a limit that stays is refused once the helper starts its work
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) ::signal(s, SIG_DFL);
  sigset_t ninguna;
  sigemptyset(&ninguna);
  ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
  ::signal(SIGPIPE, SIG_IGN);  // the till stops reading once told; our writes must not kill us
  ::umask(077);
  auto decir = [](const std::string& t) {
    std::printf("%s%s\n", kPrefijoError.data(), t.c_str());
    std::fflush(stdout);
  };
  if (::geteuid() != 0) {
    decir("El ayudante de actualización necesita correr como administrador");
    return 1;
  }
  const Ajustes a = ajustes_de_fabrica();
  OpcionesAyudante o;
  o.clave_publica = a.clave_publica_actualizacion;
  o.nombre_paquete = a.paquete_debian;
  o.version_instalada = a.version;  // the helper ships in the package it updates
  std::string error;
  if (!leer_argumentos_ayudante(std::vector<std::string>(argv + 1, argv + argc), std::getenv("PKEXEC_UID"), o, error)) {
    decir(error);
    return 1;
  }
  return instalar_como_administrador(o, STDOUT_FILENO);
}
