// Updates against a loopback manifest server, with installers signed by Debian's minisign.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "comun/carpeta_temporal.hpp"
#include "actualizacion/actualizacion.hpp"
#include "actualizacion/actualizacion_descarga.hpp"
#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"
#include "actualizacion/firma_minisign.hpp"
#include "lib/version_semantica.hpp"

namespace tindali {
namespace {

// Reads the file as raw bytes; a file that cannot be opened gives an empty string, not an error.
std::string leer(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The other system's key in the manifest: an entry this build must never take.
std::string otro_sistema() { return kSistema == "linux-x86_64" ? "windows-x86_64" : "linux-x86_64"; }

// The assertion leaves only this function: a failed command marks the test as failed, but the
// caller carries on. The text goes to the shell unquoted, so paths in it must need no quoting.
void correr(const std::string& orden) { ASSERT_EQ(std::system(orden.c_str()), 0) << orden; }

// A minisign key pair made by Debian's minisign, with its public key in the 152-character form.
struct ParClaves {
  std::filesystem::path secreta;
  // Base64 of the entire .pub file, comment line included, not just of the key line.
  std::string publica152;

  ParClaves(const std::filesystem::path& dir, const std::string& nombre) : secreta(dir / (nombre + ".key")) {
    const auto pub = dir / (nombre + ".pub");
    // With -W the secret key has no password, so neither this command nor the later signing stops
    // to ask for one.
    correr("minisign -G -W -p " + pub.string() + " -s " + secreta.string() + " >/dev/null");
    const auto texto = leer(pub);
    // The length macro counts the closing NUL. Base64 writes 4 characters for each 3 bytes begun,
    // so 152 characters are 38 groups and the buffer holds 153.
    std::string b64(sodium_base64_ENCODED_LEN(texto.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(texto.data()), texto.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // Drops the NUL, which would otherwise stay inside the string and become part of the key.
    b64.resize(b64.find('\0'));
    publica152 = b64;
  }

  // Signs the bytes the file holds at this moment and returns the signature's text, so a later
  // change to the file no longer matches it. `heredada` asks for the older format, which signs the
  // content itself instead of its hash.
  std::string firmar(const std::filesystem::path& archivo, bool heredada = false) const {
    const auto sig = archivo.string() + ".minisig";
    correr("minisign -S " + std::string(heredada ? "-l " : "") + "-s " + secreta.string() + " -m " + archivo.string() +
           " -x " + sig + " -t 'tindali prueba' >/dev/null");
    return leer(sig);
  }
};

class Actualizacion : public ::testing::Test {
protected:
  // Declared first because the key pairs below are created inside it; being destroyed last, it
  // also outlives the members that use its files.
  pruebas::CarpetaTemporal dir;
  ParClaves nuestra{dir.ruta(), "nuestra"};
  // A valid key pair the settings never name, for signatures the till must refuse.
  ParClaves otra{dir.ruta(), "otra"};
  // pkexec's stand-in writes its arguments here and a copy of the package it was given; `modo` says
  // what the password dialog and the helper do.
  std::filesystem::path marca = dir / "pkexec-corrio";
  // Kept because the till deletes its own download once the command ends, leaving nothing else to
  // compare.
  std::filesystem::path copia = dir / "paquete-recibido";
  std::filesystem::path modo = dir / "modo";
  std::filesystem::path instalador = dir / "tindali-pos_0.3.6_amd64.deb";
  httplib::Server web;
  std::thread hilo;
  int puerto = 0;
  // The server's thread reads this without a lock, so tests change it only between commands. Empty
  // means the server answers 404.
  std::string manifiesto;
  // Counts the requests to end the program; atomic because the request may come from a thread
  // other than the test's.
  std::atomic<int> terminado{0};
  std::shared_ptr<Nucleo> nucleo;
  std::unique_ptr<Despachador> despachador;

  void SetUp() override {
    // The till only looks at the package's first bytes (the helper asks dpkg-deb, as root).
    std::ofstream(instalador, std::ios::binary) << "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n";
    // Installing is the default, so only the tests of a refusal write another mode.
    std::ofstream(modo) << "instalar";
    const auto pkexec = dir / "pkexec";
    // The third argument is the package path, after the helper and --paquete. The copy is made
    // before answering, while the package still exists, and the mark is renamed into place so that
    // it is never seen half written. Exit codes 126 and 127 are those pkexec uses for a dismissed
    // dialog and for a missing authorization.
    std::ofstream(pkexec) << "#!/bin/sh\n"
                             "cp \"$3\" " << copia.string() << "\n"
                             "printf '%s\\n' \"$@\" > " << marca.string() << ".tmp && mv " << marca.string() << ".tmp " << marca.string() << "\n"
                             "case \"$(cat " << modo.string() << ")\" in\n"
                             "  instalar) echo INSTALANDO; exit 0;;\n"
                             "  cancelar) exit 126;;\n"
                             "  sin-agente) echo 'Error executing command as another user: No authentication agent found.' >&2; exit 127;;\n"
                             "  denegar) echo 'Error executing command as another user: Not authorized' >&2; exit 127;;\n"
                             "  rechazo) echo 'ERROR: El paquete no es de tindali-pos'; exit 1;;\n"
                             "esac\n";
    const auto ayudante = dir / "instalar-actualizacion";
    std::ofstream(ayudante) << "#!/bin/sh\nexit 1\n";
    for (const auto& x : {pkexec, ayudante}) std::filesystem::permissions(x, std::filesystem::perms::owner_all);
    web.Get("/descargas/pos/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      if (manifiesto.empty()) res.status = 404;
      else res.set_content(manifiesto, "application/json");
    });
    // Reads the file at each request, so a test can change the installer after signing it and have
    // the changed bytes served.
    web.Get("/instalador", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(leer(instalador), "application/octet-stream");
    });
    // The system picks a free port. Binding comes before the thread and the settings because
    // base() needs the number, while listening blocks and so gets its own thread.
    puerto = web.bind_to_any_port("127.0.0.1");
    hilo = std::thread([this] { web.listen_after_bind(); });

    Ajustes a = ajustes_de_fabrica();
    a.carpeta_datos = dir / "datos";
    a.carpeta_secreto = dir / "config";
    usar_web(a, base());
    // Only signatures by `nuestra` match this key.
    a.clave_publica_actualizacion = nuestra.publica152;
    a.pkexec = dir / "pkexec";
    a.ayudante_actualizacion = dir / "instalar-actualizacion";
    Plataforma p;
    p.terminar = [this] { ++terminado; };
    auto n = iniciar_nucleo(a, p);
    // If this fails, the test body is skipped but TearDown still runs; it copes, since resetting
    // an empty pointer does nothing and the server thread has already started.
    ASSERT_TRUE(n) << n.error();
    nucleo = *n;
    despachador = std::make_unique<Despachador>(tabla_comandos());
    despachador->registrar(nucleo);
  }
  void TearDown() override {
    // The dispatcher goes first, while the server can still answer. stop() then makes the
    // listening call return, and the thread must be joined because destroying a joinable one ends
    // the process.
    despachador.reset();
    web.stop();
    hilo.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto) + "/"; }

  // Publishes a manifest with a single linux-x86_64 entry. Null notes leave the member out
  // altogether, and an empty `url` points to the installer on the local server.
  void ofrecer(const std::string& version, const Json& notas, const std::string& firma,
               std::string url = {}) {
    Json m = {{"version", version}};
    if (!notas.is_null()) m["notas"] = notas;
    m["plataformas"] = {{"linux-x86_64", {{"url", url.empty() ? base() + "instalador" : url}, {"firma", firma}}}};
    manifiesto = m.dump();
  }

  // Turns the dispatcher's callback into a blocking call. The callback refers to the local
  // promise, so this function must not return before the answer arrives; a command that never
  // answers would hang the test.
  Respuesta llamar(std::string_view nombre) {
    std::promise<Respuesta> p;
    auto f = p.get_future();
    despachador->despachar(nombre, nullptr, [&p](Respuesta r) { p.set_value(std::move(r)); });
    return f.get();
  }

  // pkexec is waited for before the command answers: its mark is there, or it never ran.
  bool pkexec_corrio() const { return std::filesystem::exists(marca); }
};

// The running version is 0.3.5, so both the same and an older version give a null answer rather
// than an error.
TEST_F(Actualizacion, LaMismaVersionNoSeOfrece) {
  ofrecer("0.3.5", "nada nuevo", nuestra.firmar(instalador));
  auto r = llamar("buscar_actualizacion");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->is_null());
  ofrecer("0.3.4", nullptr, nuestra.firmar(instalador));
  EXPECT_TRUE(llamar("buscar_actualizacion")->is_null());
}

TEST_F(Actualizacion, UnaVersionNuevaSeOfreceConSusNotas) {
  ofrecer("0.3.6", "Cierre de turno más rápido", nuestra.firmar(instalador));
  auto r = llamar("buscar_actualizacion");
  ASSERT_TRUE(r) << r.error();
  // Comparing the dumped text also fixes the order of the members, not just their values.
  EXPECT_EQ(r->dump(), R"({"version":"0.3.6","actual":"0.3.5","notas":"Cierre de turno más rápido"})");
}

TEST_F(Actualizacion, SinNotasLasNotasSonNull) {
  ofrecer("0.3.6", nullptr, nuestra.firmar(instalador));
  // The manifest has no notes member at all here, yet the answer still carries the key, with null.
  auto r = llamar("buscar_actualizacion");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"version":"0.3.6","actual":"0.3.5","notas":null})");
}

