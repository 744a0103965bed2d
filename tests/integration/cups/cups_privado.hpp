#pragma once
// A private cupsd for the printing tests: its own ServerRoot, ServerBin, spool and state folders,
// listening only on a unix socket inside its folder, started and stopped (by its PID) by the test.
// Its devices are test-only backends: `capture:DIR` (lists nothing) and a stand-in USB receipt printer,
// both copying each job's spool file into the output folder.
#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "impresion/tiquete.hpp"

namespace tindali::prueba {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline void escribir(const fs::path& p, const std::string& texto) {
  std::ofstream f(p, std::ios::binary);
  f << texto;
}

inline Bytes leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Runs a program to completion; its exit status.
inline int correr(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int nulo = open("/dev/null", O_WRONLY);
    dup2(nulo, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int estado = 0;
  waitpid(pid, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

inline bool se_conecta(const std::string& socket_) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A cupsd of our own: its own ServerRoot, ServerBin, spool and state folders, listening only on a unix
// socket inside its folder. Stopped (by its PID) when the object goes away.
class CupsPrivado {
public:
  // The address the stand-in USB printer reports.
  static constexpr std::string_view kUriUsb = "usb://Tindali/Termica%2080?serial=T1";

  // `admin_ajeno`: searching for devices and making or changing queues need a user nobody here is, as
  // for a cashier outside the lpadmin group under Debian's default policy.
  explicit CupsPrivado(bool admin_ajeno = false) {
    char plantilla[] = "/tmp/tindali-cups-XXXXXX";
    dir_ = mkdtemp(plantilla);
    socket_ = (dir_ / "cups.sock").string();
    salida_ = dir_ / "salida";
    for (const char* d : {"root", "bin/backend", "bin/daemon", "spool", "cache", "state", "tmp", "log", "salida"})
      fs::create_directories(dir_ / d);
    fs::create_symlink("/usr/lib/cups/daemon/cups-exec", dir_ / "bin/daemon/cups-exec");
    fs::create_symlink("/usr/lib/cups/daemon/cups-deviced", dir_ / "bin/daemon/cups-deviced");
    // Root-owned and 0700, so cupsd runs them as root; with no arguments CUPS is asking for devices.
    const fs::path backend = dir_ / "bin/backend/capture";
    escribir(backend,
             "#!/bin/sh\n"
             "[ $# -eq 0 ] && exit 0\n"
             "dir=${DEVICE_URI#capture:}\n"
             "cp \"$6\" \"$dir/.$1.tmp\" && mv \"$dir/.$1.tmp\" \"$dir/$1.bin\"\n");
    fs::permissions(backend, fs::perms::owner_all);
    const fs::path usb = dir_ / "bin/backend/usb";
    escribir(usb,
             "#!/bin/sh\n"
             "if [ $# -eq 0 ]; then\n"
             "  echo 'direct " + std::string(kUriUsb) + " \"Tindali Termica 80\" \"Termica USB de prueba\" "
             "\"MFG:Tindali;MDL:Termica 80;CMD:ESC/POS;\" \"\"'\n"
             "  exit 0\n"
             "fi\n"
             "cp \"$6\" \"" + salida_.string() + "/.$1.tmp\" && mv \"" + salida_.string() + "/.$1.tmp\" \"" +
             salida_.string() + "/$1.bin\"\n");
    fs::permissions(usb, fs::perms::owner_all);
    const std::string d = dir_.string();
    escribir(dir_ / "root/cups-files.conf",
             "ServerRoot " + d + "/root\nServerBin " + d + "/bin\nDataDir /usr/share/cups\nCacheDir " + d +
                 "/cache\nStateDir " + d + "/state\nRequestRoot " + d + "/spool\nTempDir " + d +
                 "/tmp\nErrorLog " + d + "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                 "/log/page_log\nPrintcap " + d + "/printcap\n");
    escribir(dir_ / "root/cupsd.conf",
             "Listen " + socket_ +
                 "\nBrowsing No\nDefaultShared No\nWebInterface No\nErrorPolicy abort-job\nLogLevel info\n"
                 "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
                 "<Policy default>\n" +
                 std::string(admin_ajeno ? "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Get-Devices>\n    AuthType Default\n"
                                           "    Require user tindali-nadie\n    Order deny,allow\n  </Limit>\n"
                                         : "") +
                 "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    pid_ = fork();
    if (pid_ == 0) {
      // Should this test process die without cleaning up, its cupsd goes with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int nulo = open("/dev/null", O_WRONLY);
      dup2(nulo, STDOUT_FILENO);
      dup2(nulo, STDERR_FILENO);
      const std::string c = d + "/root/cupsd.conf", s = d + "/root/cups-files.conf";
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !se_conecta(socket_); ++i) std::this_thread::sleep_for(50ms);
    // lpadmin and lpstat talk to this one; so does libcups' own default server, reset to re-read it.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(nullptr);
  }

  ~CupsPrivado() {
    detener();
    std::error_code e;
    fs::remove_all(dir_, e);
  }

  bool listo() const { return se_conecta(socket_); }
  bool agregar_cola(const std::string& nombre) {
    return correr({"/usr/sbin/lpadmin", "-p", nombre, "-E", "-v", "capture:" + salida_.string()}) == 0;
  }
  bool rechazar(const std::string& nombre) { return correr({"/usr/sbin/cupsreject", nombre}) == 0; }

  void pausar() { kill(pid_, SIGSTOP); }
  void reanudar() { kill(pid_, SIGCONT); }

  void detener() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    int estado = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &estado, WNOHANG) == pid_) {
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &estado, 0);
    pid_ = 0;
  }

  // The captured jobs, in job order, once `n` have arrived (or whatever came within the wait).
  std::vector<Bytes> trabajos(std::size_t n, std::chrono::milliseconds espera = 15s) const {
    std::vector<std::pair<int, fs::path>> archivos;
    const auto fin = std::chrono::steady_clock::now() + espera;
    for (;;) {
      archivos.clear();
      for (const auto& e : fs::directory_iterator(salida_))
        if (e.path().extension() == ".bin") archivos.emplace_back(std::stoi(e.path().stem().string()), e.path());
      if (archivos.size() >= n || std::chrono::steady_clock::now() > fin) break;
      std::this_thread::sleep_for(50ms);
    }
    std::sort(archivos.begin(), archivos.end());
    std::vector<Bytes> salida;
    for (const auto& [id, p] : archivos) salida.push_back(leer(p));
    return salida;
  }

  const std::string& socket() const { return socket_; }

private:
  fs::path dir_;
  std::string socket_;
  fs::path salida_;
  pid_t pid_ = 0;
};

}  // namespace tindali::prueba
