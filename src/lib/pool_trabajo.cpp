/*
 * Runs queued jobs on worker threads that share one state, its queue and closing flag guarded by
 * one mutex. The destructor lets the workers drain the queue and joins them; abandoning empties
 * the queue and detaches them.
 */
#include "lib/pool_trabajo.hpp"

namespace tindali {

PoolTrabajo::PoolTrabajo(unsigned hilos) {
  for (unsigned i = 0; i < hilos; ++i) hilos_.emplace_back([e = estado_] { bucle(e); });
}

PoolTrabajo::~PoolTrabajo() {
  {
    std::lock_guard l(estado_->m);
    estado_->cerrando = true;
  }
  estado_->cv.notify_all();
  for (auto& h : hilos_) h.join();
}

void PoolTrabajo::abandonar() {
  // Declared outside the locked block, so the dropped jobs are destroyed after the mutex is
  // released.
  std::deque<std::move_only_function<void()>> descartados;
  {
    std::lock_guard l(estado_->m);
    estado_->cerrando = true;
    descartados.swap(estado_->cola);
  }
  estado_->cv.notify_all();
  for (auto& h : hilos_) h.detach();
  // Leaves the destructor no detached thread to join, which would throw.
  hilos_.clear();
}

void PoolTrabajo::encolar(std::move_only_function<void()> trabajo) {
  {
    std::lock_guard l(estado_->m);
    if (estado_->cerrando) return;  // abandoned: nobody would run it
    estado_->cola.push_back(std::move(trabajo));
  }
  estado_->cv.notify_one();
}

void PoolTrabajo::bucle(std::shared_ptr<Estado> e) {
  for (;;) {
    std::move_only_function<void()> t;
    {
      std::unique_lock l(e->m);
      e->cv.wait(l, [&] { return e->cerrando || !e->cola.empty(); });
      // Closing alone does not stop a worker: it leaves only once the queue is empty.
      if (e->cola.empty()) return;
      t = std::move(e->cola.front());
      e->cola.pop_front();
    }
    t();
  }
}

}  // namespace tindali