TEST_F(Actualizacion, UnManifiestoInalcanzableOMalFormadoEsUnError) {
  // No manifest has been set yet, so the server replies 404 and the error must mention it.
  auto r = llamar("buscar_actualizacion");  // 404
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("404"), std::string::npos) << r.error();
  manifiesto = "{no es json";
  r = llamar("buscar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El manifiesto de actualización no es JSON válido");
  // A valid, newer manifest that serves only the other system is an error, unlike an older
  // version, which counts as no update.
  manifiesto = Json{{"version", "0.4.0"}, {"plataformas", {{otro_sistema(), {{"url", "x"}, {"firma", "y"}}}}}}.dump();
  r = llamar("buscar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El manifiesto de actualización no trae instalador para " + std::string(kSistema));
}

TEST_F(Actualizacion, CadaSistemaTomaSuPropiaEntrada) {
  Json m = {{"version", "0.3.6"}};
  m["plataformas"] = {{otro_sistema(), {{"url", "https://otro.example/otro"}, {"firma", "firma del otro"}}},
                      {std::string(kSistema), {{"url", base() + "instalador"}, {"firma", "firma de este"}}}};
  manifiesto = m.dump();
  // Asks for the offer directly because the command's answer does not show the address or the
  // signature. The signatures are plain words, which shows that looking for an offer does not
  // verify them.
  Ajustes a = ajustes_de_fabrica();
  usar_web(a, base());
  auto o = buscar_oferta(a);
  ASSERT_TRUE(o) << o.error();
  ASSERT_TRUE(*o);
  EXPECT_EQ((*o)->url, base() + "instalador");
  EXPECT_EQ((*o)->firma, "firma de este");
}

