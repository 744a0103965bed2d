// The platform floor on Windows: UTF-8/UTF-16, command-line quoting through a real child process,
// the data folder lock, the known data folder, and the key file as the data-protection service's blob.
#include <gtest/gtest.h>

#include <windows.h>
#include <dpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "comun/carpeta_temporal.hpp"
#include "db/apertura.hpp"
#include "plataforma/bloqueo_carpeta.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/linea_ordenes.hpp"
#include "plataforma/proceso_con_tubo.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

using pruebas::CarpetaTemporal;

constexpr std::string_view kOtroUsuario = "No se pudo abrir la clave de la base (¿otro usuario de Windows?): ";

std::vector<std::uint8_t> leer(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(TextoAncho, IdaYVueltaSinPerderNada) {
  for (std::string_view t : {"", "abc", "José Ñandú", "中文 🧾", "línea\r\nnueva"}) {
    SCOPED_TRACE(t);
    auto ancho = a_utf16(t);
    ASSERT_TRUE(ancho);
    EXPECT_EQ(a_utf8(*ancho), std::string(t));
    EXPECT_EQ(utf8_de(utf16_de(t)), t);
  }
  EXPECT_EQ(utf16_de("\xc3\xb1"), L"\u00f1");
  EXPECT_EQ(utf16_de("\xf0\x9f\xa7\xbe").size(), 2u);  // a surrogate pair
}

TEST(TextoAncho, LoQueNoEsValidoNoPasaExacto) {
  EXPECT_FALSE(a_utf16("\xff\xfe"));
  EXPECT_FALSE(a_utf16("a\xc3"));
  const wchar_t suelto[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_FALSE(a_utf8(std::wstring_view(suelto, 3)));
  EXPECT_EQ(utf8_de(std::wstring_view(suelto, 3)), "a\xef\xbf\xbd" "b");  // U+FFFD in its place
}

TEST(TextoAncho, ElTextoDelSistemaVieneEnUtf8SinSaltoFinal) {
  const auto t = texto_error_windows(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.back(), '\n');
  EXPECT_TRUE(a_utf16(t));
  EXPECT_EQ(texto_error_windows(0xE0001234u), "error 0xE0001234");
}

// Arguments that a naive join would split, merge or alter.
const std::vector<std::string> kArgumentosDificiles = {
    "", "simple", "con espacio", "tab\there", "salto\nde línea", "\"", "a\"b", "\"entre comillas\"",
    "termina\\", "termina con espacio\\", "a\\\\b", "a\\\"b", "\\\\servidor\\recurso\\", "C:\\Program Files\\Tindali\\",
    "x\\\\\"y z", "José Ñandú", "中文 🧾", "  ", "%PATH%", "^&|<>", "-", "--datos=C:\\a b\\",
};

TEST(LineaOrdenes, CommandLineToArgvWDevuelveLosMismosArgumentos) {
  auto linea = linea_de_ordenes("C:\\Program Files\\Tindali POS\\pos-cmd.exe", kArgumentosDificiles);
  ASSERT_TRUE(linea) << linea.error();
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(utf16_de(*linea).c_str(), &n);
  ASSERT_NE(argv, nullptr);
  std::vector<std::string> leidos;
  for (int i = 0; i < n; ++i) leidos.push_back(utf8_de(argv[i]));
  LocalFree(argv);
  ASSERT_EQ(leidos.size(), kArgumentosDificiles.size() + 1) << *linea;
  EXPECT_EQ(leidos[0], "C:\\Program Files\\Tindali POS\\pos-cmd.exe");
  for (std::size_t i = 0; i < kArgumentosDificiles.size(); ++i)
    EXPECT_EQ(leidos[i + 1], kArgumentosDificiles[i]) << "argumento " << i << " en " << *linea;
}

TEST(LineaOrdenes, LoQueNoPuedeViajarSeRechaza) {
  EXPECT_FALSE(linea_de_ordenes("C:\\a\"b.exe", {}));
  EXPECT_FALSE(linea_de_ordenes("C:\\a.exe", {std::string("a\0b", 3)}));
}

std::string hex(std::string_view s) {
  std::string r;
  static constexpr char k[] = "0123456789abcdef";
  for (unsigned char c : s) {
    r += k[c >> 4];
    r += k[c & 15];
  }
  return r;
}

// A real child: its C runtime splits the line CreateProcessW received. The program itself sits in a
// folder whose name needs quoting.
TEST(ProcesoConTuboWindows, ElHijoRecibeCadaArgumentoIntacto) {
  CarpetaTemporal raiz;
  const auto carpeta = raiz / "con espacio y ñandú";
  std::filesystem::create_directories(carpeta);
  const auto programa = carpeta / "eco argumentos.exe";
  std::filesystem::copy_file(ruta_utf8(TINDALI_ECO_ARGUMENTOS), programa);
  auto p = ProcesoConTubo::lanzar(programa, kArgumentosDificiles);
  ASSERT_TRUE(p) << p.error();
  std::vector<std::string> lineas;
  while (auto l = p->linea()) lineas.push_back(*l);
  EXPECT_EQ(p->esperar(), static_cast<int>(kArgumentosDificiles.size()));
  ASSERT_EQ(lineas.size(), kArgumentosDificiles.size());
  for (std::size_t i = 0; i < lineas.size(); ++i)
    EXPECT_EQ(lineas[i], hex(kArgumentosDificiles[i])) << "argumento " << i << ": " << kArgumentosDificiles[i];
}

TEST(ProcesoConTuboWindows, UnProgramaQueNoExisteDaElTextoDelSistema) {
  CarpetaTemporal raiz;
  auto p = ProcesoConTubo::lanzar(raiz / "no existe.exe", {});
  ASSERT_FALSE(p);
  EXPECT_TRUE(p.error().starts_with("No se pudo iniciar ")) << p.error();
  EXPECT_GT(p.error().size(), texto_ruta(raiz / "no existe.exe").size() + 20) << p.error();
}

TEST(BloqueoCarpetaWindows, UnaSolaCajaPorCarpetaHastaQueLaSuelta) {
  CarpetaTemporal raiz;
  const auto datos = raiz / "Caja ñ";
  auto primera = tomar_carpeta(datos);
  ASSERT_TRUE(primera) << primera.error();
  auto segunda = tomar_carpeta(datos);
  ASSERT_FALSE(segunda);
  EXPECT_EQ(segunda.error(), kCajaYaAbierta);
  { auto suelta = std::move(*primera); }
  auto tercera = tomar_carpeta(datos);
  EXPECT_TRUE(tercera) << (tercera ? "" : tercera.error());
}

// The prefix of the tests names the user's folders "José Ñandú" (scripts/wine-correr says so in
// TINDALI_USUARIO_WINDOWS): the store opens there, under a path that no ANSI code page spells whole.
TEST(CarpetasWindows, LaCarpetaDeDatosEstaEnAppDataItineranteYAbreLaBase) {
  PWSTR itinerante = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &itinerante)));
  const std::filesystem::path esperada = std::filesystem::path(itinerante) / "com.kovatec.tindali.pos";
  CoTaskMemFree(itinerante);
  auto c = carpeta_datos_usuario("com.kovatec.tindali.pos");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(*c, esperada);
  // Read wide: the narrow environment is in the ANSI code page, which is not UTF-8.
  if (const wchar_t* usuario = _wgetenv(L"TINDALI_USUARIO_WINDOWS")) {
    EXPECT_NE(texto_ruta(*c).find(utf8_de(usuario)), std::string::npos) << texto_ruta(*c);
  }

  const auto datos = *c / "prueba 中文";
  std::filesystem::remove_all(datos);
  AzarSistema azar;
  auto proteccion = proteccion_clave_del_sistema({}, {}, azar);
  {
    auto b = abrir_base(datos, *proteccion, azar);
    ASSERT_TRUE(b) << b.error();
    ASSERT_TRUE(b->lote("INSERT INTO config (clave, valor) VALUES ('x', 'ñandú')"));
  }
  EXPECT_TRUE(std::filesystem::exists(datos / "pos.db"));
  EXPECT_TRUE(std::filesystem::exists(datos / "clave.dat"));
  {
    // The statement goes before the store: an open statement keeps SQLite's file open, and Windows
    // will not delete an open file.
    auto b = abrir_base(datos, *proteccion, azar);
    ASSERT_TRUE(b) << b.error();
    auto st = b->preparar("SELECT valor FROM config WHERE clave = 'x'");
    ASSERT_TRUE(st && st->paso().value_or(false));
    EXPECT_EQ(st->texto(0), "ñandú");
  }
  std::filesystem::remove_all(datos);
}

