#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tindali {

// A small fixed pool of worker threads for the commands that wait on the network.
class PoolTrabajo {
public:
  explicit PoolTrabajo(unsigned hilos);
  ~PoolTrabajo();  // finishes the queued work, then joins
  PoolTrabajo(const PoolTrabajo&) = delete;
  PoolTrabajo& operator=(const PoolTrabajo&) = delete;

  void encolar(std::move_only_function<void()> trabajo);

private:
  void bucle();
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::move_only_function<void()>> cola_;
  bool cerrando_ = false;
  std::vector<std::thread> hilos_;
};

}  // namespace tindali
