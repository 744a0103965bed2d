#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tindali {

// A small fixed pool of worker threads for the commands that wait on the network.
class PoolTrabajo {
public:
  explicit PoolTrabajo(unsigned hilos);
  ~PoolTrabajo();  // finishes the queued work, then joins (unless abandoned)
  PoolTrabajo(const PoolTrabajo&) = delete;
  PoolTrabajo& operator=(const PoolTrabajo&) = delete;

  void encolar(std::move_only_function<void()> trabajo);

  // For a process about to end: work not yet started is dropped, work running is left to finish on
  // its own (or to end with the process), and nothing waits for it.
  void abandonar();

private:
  struct Estado {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::move_only_function<void()>> cola;
    bool cerrando = false;
  };
  static void bucle(std::shared_ptr<Estado> e);
  // Shared with the workers, so that one still running after abandonar() never touches freed memory.
  std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
  std::vector<std::thread> hilos_;
};

}  // namespace tindali