// clave.dat is exactly CryptProtectData's blob: it opens with the program's entropy and carries the
// description "Tindali POS"; without the entropy it does not open.
TEST(ClaveWindows, ClaveDatEsElBlobDeDpapiConDescripcionYEntropia) {
  CarpetaTemporal raiz;
  AzarSistema azar;
  auto proteccion = proteccion_clave_del_sistema({}, {}, azar);
  ASSERT_TRUE(abrir_base(raiz / "datos", *proteccion, azar));
  auto blob = leer(raiz / "datos" / "clave.dat");
  DATA_BLOB entrada{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB entropia{static_cast<DWORD>(ProteccionClave::kEntropia.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(ProteccionClave::kEntropia.data()))};
  ASSERT_EQ(ProteccionClave::kEntropia.size(), 23u);
  DATA_BLOB salida{};
  LPWSTR descripcion = nullptr;
  ASSERT_TRUE(CryptUnprotectData(&entrada, &descripcion, &entropia, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida));
  EXPECT_EQ(salida.cbData, 32u);
  ASSERT_NE(descripcion, nullptr);
  EXPECT_EQ(std::wstring(descripcion), L"Tindali POS");
  LocalFree(salida.pbData);
  LocalFree(descripcion);
  DATA_BLOB sin{};
  EXPECT_FALSE(CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sin));
}

