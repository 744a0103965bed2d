#pragma once
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tindali {

// httplib's queue of accepted connections: a thread for each connection being served, up to
// `maximo`; beyond that, connections wait their turn. A connection holds its thread while its
// command runs (a slow kind B command waits for the cloud), and a client that opens a few idle or
// slow connections must not leave the page's own requests waiting behind them.
class ColaConexiones final : public httplib::TaskQueue {
public:
  explicit ColaConexiones(std::size_t maximo) : maximo_(maximo) {}
  ~ColaConexiones() override { shutdown(); }

  void enqueue(std::function<void()> tarea) override;
  void shutdown() override;  // serves what is queued, then joins

private:
  void trabajar();

  std::size_t maximo_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> pendientes_;
  std::vector<std::thread> hilos_;
  std::size_t libres_ = 0;
  bool cerrando_ = false;
};

}  // namespace tindali