TEST_F(Actualizacion, SinVersionNuevaNoHayActualizacion) {
  ofrecer("0.3.5", nullptr, nuestra.firmar(instalador));
  // Installing checks the version again by itself, without a search before it, and here a missing
  // update is an error.
  auto r = llamar("instalar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No hay actualización");
  EXPECT_EQ(terminado, 0);
}

TEST_F(Actualizacion, LaFirmaDeOtraClaveSeRechazaYElProgramaSigue) {
  // The package is intact and properly signed, but with the other key, which has its own message,
  // distinct from that of a signature that does not match.
  ofrecer("0.3.6", nullptr, otra.firmar(instalador));
  auto r = llamar("instalar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El instalador está firmado con otra clave");
  EXPECT_EQ(terminado, 0);
  EXPECT_FALSE(pkexec_corrio());
  EXPECT_TRUE(llamar("modo_desarrollo")) << "the program keeps answering";
}

TEST_F(Actualizacion, UnInstaladorAlteradoSeRechaza) {
  ofrecer("0.3.6", nullptr, nuestra.firmar(instalador));
  // Must come after the signing above: the server now sends bytes the signature does not cover.
  std::ofstream(instalador, std::ios::app) << "echo alterado\n";
  auto r = llamar("instalar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La firma del instalador no es válida");
  EXPECT_EQ(terminado, 0);
  EXPECT_FALSE(pkexec_corrio());
}

