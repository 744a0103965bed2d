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

// The connections with a request to serve: a thread for each connection being served, up to
// `maximo`; beyond that, connections wait their turn, up to `en_espera` of them. A connection holds
// its thread while its request is read and its command runs (a slow kind B command waits for the
// cloud); one with nothing to say waits elsewhere (SalaEspera), without a thread.
class ColaConexiones {
public:
  ColaConexiones(std::size_t maximo, std::size_t en_espera) : maximo_(maximo), en_espera_(en_espera) {}
  ~ColaConexiones() { cerrar(); }

  // Queues the task; past the waiting bound it runs at once on the caller's thread with
  // rechazando() true, so that it only turns its connection away. False once closed (not run).
  bool encolar(std::function<void()> tarea);
  void cerrar();  // serves what is queued, then joins

  // Within a task run past the waiting bound.
  static bool rechazando();

private:
  void trabajar();

  std::size_t maximo_;
  std::size_t en_espera_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> pendientes_;
  std::vector<std::thread> hilos_;
  std::size_t libres_ = 0;
  std::size_t iniciando_ = 0;  // threads made for a task, not yet waiting for one
  bool cerrando_ = false;
};

// What httplib's accepting loop is given: its tasks go to a queue that outlives the loop (the
// waiting room hands connections back to it), and the loop's end closes it.
class ColaPrestada final : public httplib::TaskQueue {
public:
  explicit ColaPrestada(ColaConexiones& cola) : cola_(cola) {}
  void enqueue(std::function<void()> tarea) override { cola_.encolar(std::move(tarea)); }
  void shutdown() override { cola_.cerrar(); }

private:
  ColaConexiones& cola_;
};

}  // namespace tindali
