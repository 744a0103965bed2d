// Nothing stored is lost, nothing sent twice without cause: a few hundred sales stored while the cloud
// answers 500, times out, drops connections (before and after keeping the sale) and now and then revokes
// every token; walks of the queue and single uploads run alongside. The cloud does not recognise a
// repeated uuid_venta, so every upload it kept shows. Once it recovers, every sale is in the cloud, the
// queue is empty and every sale is 'SINCRONIZADA'; a sale was kept more than once only after an upload
// whose answer the till cannot have heard. Without faults, every sale arrives exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "integration/caja_con_nube.hpp"

namespace tindali {
namespace {

using namespace std::chrono_literals;
using pruebas::CajaConNube;

constexpr int kVentas = 300;
constexpr auto kLimite = 50s;  // the whole test, drain included

class SinPerdidas : public CajaConNube, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    ASSERT_TRUE(nube.iniciar());
    // Short client time-outs: the cloud's delays below outlast them.
    abrir([](Ajustes& a) {
      a.tiempo_post = 400ms;
      a.tiempo_otros = 2s;
    });
    entrar();
    sql("INSERT INTO producto (id, nombre, precio, existencia, id_producto) VALUES (1, 'Pan', 1000, 100000, 501);"
        "INSERT INTO monedero (id, nombre, tipo, orden, activo) VALUES (31, 'Caja', 'MENOR', 0, 1);");
  }

  // A cashier whose sign-in was ended signs in again; one at a time.
  void reingresar() {
    std::lock_guard g(ingreso_);
    if (leer("sesion")) return;
    auto r = correr("iniciar_sesion", Json{{"identificador", "cajero"}, {"clave", "cajero123"}, {"local", false}});
    if (r) ++reingresos_;
  }

  // The failures a till may meet here; any other text fails the test.
  void anotar(const Respuesta& r, const char* comando) {
    if (r) {
      const auto estado = r->value("estado", Json(nullptr));
      if (estado == "sin_red") ++sin_red_;
      if (estado == "error") ++errores_;
      return;
    }
    if (r.error() == "SESION_CERRADA") ++cierres_;
    if (r.error() == "SESION_CERRADA" || r.error() == "Inicia sesión") return reingresar();
    ADD_FAILURE() << comando << ": " << r.error();
  }

  std::mutex ingreso_;
  std::atomic<int> reingresos_{0}, sin_red_{0}, errores_{0}, cierres_{0};
};