// A blob sealed with another entropy stands for one the service will not open for this user: the
// start stops with the text and the system's reason, and the file stays as it was.
TEST(ClaveWindows, BlobQueElServicioNoAbreDetieneConElTextoDelSistema) {
  CarpetaTemporal raiz;
  AzarSistema azar;
  std::filesystem::create_directories(raiz / "datos");
  std::vector<std::uint8_t> clave(32, 5);
  DATA_BLOB entrada{32, clave.data()};
  std::string otra = "otra-entropia-de-prueba";
  DATA_BLOB entropia{static_cast<DWORD>(otra.size()), reinterpret_cast<BYTE*>(otra.data())};
  DATA_BLOB salida{};
  ASSERT_TRUE(CryptProtectData(&entrada, L"Tindali POS", &entropia, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida));
  const std::string ajeno(reinterpret_cast<char*>(salida.pbData), salida.cbData);
  LocalFree(salida.pbData);
  {
    std::ofstream f(raiz / "datos" / "clave.dat", std::ios::binary);
    f << ajeno;
  }
  auto proteccion = proteccion_clave_del_sistema({}, {}, azar);
  auto b = abrir_base(raiz / "datos", *proteccion, azar);
  ASSERT_FALSE(b);
  EXPECT_TRUE(b.error().starts_with(kOtroUsuario)) << b.error();
  EXPECT_GT(b.error().size(), kOtroUsuario.size());
  auto ahora = leer(raiz / "datos" / "clave.dat");
  EXPECT_EQ(std::string(ahora.begin(), ahora.end()), ajeno);
  EXPECT_FALSE(std::filesystem::exists(raiz / "datos" / "pos.db"));
}

}  // namespace
}  // namespace tindali
