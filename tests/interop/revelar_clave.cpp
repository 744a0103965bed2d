// Test-only: prints a data folder's database key as 64 hex digits, so an independent SQLCipher
// reader can open the file. Never installed or shipped.
#include <iostream>

#include "db/apertura.hpp"
#include "nucleo/ajustes.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/carpetas.hpp"

int main(int argc, char** argv) {
  using namespace tindali;
  if (argc != 2) return 2;
  AzarSistema azar;
  auto p = proteccion_clave_del_sistema(carpeta_config_usuario(ajustes_de_fabrica().id_app).value(), "/etc/machine-id", azar);
  auto clave = p->desproteger(leer_archivo(std::filesystem::path(argv[1]) / "clave.dat").bytes);
  if (!clave) {
    std::cerr << clave.error() << '\n';
    return 1;
  }
  const auto literal = literal_clave(*clave);
  std::cout << literal.substr(2, 64) << '\n';
}