TEST_P(SinPerdidas, CadaVentaLlegaYSoloSeRepiteTrasUnaRespuestaPerdida) {
  const bool con_fallas = GetParam();
  const auto inicio = std::chrono::steady_clock::now();
  const auto vencido = [&] { return std::chrono::steady_clock::now() - inicio > kLimite; };
  std::atomic<bool> vendiendo{true};
  std::mutex m_ultimas;
  std::vector<std::string> ultimas;

  // The cloud misbehaves in turns: a random kind of fault at a time, striking about half the uploads.
  std::thread caos([&] {
    std::mt19937 azar(7);
    int turno = 0;
    while (vendiendo && con_fallas) {
      nube::Falla f;
      f.probabilidad = 0.5;
      switch (azar() % 5) {
        case 0: f.estado = 500; f.cuerpo = R"({"mensaje":"Error interno"})"; break;
        case 1: f.demora = 600ms; break;                      // the till gives up; the cloud keeps the sale
        case 2: f.cortar = true; break;                       // dropped before the cloud sees it
        case 3: f.cortar = true; f.despues = true; break;     // kept by the cloud, answer lost
        default: f.estado = 503; f.despues = true; break;     // kept, then an error answered
      }
      nube.fallar("ventas/create-v2", f);
      if (++turno % 15 == 0) nube.revocar_tokens();
      std::this_thread::sleep_for(40ms);
    }
    nube.quitar_fallas();
  });

  std::thread caminante([&] {
    while (vendiendo && !vencido()) {
      anotar(correr("sincronizar_pendientes"), "sincronizar_pendientes");
      std::this_thread::sleep_for(15ms);
    }
  });

  std::thread subidor([&] {
    while (vendiendo && !vencido()) {
      std::string uuid;
      {
        std::lock_guard g(m_ultimas);
        if (!ultimas.empty()) {
          uuid = ultimas.back();
          ultimas.pop_back();
        }
      }
      if (uuid.empty()) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      anotar(correr("sincronizar_venta", Json{{"uuid", uuid}, {"revertirSiError", false}}), "sincronizar_venta");
    }
  });

  int guardadas = 0;
  while (guardadas < kVentas && !vencido()) {
    auto r = correr("guardar_venta", Json{{"items", Json::array({{{"id_producto", 1}, {"cantidad", 1 + guardadas % 3}}})},
                                          {"pagos", Json::array({{{"forma", "EFECTIVO"}, {"valor", 5000}}})},
                                          {"datos", Json::object()}});
    if (!r) {
      ASSERT_EQ(r.error(), "Inicia sesión para vender");
      reingresar();
      continue;
    }
    ++guardadas;
    {
      std::lock_guard g(m_ultimas);
      if (guardadas % 3 == 0) ultimas.push_back((*r)["uuid"]);
    }
    std::this_thread::sleep_for(15ms);  // a busy till, not a flood: uploads run while it sells
  }
  vendiendo = false;
  caos.join();
  caminante.join();
  subidor.join();
  ASSERT_EQ(guardadas, kVentas) << "no alcanzó a guardar las ventas a tiempo";

  // The cloud has recovered; delayed requests still in its hands finish meanwhile.
  std::int64_t pendientes = -1;
  while (pendientes != 0 && !vencido()) {
    reingresar();
    auto r = correr("sincronizar_pendientes");
    anotar(r, "sincronizar_pendientes");
    if (r && r->contains("pendientes")) pendientes = (*r)["pendientes"];
  }
  ASSERT_EQ(pendientes, 0);

  std::map<std::string, std::int64_t> locales;  // uuid -> id_nube
  {
    auto b = nucleo->base();
    auto s = b->preparar("SELECT uuid, COALESCE(id_nube, -1), sync_estado FROM venta");
    ASSERT_TRUE(s);
    while (auto f = s->paso()) {
      if (!*f) break;
      EXPECT_EQ(s->texto(2), "SINCRONIZADA") << s->texto(0);
      locales[std::string(s->texto(0))] = s->entero(1);
    }
  }
  ASSERT_EQ(locales.size(), static_cast<std::size_t>(kVentas));
  int repetidas = 0, envios = 0, perdidas = 0;
  nube.con_estado([&](nube::EstadoNube& e) {
    EXPECT_EQ(e.ventas.size(), locales.size());  // nothing the till does not have
    for (const auto& [uuid, id] : locales) {
      auto it = e.ventas.find(uuid);
      if (it == e.ventas.end()) {
        ADD_FAILURE() << "la nube no tiene " << uuid;
        continue;
      }
      const auto& v = it->second;
      // The till keeps the cloud id of the upload it heard accepted.
      EXPECT_NE(std::find(v.ids.begin(), v.ids.end(), id), v.ids.end()) << uuid;
      // Every upload kept beyond the first follows one whose answer the till may not have heard.
      EXPECT_LE(v.recibida, 1 + v.perdidas) << uuid;
      if (!con_fallas) {
        EXPECT_EQ(v.recibida, 1) << uuid;
      }
      envios += v.recibida;
      repetidas += v.recibida - 1;
      perdidas += v.perdidas;
    }
    return 0;
  });
  const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  std::cout << "sin pérdidas (" << (con_fallas ? "con fallas" : "sin fallas") << "): " << kVentas << " ventas, "
            << envios << " guardadas por la nube, " << repetidas << " repetidas, " << perdidas
            << " respuestas que la caja pudo no oír; la caja vio " << errores_ << " errores, " << sin_red_
            << " sin red, " << cierres_ << " cierres de sesión (" << reingresos_ << " reingresos); " << segundos << " s\n";
  RecordProperty("repetidas", repetidas);
  RecordProperty("perdidas", perdidas);
  RecordProperty("errores", errores_.load());
  RecordProperty("sin_red", sin_red_.load());
  RecordProperty("cierres", cierres_.load());
}

INSTANTIATE_TEST_SUITE_P(Nube, SinPerdidas, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "ConFallas" : "SinFallas"); });

}  // namespace
}  // namespace tindali
