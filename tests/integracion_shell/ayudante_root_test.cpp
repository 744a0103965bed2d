// The root side of an update: the helper's own checks, with apt-get and the till replaced by
// stand-ins that write down how and when they ran. Root only (it changes identities).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "actualizacion/ayudante_root.hpp"
#include "comun/carpeta_temporal.hpp"

namespace tindali {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNadie = 65534;

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void correr(const std::string& orden) { ASSERT_EQ(std::system(orden.c_str()), 0) << orden; }

void guion(const fs::path& p, const std::string& texto) {
  std::ofstream(p) << "#!/bin/sh\n" << texto;
  fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec);
}

bool esperar_archivo(const fs::path& p) {
  for (int i = 0; i < 200 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(p);
}

class AyudanteRoot : public ::testing::Test {
protected:
  pruebas::CarpetaTemporal dir;
  fs::path usuario = dir / "usuario";  // the till's folder: readable by the user only through its rights
  fs::path notas = dir / "notas";      // where the stand-ins write, open to the unprivileged till
  OpcionesAyudante o;
  std::string publica;
  fs::path secreta = dir / "clave.key";

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the helper changes identities: root only";
    fs::permissions(dir.ruta(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::create_directories(usuario);
    fs::create_directories(notas);
    fs::permissions(notas, fs::perms::all);
    ASSERT_EQ(chown(usuario.c_str(), kNadie, kNadie), 0);
    correr("minisign -G -W -p " + (dir / "clave.pub").string() + " -s " + secreta.string() + " >/dev/null");
    publica = base64(leer(dir / "clave.pub"));

    // apt-get: notes its arguments, whether the till was still running, and the package it was given.
    guion(dir / "apt-get", "echo \"$@\" > " + (notas / "apt-args").string() + "\n"
                           "kill -0 $(cat " + (notas / "pid").string() + ") 2>/dev/null && echo viva > " +
                           (notas / "apt-caja").string() + " || echo terminada > " + (notas / "apt-caja").string() + "\n"
                           "cp \"$5\" " + (notas / "apt-paquete").string() + "\n");
    // The till: notes who it runs as and on which screen.
    guion(dir / "tindali-pos", "echo \"$(id -u) $DISPLAY\" > " + (notas / "caja").string() + "\n");

    o.carpeta_root = dir / "root" / "actualizacion";
    o.clave_publica = publica;
    o.nombre_paquete = "tindali-pos";
    o.apt_get = dir / "apt-get";
    o.programa = dir / "tindali-pos";
    o.uid = kNadie;
    o.entorno_grafico = {{"DISPLAY", ":7"}};
    o.paquete = usuario / "paquete.deb";
    o.firma = usuario / "paquete.deb.minisig";
  }

  static std::string base64(const std::string& t) {
    std::string b(sodium_base64_ENCODED_LEN(t.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b.data(), b.size(), reinterpret_cast<const unsigned char*>(t.data()), t.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    b.resize(b.find('\0'));
    return b;
  }

  // A real package built by dpkg-deb, placed where the till left it, owned by the user.
  void paquete(const std::string& nombre, const fs::path& clave) {
    const fs::path raiz = dir / ("raiz-" + nombre);
    fs::create_directories(raiz / "DEBIAN");
    std::ofstream(raiz / "DEBIAN/control") << "Package: " << nombre
                                           << "\nVersion: 0.3.6\nArchitecture: all\nMaintainer: Prueba <p@example.com>\n"
                                              "Description: prueba\n";
    correr("dpkg-deb --root-owner-group --build " + raiz.string() + " " + o.paquete.string() + " >/dev/null");
    correr("minisign -S -s " + clave.string() + " -m " + o.paquete.string() + " -x " + o.firma.string() +
           " -t prueba >/dev/null");
    for (const auto& p : {o.paquete, o.firma}) ASSERT_EQ(chown(p.c_str(), kNadie, kNadie), 0);
  }

  // Runs the helper beside a stand-in till; `al_instalar` runs when the helper says it is installing.
  // The helper's lines.
  std::vector<std::string> correr_ayudante(const std::function<void(pid_t)>& al_instalar = {}) {
    const pid_t caja = fork();
    if (caja == 0) {
      pause();
      _exit(0);
    }
    std::ofstream(notas / "pid") << caja;
    o.pid_caja = caja;
    int tubo[2];
    EXPECT_EQ(pipe(tubo), 0);
    int estado = -1;
    std::thread t([&] {
      estado = instalar_como_administrador(o, tubo[1]);
      close(tubo[1]);
    });
    std::vector<std::string> lineas;
    std::string resto;
    char buf[256];
    ssize_t n;
    while ((n = read(tubo[0], buf, sizeof buf)) > 0) {
      resto.append(buf, static_cast<std::size_t>(n));
      for (auto fin = resto.find('\n'); fin != std::string::npos; fin = resto.find('\n')) {
        lineas.push_back(resto.substr(0, fin));
        resto.erase(0, fin + 1);
        if (lineas.back() == kLineaInstalando) {
          if (al_instalar) al_instalar(caja);
          kill(caja, SIGTERM);  // the till ends once told
          waitpid(caja, nullptr, 0);
        }
      }
    }
    t.join();
    close(tubo[0]);
    kill(caja, SIGTERM);
    waitpid(caja, nullptr, 0);
    lineas.push_back("estado " + std::to_string(estado));
    return lineas;
  }
};

TEST_F(AyudanteRoot, VerificaDeNuevoInstalaTrasLaCajaYLaRelanzaComoElUsuario) {
  paquete("tindali-pos", secreta);
  const std::string original = leer(o.paquete);
  const auto lineas = correr_ayudante([&](pid_t) {
    // The user's file changes once the helper has its copy: what is installed is what was checked.
    std::ofstream(o.paquete, std::ios::trunc) << "cambiado";
  });
  EXPECT_EQ(lineas, (std::vector<std::string>{"INSTALANDO", "estado 0"}));
  const auto copia = o.carpeta_root / "tindali-pos.deb";
  EXPECT_EQ(leer(notas / "apt-args"), "install -y -q --no-install-recommends " + copia.string() + "\n");
  EXPECT_EQ(leer(notas / "apt-caja"), "terminada\n");
  EXPECT_EQ(leer(notas / "apt-paquete"), original);
  EXPECT_FALSE(fs::exists(copia));
  EXPECT_EQ(fs::status(o.carpeta_root).permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(esperar_archivo(notas / "caja"));
  EXPECT_EQ(leer(notas / "caja"), "65534 :7\n");
}

TEST_F(AyudanteRoot, NadaSinVerificarSeInstala) {
  const fs::path otra = dir / "otra.key";
  correr("minisign -G -W -p " + (dir / "otra.pub").string() + " -s " + otra.string() + " >/dev/null");
  struct Caso {
    std::string nombre;
    fs::path clave;
    std::function<void()> despues;
    std::string linea;
  };
  const std::vector<Caso> casos = {
      {"tindali-pos", otra, [] {}, "ERROR: El instalador está firmado con otra clave"},
      {"tindali-pos", secreta, [&] { std::ofstream(o.paquete, std::ios::app) << "x"; },
       "ERROR: La firma del instalador no es válida"},
      {"otro-programa", secreta, [] {}, "ERROR: El paquete no es de tindali-pos"},
      // A file the user cannot read is not read for them, nor one only root's group may read.
      {"tindali-pos", secreta, [&] { ASSERT_EQ(chown(o.paquete.c_str(), 0, 0), 0); fs::permissions(o.paquete, fs::perms::owner_read | fs::perms::owner_write); },
       "ERROR: No se pudo leer el paquete descargado"},
      {"tindali-pos", secreta, [&] { ASSERT_EQ(chown(o.paquete.c_str(), 0, 0), 0); fs::permissions(o.paquete, fs::perms::owner_read | fs::perms::group_read); },
       "ERROR: No se pudo leer el paquete descargado"},
  };
  for (const auto& c : casos) {
    paquete(c.nombre, c.clave);
    c.despues();
    EXPECT_EQ(correr_ayudante(), (std::vector<std::string>{c.linea, "estado 1"})) << c.linea;
    EXPECT_FALSE(fs::exists(notas / "apt-args")) << c.linea;
    EXPECT_FALSE(fs::exists(o.carpeta_root / "tindali-pos.deb")) << c.linea;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(notas / "caja")) << "a till that was never told to end is not started again";
}

TEST(ArgumentosAyudante, SoloLoQueElAyudanteEspera) {
  OpcionesAyudante o;
  std::string error;
  const std::vector<std::string> bien = {"--paquete", "/tmp/a/paquete.deb", "--firma", "/tmp/a/paquete.deb.minisig",
                                         "--esperar", "4242", "--entorno", "DISPLAY=:0"};
  ASSERT_TRUE(leer_argumentos_ayudante(bien, "1000", o, error)) << error;
  EXPECT_EQ(o.uid, 1000u);
  EXPECT_EQ(o.pid_caja, 4242);
  EXPECT_EQ(o.paquete, "/tmp/a/paquete.deb");
  EXPECT_EQ(o.entorno_grafico, (std::vector<std::pair<std::string, std::string>>{{"DISPLAY", ":0"}}));

  const std::vector<std::pair<std::vector<std::string>, const char*>> malos = {
      {bien, nullptr},  // not started by pkexec
      {bien, "x"},
      {{"--paquete", "/tmp/a", "--firma", "/tmp/b"}, "1000"},
      {{"--paquete", "/tmp/a", "--firma", "/tmp/b", "--esperar", "-1"}, "1000"},
      {{"--paquete", "/tmp/a", "--firma", "/tmp/b", "--esperar", "9", "--entorno", "LD_PRELOAD=/tmp/x.so"}, "1000"},
      {{"--paquete", "/tmp/a", "--firma", "/tmp/b", "--esperar", "9", "--entorno", "DISPLAY=:0\n"}, "1000"},
      {{"--paquete", "/tmp/a", "--firma", "/tmp/b", "--esperar", "9", "--apt", "/tmp/x"}, "1000"},
      {{"--paquete", "/tmp/a", "--firma"}, "1000"},
  };
  for (const auto& [args, uid] : malos) {
    OpcionesAyudante x;
    EXPECT_FALSE(leer_argumentos_ayudante(args, uid, x, error)) << (args.size() > 6 ? args[6] : "") << " " << (uid ? uid : "-");
  }
}

}  // namespace
}  // namespace tindali
