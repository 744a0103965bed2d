#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "db/base.hpp"

namespace tindali {

// Checkpoints of the write-ahead log, off the sale path. The till's connection never checkpoints
// (SQLite's automatic checkpoint ran inside a commit now and then, a 23-55 ms wait on 1 % of sales):
// after each of its commits it only reports the log's size here. A thread with a connection of its
// own then copies the log into the database with a PASSIVE checkpoint, which never blocks a writer:
// after a quiet moment (no commit for kCalma), or at once when the log has grown past kGrande pages
// (a catalogue download). It never takes the core's lock.
class PuntosControl {
public:
  static constexpr std::chrono::milliseconds kCalma{1000};
  static constexpr int kGrande = 2000;

  explicit PuntosControl(Base conexion);
  ~PuntosControl();
  PuntosControl(const PuntosControl&) = delete;
  PuntosControl& operator=(const PuntosControl&) = delete;

  // After every commit of the till's connection: the pages now in the log.
  void tras_commit(int paginas);
  // Checkpoints that copied the whole log so far (tests and measurements).
  std::int64_t completos() const;

private:
  void bucle();

  Base conexion_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool fin_ = false;
  int paginas_ = 0;
  std::uint64_t commits_ = 0;
  std::int64_t completos_ = 0;
  std::chrono::steady_clock::time_point ultimo_{};
  std::chrono::steady_clock::time_point reintento_{};
  std::thread hilo_;  // last: started once everything above exists
};

}  // namespace tindali
