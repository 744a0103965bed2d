// probar-actualizacion.exe MANIFIESTO CLAVE_PUBLICA
// instalar_actualizacion as the till runs it, with the test's manifest address and public key (the
// shipped till has its own built in). The test puts it in the install folder, beside
// tindali-relanzar.exe and tindali-pos.exe, where the till itself runs from. It prints "terminando"
// and ends with 0 when the till would end for the relauncher; on a refusal, the text on stderr and 3.
#include <cstdio>
#include <cstdlib>

#include "actualizacion/actualizacion.hpp"
#include "plataforma/texto_ancho.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  tindali::Ajustes ajustes = tindali::ajustes_de_fabrica();
  ajustes.manifiesto_actualizacion = tindali::utf8_de(argv[1]);
  ajustes.clave_publica_actualizacion = tindali::utf8_de(argv[2]);
  auto r = tindali::instalar_oferta(ajustes, [] {
    std::fputs("terminando\n", stdout);
    std::fflush(nullptr);
    std::_Exit(0);
  });
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 3;
  }
  return 4;  // instalar_oferta never returns success: it ends the process
}
