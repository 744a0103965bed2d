// pos-cmd: runs one command of the till against a data folder, as the window would.
//   pos-cmd --datos DIR [--api BASE] [--web BASE] [--ca FILE] NOMBRE [ARGS-JSON]
// Exit: 0 result on stdout; 1 command error on stderr; 2 usage; 3 start-up error.
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"
#include "plataforma/rutas.hpp"
#include "pos_cmd.hpp"

namespace {

int uso() {
  std::cerr << "uso: pos-cmd --datos DIR [--api BASE] [--web BASE] [--ca FILE] NOMBRE [ARGS-JSON]\n";
  return 2;
}

}  // namespace

// The arguments arrive in UTF-8 on every system (entrada.cpp of each system's folder).
int pos_cmd(int argc, char** argv) {
  using namespace tindali;
  Ajustes ajustes = ajustes_de_fabrica();
  std::string nombre, args_texto;
  bool hay_datos = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto valor = [&](auto& destino) {
      if (i + 1 >= argc) return false;
      if constexpr (std::is_same_v<std::decay_t<decltype(destino)>, std::filesystem::path>)
        destino = ruta_utf8(argv[++i]);
      else
        destino = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--datos") ok = hay_datos = valor(ajustes.carpeta_datos);
    else if (a == "--api") ok = valor(ajustes.api_base);
    else if (a == "--web") {
      std::string web;
      ok = valor(web);
      if (ok) usar_web(ajustes, std::move(web));
    }
    else if (a == "--ca") ok = valor(ajustes.ca_extra);
    else if (a.starts_with("--")) ok = false;
    else if (nombre.empty()) nombre = a;
    else if (args_texto.empty()) args_texto = a;
    else ok = false;
    if (!ok) return uso();
  }
  if (!hay_datos || nombre.empty() || ajustes.carpeta_datos.empty()) return uso();

  Json args = Json::object();
  if (!args_texto.empty()) {
    auto leido = leer_json(args_texto);
    if (!leido) {
      std::cerr << "ARGS-JSON no es JSON válido\n";
      return 2;
    }
    args = std::move(*leido);
  }

  auto nucleo = iniciar_nucleo(std::move(ajustes));
  if (!nucleo) {
    std::cerr << nucleo.error() << '\n';
    return 3;
  }
  std::promise<Respuesta> promesa;
  auto futuro = promesa.get_future();
  {
    Despachador despachador(tabla_comandos());
    despachador.registrar(*nucleo);
    despachador.despachar(nombre, args, [&promesa](Respuesta r) { promesa.set_value(std::move(r)); });
    futuro.wait();
  }
  auto r = futuro.get();
  if (!r) {
    std::cerr << r.error() << '\n';
    return 1;
  }
  std::cout << escribir_json(*r) << '\n';
  return 0;
}
