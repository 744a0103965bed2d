#include "api/vigilante_plazo.hpp"

namespace tindali {

VigilantePlazo::VigilantePlazo(std::chrono::steady_clock::time_point plazo, std::function<void()> al_vencer)
    : al_vencer_(std::move(al_vencer)) {
  hilo_ = std::thread([this, plazo] {
    std::unique_lock l(m_);
    if (cv_.wait_until(l, plazo, [this] { return fin_; })) return;
    // Under the lock: terminar() cannot return (and the exchange's handles cannot go) while it runs.
    vencido_ = true;
    al_vencer_();
  });
}

bool VigilantePlazo::terminar() {
  std::lock_guard l(m_);
  fin_ = true;
  cv_.notify_all();
  return vencido_;
}

bool VigilantePlazo::vencido() const {
  std::lock_guard l(m_);
  return vencido_;
}

VigilantePlazo::~VigilantePlazo() {
  terminar();
  hilo_.join();
}

}  // namespace tindali
