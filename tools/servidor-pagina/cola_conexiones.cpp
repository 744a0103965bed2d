/*
 * Runs tasks on threads started as demand grows. encolar puts a task in the shared deque under m_
 * and starts a thread or signals a waiting one; trabajar takes tasks in arrival order and runs
 * them with m_ released.
 */
#include "cola_conexiones.hpp"

namespace tindali {
namespace {
thread_local bool tg_rechazando = false;
}  // namespace

bool ColaConexiones::rechazando() { return tg_rechazando; }

bool ColaConexiones::encolar(std::function<void()> tarea) {
  {
    std::lock_guard l(m_);
    if (cerrando_) return false;
    // Queued tasks beyond the threads that will take them (free, starting, or still to start) wait.
    if (pendientes_.size() < libres_ + iniciando_ + (maximo_ - hilos_.size()) + en_espera_) {
      pendientes_.push_back(std::move(tarea));
      if (pendientes_.size() > libres_ + iniciando_ && hilos_.size() < maximo_) {
        ++iniciando_;
        hilos_.emplace_back([this] { trabajar(); });
      } else {
        cv_.notify_one();
      }
      return true;
    }
  }
  // With maximo_ 2, both threads busy and en_espera_ 1, one task waits and the next one runs here.
  tg_rechazando = true;
  tarea();
  tg_rechazando = false;
  return true;
}

void ColaConexiones::cerrar() {
  std::vector<std::thread> hilos;
  {
    std::lock_guard l(m_);
    cerrando_ = true;
    // Swapped out so that a second call, such as the destructor's, joins nothing; the joins happen
    // outside m_, which the threads need to finish.
    hilos.swap(hilos_);
  }
  cv_.notify_all();
  for (auto& h : hilos) h.join();
}

void ColaConexiones::trabajar() {
  std::unique_lock l(m_);
  --iniciando_;
  for (;;) {
    ++libres_;
    cv_.wait(l, [this] { return !pendientes_.empty() || cerrando_; });
    --libres_;
    if (pendientes_.empty()) return;
    auto tarea = std::move(pendientes_.front());
    pendientes_.pop_front();
    l.unlock();
    tarea();
    l.lock();
  }
}

}  // namespace tindali
