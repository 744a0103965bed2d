#include "plataforma/segundo_plano.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace tindali {

void en_segundo_plano(const std::function<void()>& trabajo) {
  // A thread of its own: on Linux the priority is per thread and cannot be raised back without
  // privileges, so a pool thread must not be lowered.
  std::thread hilo([&trabajo] {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    trabajo();
  });
  hilo.join();
}

}  // namespace tindali
