// nube-demo: the simulated cloud on loopback.
//   nube-demo --puerto N [--https CERT KEY] [--actualizacion CARPETA] [--productos N --clientes M]
//             [--reconocer-repetidas]
// Without --reconocer-repetidas every upload of a sale is a new sale, so a repetition shows up (tests);
// with it a repeated uuid_venta gets its first answer again (the demo).
// When ready it prints "api=<base>/v1/api" and "web=<base>/" and serves until interrupted.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>

#include "lib/entero_decimal.hpp"
#include "nube_demo.hpp"

int main(int argc, char** argv) {
  tindali::nube::NubeDemo::Opciones op;
  bool con_puerto = false;
  std::string actualizacion;
  std::int64_t productos = 0, clientes = 0;
  // A count for the large-catalogue generator; false when it is not a whole non-negative integer.
  auto cantidad = [&](const char* texto, std::int64_t& destino) {
    const auto n = tindali::leer_entero_decimal(texto, 0, std::numeric_limits<std::int64_t>::max());
    if (n) destino = *n;
    return n.has_value();
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--puerto" && i + 1 < argc) {
      const auto n = tindali::leer_entero_decimal(argv[++i], 0, 65535);
      con_puerto = n.has_value();
      if (!n) break;
      op.puerto = static_cast<int>(*n);
    } else if (a == "--reconocer-repetidas") {
      op.reconocer_repetidas = true;
    } else if (a == "--actualizacion" && i + 1 < argc) {
      actualizacion = argv[++i];
    } else if (a == "--productos" && i + 1 < argc) {
      if (!cantidad(argv[++i], productos)) {
        con_puerto = false;
        break;
      }
    } else if (a == "--clientes" && i + 1 < argc) {
      if (!cantidad(argv[++i], clientes)) {
        con_puerto = false;
        break;
      }
    } else if (a == "--https" && i + 2 < argc) {
      op.cert = argv[++i];
      op.key = argv[++i];
    } else {
      con_puerto = false;
      break;
    }
  }
  if (!con_puerto) {
    std::cerr << "uso: nube-demo --puerto N [--https CERT KEY] [--actualizacion CARPETA] [--productos N --clientes M] "
                 "[--reconocer-repetidas]\n";
    return 2;
  }

  // Block the stop signals before any thread starts, then wait for one here.
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGINT);
  sigaddset(&senales, SIGTERM);
  sigaddset(&senales, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);

  tindali::nube::NubeDemo nube(op);
  if (productos > 0 || clientes > 0)
    nube.con_estado([&](tindali::nube::EstadoNube& e) { tindali::nube::generar_catalogo(e.catalogo, productos, clientes); });
  if (!actualizacion.empty() && !nube.preparar_actualizacion(actualizacion)) {
    std::cerr << "nube-demo: la carpeta de actualización no tiene version, paquete y firma: " << actualizacion << '\n';
    return 1;
  }
  if (!nube.iniciar()) {
    std::cerr << "nube-demo: no se pudo escuchar en 127.0.0.1:" << op.puerto << '\n';
    return 1;
  }
  std::cout << "api=" << nube.api() << '\n' << "web=" << nube.web() << std::endl;
  int senal = 0;
  sigwait(&senales, &senal);
  nube.detener();
  return 0;
}
