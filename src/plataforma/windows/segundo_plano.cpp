#include "plataforma/segundo_plano.hpp"

#include <windows.h>

#include <thread>

namespace tindali {

void en_segundo_plano(const std::function<void()>& trabajo) {
  // A thread of its own, like on Linux: the lowered priority dies with it, never reaching a pool thread.
  std::thread hilo([&trabajo] {
    (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    trabajo();
  });
  hilo.join();
}

}  // namespace tindali
