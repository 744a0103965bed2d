#pragma once
// A deadline kept by a thread of its own, for transports whose own time-outs bound each phase only
// (WinHTTP): when the deadline comes, `al_vencer` runs once (it cancels the exchange), unless the
// exchange ended first.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tindali {

class VigilantePlazo {
public:
  VigilantePlazo(std::chrono::steady_clock::time_point plazo, std::function<void()> al_vencer);
  ~VigilantePlazo();  // ends the watch; never waits for the deadline
  VigilantePlazo(const VigilantePlazo&) = delete;
  VigilantePlazo& operator=(const VigilantePlazo&) = delete;

  // Ends the watch: after it `al_vencer` never runs. True when it had already run.
  bool terminar();
  bool vencido() const;

private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool fin_ = false;
  bool vencido_ = false;
  std::function<void()> al_vencer_;
  std::thread hilo_;
};

}  // namespace tindali
