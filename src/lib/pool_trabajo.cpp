#include "lib/pool_trabajo.hpp"

namespace tindali {

PoolTrabajo::PoolTrabajo(unsigned hilos) {
  for (unsigned i = 0; i < hilos; ++i) hilos_.emplace_back([this] { bucle(); });
}

PoolTrabajo::~PoolTrabajo() {
  {
    std::lock_guard l(m_);
    cerrando_ = true;
  }
  cv_.notify_all();
  for (auto& h : hilos_) h.join();
}

void PoolTrabajo::encolar(std::move_only_function<void()> trabajo) {
  {
    std::lock_guard l(m_);
    cola_.push_back(std::move(trabajo));
  }
  cv_.notify_one();
}

void PoolTrabajo::bucle() {
  for (;;) {
    std::move_only_function<void()> t;
    {
      std::unique_lock l(m_);
      cv_.wait(l, [this] { return cerrando_ || !cola_.empty(); });
      if (cola_.empty()) return;
      t = std::move(cola_.front());
      cola_.pop_front();
    }
    t();
  }
}

}  // namespace tindali