TEST_F(Actualizacion, UnInstaladorFueraDeHttpsNiSiquieraSeDescarga) {
  // The signature is good, so the error can only come from the address, a plain http one outside
  // this machine.
  ofrecer("0.3.6", nullptr, nuestra.firmar(instalador), "http://descargas.example.com/instalador");
  auto r = llamar("instalar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La dirección de actualización no es HTTPS: http://descargas.example.com/instalador");
  EXPECT_EQ(terminado, 0);
}

TEST_F(Actualizacion, ElPaqueteVerificadoVaAlAyudantePorPkexecYLaCajaTerminaDespues) {
  ofrecer("0.3.6", "notas", nuestra.firmar(instalador));
  auto r = llamar("instalar_actualizacion");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(terminado, 1);
  ASSERT_TRUE(pkexec_corrio());
  // pkexec starts the fixed helper on the package and its signature, naming this process to wait for.
  std::istringstream args(leer(marca));
  std::vector<std::string> a;
  for (std::string l; std::getline(args, l);) a.push_back(l);
  // Stops here if there are too few arguments, since the indexes below go up to 6.
  ASSERT_GE(a.size(), 7u);
  EXPECT_EQ(a[0], (dir / "instalar-actualizacion").string());
  EXPECT_EQ(a[1], "--paquete");
  EXPECT_TRUE(a[2].ends_with("/paquete.deb"));
  EXPECT_EQ(a[3], "--firma");
  EXPECT_EQ(a[5], "--esperar");
  EXPECT_EQ(a[6], std::to_string(getpid()));
  EXPECT_EQ(leer(copia), leer(instalador));
  EXPECT_FALSE(std::filesystem::exists(a[2])) << "the helper keeps its own copy; ours goes";
}

// The till ends only once the helper says it is installing: a cancelled password, no agent to ask
// for one, a refusal or the helper's own refusal leave it running, and it says so.
TEST_F(Actualizacion, SinPermisoDelAdministradorLaCajaSigueYLoDice) {
  const std::pair<const char*, const char*> casos[] = {
      {"cancelar", "Se canceló la contraseña del administrador: la actualización no se instaló y Tindali POS sigue abierto."},
      {"sin-agente", "No hay quién pida la contraseña del administrador (falta un agente de polkit en este escritorio): la "
                     "actualización no se instaló y Tindali POS sigue abierto."},
      {"denegar", "No se obtuvo el permiso del administrador: la actualización no se instaló y Tindali POS sigue abierto."},
      {"rechazo", "El paquete no es de tindali-pos"},
  };
  ofrecer("0.3.6", nullptr, nuestra.firmar(instalador));
  for (const auto& [m, texto] : casos) {
    std::ofstream(modo, std::ios::trunc) << m;
    auto r = llamar("instalar_actualizacion");
    ASSERT_FALSE(r) << m;
    EXPECT_EQ(r.error(), texto);
    EXPECT_TRUE(pkexec_corrio()) << m;
    // Without this, the mark of one case would make the next one pass even if pkexec had not run.
    std::filesystem::remove(marca);
  }
  // Checked after the loop because the counter only grows: zero here covers the four cases.
  EXPECT_EQ(terminado, 0);
}

