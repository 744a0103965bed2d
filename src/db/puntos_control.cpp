#include "db/puntos_control.hpp"

#include <algorithm>

namespace tindali {

PuntosControl::PuntosControl(Base conexion) : conexion_(std::move(conexion)), hilo_([this] { bucle(); }) {}

PuntosControl::~PuntosControl() {
  {
    std::lock_guard l(m_);
    fin_ = true;
  }
  cv_.notify_all();
  hilo_.join();
}

void PuntosControl::tras_commit(int paginas) {
  {
    std::lock_guard l(m_);
    paginas_ = paginas;
    ++commits_;
    ultimo_ = std::chrono::steady_clock::now();
  }
  if (paginas >= kGrande) cv_.notify_all();
}

std::int64_t PuntosControl::completos() const {
  std::lock_guard l(m_);
  return completos_;
}

void PuntosControl::bucle() {
  using reloj = std::chrono::steady_clock;
  std::unique_lock l(m_);
  for (;;) {
    cv_.wait(l, [&] { return fin_ || paginas_ > 0; });
    // A large log is copied at once; a small one after a quiet moment. Either way not before the
    // retry time that an incomplete attempt set.
    auto cuando = [&] { return std::max(reintento_, paginas_ >= kGrande ? reloj::time_point{} : ultimo_ + kCalma); };
    while (!fin_ && paginas_ > 0 && reloj::now() < cuando()) cv_.wait_until(l, cuando());
    if (fin_) return;
    if (paginas_ == 0) continue;
    const auto vistos = commits_;
    l.unlock();
    int en_log = 0, copiadas = 0;
    const int rc = sqlite3_wal_checkpoint_v2(conexion_.crudo(), "main", SQLITE_CHECKPOINT_PASSIVE, &en_log, &copiadas);
    l.lock();
    if (rc == SQLITE_OK && copiadas >= en_log) {
      ++completos_;
      if (commits_ == vistos) paginas_ = 0;
    } else {
      // A reader still needed part of the log, or the disk failed: try again after another pause.
      reintento_ = reloj::now() + kCalma;
    }
  }
}

}  // namespace tindali
