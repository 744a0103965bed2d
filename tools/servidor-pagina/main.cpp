// servidor-pagina: the embedded page and its commands over HTTP on 127.0.0.1, for browser tests and
// for a newcomer without a display.
//   servidor-pagina --datos DIR [--api BASE] [--web BASE] [--ca FILE] [--puerto N] [--peticiones]
// --peticiones: the page sends every command as a request of its own, never over the channel.
// First line of stdout: the one address to open, http://127.0.0.1:PORT/#t=TOKEN. Serves until killed.
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "comandos/comandos.hpp"
#include "lib/entero_decimal.hpp"
#include "nucleo/despachador.hpp"
#include "nucleo/nucleo.hpp"
#include "servidor_pagina.hpp"

namespace {

int uso() {
  std::cerr << "uso: servidor-pagina --datos DIR [--api BASE] [--web BASE] [--ca FILE] [--puerto N] [--peticiones]\n";
  return 2;
}

std::string token_nuevo(tindali::Azar& azar) {
  std::uint8_t bytes[32];
  azar.llenar(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (auto b : bytes) t += {kHex[b >> 4], kHex[b & 15]};
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tindali;
  Ajustes ajustes = ajustes_de_fabrica();
  int puerto = 0;
  bool hay_datos = false;
  bool peticiones = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--peticiones") {
      peticiones = true;
      continue;
    }
    if (i + 1 >= argc) return uso();
    const std::string v = argv[++i];
    if (a == "--datos") ajustes.carpeta_datos = v, hay_datos = !v.empty();
    else if (a == "--api") ajustes.api_base = v;
    else if (a == "--web") usar_web(ajustes, v);
    else if (a == "--ca") ajustes.ca_extra = v;
    else if (a == "--puerto") {
      const auto n = leer_entero_decimal(v, 0, 65535);
      if (!n) return uso();
      puerto = static_cast<int>(*n);
    } else return uso();
  }
  if (!hay_datos) return uso();

  auto nucleo = iniciar_nucleo(ajustes);
  if (!nucleo) {
    std::cerr << nucleo.error() << '\n';
    return 3;
  }
  Despachador despachador(tabla_comandos());
  despachador.registrar(*nucleo);
  AzarSistema azar;
  ServidorPagina servidor(despachador, ajustes, token_nuevo(azar));
  if (peticiones) servidor.sin_canal();
  auto elegido = servidor.escuchar(puerto);
  if (!elegido) {
    std::cerr << elegido.error() << '\n';
    return 1;
  }
  std::cout << "http://127.0.0.1:" << *elegido << "/#t=" << servidor.token() << std::endl;
  servidor.servir();
  return 0;
}
