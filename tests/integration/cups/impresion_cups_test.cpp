// Printing through a real CUPS: a private cupsd started and stopped by this test, with a raw queue whose
// device is a test-only backend that copies each job's spool file into a folder.
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <thread>

#include "db/config.hpp"
#include "impresion/imprimir.hpp"
#include "impresion/reunir_tiquete.hpp"
#include "impresion/spooler.hpp"
#include "comandos/comandos.hpp"
#include "unit/impresion_prueba.hpp"

namespace tindali {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prueba::base_en_memoria;
using prueba::sql;

void escribir(const fs::path& p, const std::string& texto) {
  std::ofstream f(p, std::ios::binary);
  f << texto;
}

Bytes leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Runs a program to completion; its exit status.
int correr(const std::vector<std::string>& args) {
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

bool se_conecta(const std::string& socket_) {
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
  CupsPrivado() {
    char plantilla[] = "/tmp/tindali-cups-XXXXXX";
    dir_ = mkdtemp(plantilla);
    socket_ = (dir_ / "cups.sock").string();
    salida_ = dir_ / "salida";
    for (const char* d : {"root", "bin/backend", "bin/daemon", "spool", "cache", "state", "tmp", "log", "salida"})
      fs::create_directories(dir_ / d);
    fs::create_symlink("/usr/lib/cups/daemon/cups-exec", dir_ / "bin/daemon/cups-exec");
    // Root-owned and 0700, so cupsd runs it as root; with no arguments CUPS is asking for devices: none.
    const fs::path backend = dir_ / "bin/backend/capture";
    escribir(backend,
             "#!/bin/sh\n"
             "[ $# -eq 0 ] && exit 0\n"
             "dir=${DEVICE_URI#capture:}\n"
             "cp \"$6\" \"$dir/.$1.tmp\" && mv \"$dir/.$1.tmp\" \"$dir/$1.bin\"\n");
    fs::permissions(backend, fs::perms::owner_all);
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
                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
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

class ImpresionCups : public ::testing::Test {
protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the capture backend must be owned by root";
    cups_ = std::make_unique<CupsPrivado>();
    ASSERT_TRUE(cups_->listo());
    sql(*n_->base(), R"(
INSERT INTO monedero (id, nombre, tipo) VALUES (1, 'Caja', 'MENOR'), (2, 'Banco', 'BANCO');
INSERT INTO venta (uuid, consecutivo, fecha, total, cambio) VALUES ('v-1', 12, '2024-05-01T14:03:22-05:00', 43500, 6500);
INSERT INTO venta_item (uuid_venta, id_producto, nombre, cantidad, precio, total) VALUES
 ('v-1', 1, 'Café de Nariño 500 g', 2, 18000, 36000), ('v-1', 2, 'Pan', 5, 1500, 7500);
INSERT INTO venta_pago (uuid_venta, forma, valor, id_monedero) VALUES ('v-1', 'EFECTIVO', 50000, 1);
INSERT INTO config (clave, valor) VALUES ('impresion', '{"impresora":"Termica","ancho_mm":58}');
)");
  }

  std::shared_ptr<Nucleo> n_ = std::make_shared<Nucleo>(Ajustes{}, base_en_memoria(), Plataforma{});
  std::unique_ptr<CupsPrivado> cups_;
};

TEST_F(ImpresionCups, DosCopiasDeUnaVentaEnEfectivo) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  auto r = imprimir_venta(*n_, "v-1", 2, *spooler);
  ASSERT_TRUE(r) << r.error();

  Bytes primera, segunda;
  {
    auto base = n_->base();
    const DatosTiquete d = *reunir_tiquete(*base, "v-1", {});
    const Config c = leer_config_impresion(*base);
    primera = maquetar_tiquete(d, c, true);
    segunda = maquetar_tiquete(d, c, false);
  }
  const auto t = cups_->trabajos(2);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], primera) << prueba::ver(t[0], primera, 32);
  EXPECT_EQ(t[1], segunda) << prueba::ver(t[1], segunda, 32);
  const Bytes pulso{0x1B, 0x70, 0x00, 0x19, 0xFA};
  EXPECT_TRUE(std::equal(pulso.begin(), pulso.end(), t[0].end() - 5));
  EXPECT_EQ(std::search(t[1].begin(), t[1].end(), pulso.begin(), pulso.end()), t[1].end());

  // Each copy is its own raw job named for the program.
  http_t* http = httpConnect2(cups_->socket().c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, 5000, nullptr);
  ASSERT_TRUE(http);
  cups_job_t* trabajos = nullptr;
  const int cuantos = cupsGetJobs2(http, &trabajos, "Termica", 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(cuantos, 2);
  for (int i = 0; i < cuantos; ++i) {
    EXPECT_STREQ(trabajos[i].title, "Tindali POS");
    EXPECT_STREQ(trabajos[i].format, "application/vnd.cups-raw");
  }
  cupsFreeJobs(cuantos, trabajos);
  httpClose(http);
}

TEST_F(ImpresionCups, ListaSoloLasColasDeEsteCups) {
  auto spooler = spooler_cups(cups_->socket());
  auto vacia = spooler->impresoras();
  ASSERT_TRUE(vacia) << vacia.error();
  EXPECT_TRUE(vacia->empty());
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  ASSERT_TRUE(cups_->agregar_cola("Bodega"));
  auto dos = spooler->impresoras();
  ASSERT_TRUE(dos) << dos.error();
  std::vector<std::string> nombres = *dos;
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"Bodega", "Termica"}));

  // The command, through libcups' default server (CUPS_SERVER points here).
  const Comando* c = nullptr;
  for (const auto& k : tabla_comandos())
    if (k.nombre == "impresoras") c = &k;
  ASSERT_TRUE(c);
  Json nada;
  auto tarea = c->preparar(Argumentos("impresoras", nada));
  ASSERT_TRUE(tarea);
  auto r = (*tarea)(*n_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 2u);
}

TEST_F(ImpresionCups, ColaInexistenteOQueRechaza) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  const Bytes b{'x', '\n'};
  auto r = spooler->enviar("NoExiste", b);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se encontró la impresora \"NoExiste\"");

  ASSERT_TRUE(cups_->rechazar("Termica"));
  auto rechazo = imprimir_venta(*n_, "v-1", 1, *spooler);
  ASSERT_FALSE(rechazo);
  EXPECT_EQ(rechazo.error(), "La impresora no aceptó el trabajo");
  EXPECT_TRUE(cups_->trabajos(1, 300ms).empty());
}

TEST_F(ImpresionCups, CupsColgadoFallaEnPocosSegundos) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  cups_->pausar();  // accepts connections (the kernel does) but never answers
  const auto t0 = std::chrono::steady_clock::now();
  auto r = imprimir_venta(*n_, "v-1", 3, *spooler);
  const auto tardo = std::chrono::steady_clock::now() - t0;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La impresora no aceptó el trabajo");
  EXPECT_LT(tardo, 7s);
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_FALSE(spooler->impresoras());
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 7s);
  cups_->reanudar();
}

TEST_F(ImpresionCups, CupsDetenidoFallaAlInstante) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  cups_->detener();
  const auto t0 = std::chrono::steady_clock::now();
  auto r = imprimir_venta(*n_, "v-1", 1, *spooler);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se encontró la impresora \"Termica\"");
  auto l = spooler->impresoras();
  ASSERT_FALSE(l);
  EXPECT_TRUE(l.error().starts_with("No se pudo consultar las impresoras")) << l.error();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
}

}  // namespace
}  // namespace tindali
