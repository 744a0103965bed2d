// Deadlines kept by a thread of their own: the transport's watch and the spooler's bounded calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "api/vigilante_plazo.hpp"
#include "impresion/con_plazo.hpp"

namespace tindali {
namespace {

using namespace std::chrono_literals;

TEST(VigilantePlazo, VenceUnaVezSalvoQueSeTermineAntes) {
  std::atomic<int> veces{0};
  {
    VigilantePlazo v(std::chrono::steady_clock::now() + 50ms, [&] { ++veces; });
    for (int i = 0; i < 500 && !v.vencido(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(v.terminar());
  }
  EXPECT_EQ(veces, 1);
  {
    VigilantePlazo v(std::chrono::steady_clock::now() + 1h, [&] { ++veces; });
    EXPECT_FALSE(v.terminar());
  }  // ending the watch does not wait for the hour
  EXPECT_EQ(veces, 1);
}

TEST(ConPlazo, RespuestaATiempoOSeguirSinElla) {
  EXPECT_EQ(con_plazo(5s, [] { return 42; }), 42);
  auto soltar = std::make_shared<std::latch>(1);
  const auto inicio = std::chrono::steady_clock::now();
  auto r = con_plazo(100ms, [soltar] {
    soltar->wait();  // a spooler that does not answer
    return 7;
  });
  EXPECT_FALSE(r);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
  soltar->count_down();  // the abandoned call ends on its own
}

}  // namespace
}  // namespace tindali
