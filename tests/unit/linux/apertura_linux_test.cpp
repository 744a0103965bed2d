// Start-up on Linux: the key's seal (a per-user secret and the machine id) and the data folder's mode.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "comun/carpeta_temporal.hpp"
#include "db/apertura.hpp"

namespace tindali {
namespace {

using pruebas::CarpetaTemporal;

constexpr std::string_view kOtroUsuario = "No se pudo abrir la clave de la base (¿otro usuario de Windows?): ";

void escribir(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class AperturaLinux : public ::testing::Test {
protected:
  CarpetaTemporal raiz;
  AzarSistema azar;
  std::filesystem::path datos = raiz / "datos";
  std::unique_ptr<ProteccionClave> proteccion = proteccion_clave_del_sistema(raiz / "config", "/etc/machine-id", azar);

  Resultado<Base> abrir() { return abrir_base(datos, *proteccion, azar); }
};

TEST_F(AperturaLinux, LaClaveSellaEsVersionNonceClaveYEtiqueta) {
  ASSERT_TRUE(abrir());
  EXPECT_EQ(std::filesystem::file_size(datos / "clave.dat"), 1u + 12 + 32 + 16);
}

TEST_F(AperturaLinux, ClaveDeOtroUsuarioNoSeAbre) {
  ASSERT_TRUE(abrir());
  auto otro_usuario = proteccion_clave_del_sistema(raiz / "otro-config", "/etc/machine-id", azar);
  auto b = abrir_base(datos, *otro_usuario, azar);
  ASSERT_FALSE(b);
  EXPECT_TRUE(b.error().starts_with(kOtroUsuario)) << b.error();
}

TEST_F(AperturaLinux, ClaveDeOtroEquipoNoSeAbre) {
  ASSERT_TRUE(abrir());
  escribir(raiz / "otra-maquina", "0123456789abcdef0123456789abcdef\n");
  auto otra = proteccion_clave_del_sistema(raiz / "config", raiz / "otra-maquina", azar);
  auto b = abrir_base(datos, *otra, azar);
  ASSERT_FALSE(b);
  EXPECT_TRUE(b.error().starts_with(kOtroUsuario)) << b.error();
}

// The data folder is the till's alone, whatever mode it already had.
TEST_F(AperturaLinux, LaCarpetaDeDatosQuedaSoloParaSuUsuarioEnCadaArranque) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(abrir());
  for (auto modo : {fs::perms(0755), fs::perms(0777), fs::perms(0700)}) {
    fs::permissions(datos, modo);
    ASSERT_TRUE(abrir());
    EXPECT_EQ(fs::status(datos).permissions() & fs::perms::all, fs::perms(0700)) << static_cast<int>(modo);
  }
  fs::remove_all(datos);
  fs::create_directories(datos);
  fs::permissions(datos, fs::perms(0755));
  ASSERT_TRUE(abrir());
  EXPECT_EQ(fs::status(datos).permissions() & fs::perms::all, fs::perms(0700));
}

}  // namespace
}  // namespace tindali
