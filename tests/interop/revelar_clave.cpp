// Test-only: prints a data folder's database key as 64 hex digits, so an independent SQLCipher
// reader (or the other system's build) can open the file; with --sellar, writes a data folder's
// clave.dat for a given key, protected the way this build protects it. Never installed or shipped.
//   revelar-clave CARPETA
//   revelar-clave --sellar HEX64 CARPETA
#include <iostream>
#include <string_view>

#include "db/apertura.hpp"
#include "nucleo/ajustes.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/rutas.hpp"

int main(int argc, char** argv) {
  using namespace tindali;
  const bool sellar = argc == 4 && std::string_view(argv[1]) == "--sellar";
  if (argc != 2 && !sellar) return 2;
  AzarSistema azar;
  auto p = proteccion_clave_del_sistema(carpeta_config_usuario(ajustes_de_fabrica().id_app).value(), "/etc/machine-id", azar);
  const auto carpeta = ruta_utf8(argv[argc - 1]);
  if (sellar) {
    const std::string_view hex = argv[2];
    if (hex.size() != 64) return 2;
    std::vector<std::uint8_t> clave;
    for (std::size_t i = 0; i < 64; i += 2) clave.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    auto sello = p->proteger(clave);
    if (!sello) {
      std::cerr << sello.error() << '\n';
      return 1;
    }
    if (auto r = crear_carpeta(carpeta, 0700); !r) return 1;
    auto creado = crear_exclusivo(carpeta / "clave.dat", *sello, 0600);
    return creado && *creado ? 0 : 1;
  }
  auto clave = p->desproteger(leer_archivo(carpeta / "clave.dat").bytes);
  if (!clave) {
    std::cerr << clave.error() << '\n';
    return 1;
  }
  const auto literal = literal_clave(*clave);
  std::cout << literal.substr(2, 64) << '\n';
}
