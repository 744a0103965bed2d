#pragma once
// A till with its own data folder, talking to an in-process simulated cloud on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "comun/carpeta_temporal.hpp"
#include "comun/tienda_prueba.hpp"
#include "db/config.hpp"
#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"
#include "nube_demo.hpp"

namespace tindali::pruebas {

class CajaConNube : public ::testing::Test {
protected:
  nube::NubeDemo nube;  // first: outlives the till's workers
  CarpetaTemporal carpeta;
  std::shared_ptr<Nucleo> nucleo;
  std::unique_ptr<Despachador> despachador;

  void SetUp() override {
    ASSERT_TRUE(nube.iniciar());
    abrir();
  }

  // (Re)opens the till; `ajustar` changes its built-in settings (time-outs, CA, API base).
  void abrir(const std::function<void(Ajustes&)>& ajustar = {}) {
    despachador.reset();
    nucleo.reset();
    Ajustes a = ajustes_en(carpeta.ruta());
    a.api_base = nube.api();
    if (ajustar) ajustar(a);
    auto n = iniciar_nucleo(a);
    ASSERT_TRUE(n) << n.error();
    nucleo = *n;
    despachador = std::make_unique<Despachador>(tabla_comandos(), 2);
    despachador->registrar(nucleo);
  }

  Respuesta correr(std::string_view nombre, const Json& args = Json::object()) {
    std::promise<Respuesta> promesa;
    auto futuro = promesa.get_future();
    despachador->despachar(nombre, args, [&promesa](Respuesta r) { promesa.set_value(std::move(r)); });
    if (futuro.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << nombre << " no terminó";
      std::abort();
    }
    return futuro.get();
  }

  Json entrar(const std::string& usuario = "cajero", const std::string& clave = "cajero123") {
    auto r = correr("iniciar_sesion", Json{{"identificador", usuario}, {"clave", clave}, {"local", false}});
    EXPECT_TRUE(r) << r.error();
    return r ? *r : Json();
  }

  std::optional<std::string> leer(const char* clave) {
    auto b = nucleo->base();
    auto v = config_leer(*b, clave);
    return v ? *v : std::nullopt;
  }

  void guardar(const char* clave, const std::string& valor) {
    auto b = nucleo->base();
    ASSERT_TRUE(config_guardar(*b, clave, valor));
  }

  void sql(const std::string& sentencias) {
    auto b = nucleo->base();
    auto r = b->lote(sentencias.c_str());
    ASSERT_TRUE(r) << r.error();
  }

  // A fault answered once or always on one path.
  void responder(const std::string& ruta, int estado, std::string cuerpo = "", int veces = 0) {
    nube::Falla f;
    f.estado = estado;
    f.cuerpo = std::move(cuerpo);
    f.veces = veces;
    nube.fallar(ruta, f);
  }

  // The server refuses connections from now on: the till is offline.
  void sin_red() { nube.detener(); }
};

}  // namespace tindali::pruebas