TEST_F(Actualizacion, UnArchivoFirmadoQueNoEsPaqueteNoLlegaAlAyudante) {
  // Rewritten before signing, so the signature is valid and the refusal has to come from the
  // package's first bytes.
  std::ofstream(instalador, std::ios::trunc) << "#!/bin/sh\necho instalador\n";
  ofrecer("0.3.6", nullptr, nuestra.firmar(instalador));
  auto r = llamar("instalar_actualizacion");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La actualización no es un paquete de Debian");
  EXPECT_FALSE(pkexec_corrio());
  EXPECT_EQ(terminado, 0);
}

TEST_F(Actualizacion, ModoDesarrolloEsFalsoEnEstaCompilacion) {
  auto r = llamar("modo_desarrollo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json(false));
}

// The second argument admits plain http, but only for this machine: a host that merely begins with
// "localhost" is refused, and so are other schemes even on the loopback address.
TEST(DescargaActualizacion, SoloHttpsSalvoLaNubeLocalDeDesarrollo) {
  EXPECT_TRUE(direccion_permitida("https://app.tindali.com.co/descargas/pos/latest.json", false));
  EXPECT_FALSE(direccion_permitida("http://127.0.0.1:47870/instalador", false));
  EXPECT_TRUE(direccion_permitida("http://127.0.0.1:47870/instalador", true));
  EXPECT_TRUE(direccion_permitida("http://localhost:47870/instalador", true));
  EXPECT_FALSE(direccion_permitida("http://localhost.example.com/instalador", true));
  EXPECT_FALSE(direccion_permitida("ftp://127.0.0.1/instalador", true));
  EXPECT_FALSE(direccion_permitida("file:///tmp/instalador", true));
}

TEST(FirmaMinisign, LaFirmaHeredadaSinPrehashTambienVale) {
  pruebas::CarpetaTemporal dir;
  ParClaves clave(dir.ruta(), "k");
  const auto archivo = dir / "datos.bin";
  std::ofstream(archivo) << "contenido";
  // Must hold exactly the bytes written to the file, with no newline, because the signature is
  // made from the file and checked against this text.
  const std::string datos = "contenido";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(datos.data()), datos.size());
  EXPECT_TRUE(verificar_minisign(bytes, clave.firmar(archivo, true), clave.publica152));
  EXPECT_TRUE(verificar_minisign(bytes, clave.firmar(archivo, false), clave.publica152));
  auto firma = clave.firmar(archivo);
  // Swaps seven letters for seven, leaving the file's own signature untouched, so the failure is
  // reported for the comment and not for the content.
  firma.replace(firma.find("tindali prueba"), 7, "TINDALI");  // the trusted comment is signed too
  auto r = verificar_minisign(bytes, firma, clave.publica152);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El comentario de la firma del instalador no es válido");
}

TEST(VersionSemantica, OrdenDeVersiones) {
  // value() requires a readable version, so this is used only on valid texts; the malformed ones
  // go straight to leer_version.
  auto v = [](const char* t) { return leer_version(t).value(); };
  EXPECT_LT(v("0.3.5"), v("0.3.6"));
  // Parts compare as numbers, not as text, where "10" would sort before "9".
  EXPECT_LT(v("0.3.9"), v("0.3.10"));
  EXPECT_LT(v("0.9.9"), v("1.0.0"));
  // A pre-release sorts below its release, more identifiers sort above fewer when the rest is
  // equal, and a numeric identifier sorts below a word.
  EXPECT_LT(v("1.0.0-rc.1"), v("1.0.0"));
  EXPECT_LT(v("1.0.0-alpha"), v("1.0.0-alpha.1"));
  EXPECT_LT(v("1.0.0-alpha.2"), v("1.0.0-alpha.10"));
  EXPECT_LT(v("1.0.0-2"), v("1.0.0-alpha"));
  // Build metadata does not count in the comparison, and a leading "v" is accepted.
  EXPECT_EQ(v("1.0.0+build.5"), v("v1.0.0"));
  // Covers missing and extra parts, a leading zero, a letter, the empty text and empty pre-release
  // identifiers.
  for (const char* malo : {"0.3", "0.3.5.1", "01.3.5", "0.3.x", "", "0.3.5-", "0.3.5-a..b"})
    EXPECT_FALSE(leer_version(malo)) << malo;
}

}  // namespace
}  // namespace tindali
