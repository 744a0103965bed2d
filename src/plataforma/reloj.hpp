#pragma once
#include <chrono>

namespace tindali {

// Clocks are injected so tests can fix "now" (sales dated, "today" filters, timings).
class Reloj {
public:
  virtual ~Reloj() = default;
  virtual std::chrono::system_clock::time_point ahora_utc() const = 0;
  virtual std::chrono::steady_clock::time_point monotono() const = 0;
};

class RelojSistema final : public Reloj {
public:
  std::chrono::system_clock::time_point ahora_utc() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point monotono() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace tindali
