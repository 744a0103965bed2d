// A call that may hang, bounded by a deadline (the Windows spooler's calls).
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

#include "impresion/con_plazo.hpp"

namespace tindali {
namespace {

using namespace std::chrono_literals;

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
