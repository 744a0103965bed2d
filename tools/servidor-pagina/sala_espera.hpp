#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <thread>

namespace tindali {

// Connections with no request on the way wait here, watched by one thread, instead of holding a
// worker each: a client that opens hundreds of idle connections takes no thread from the page's
// requests. When one becomes readable it is handed back (`lista`); one quiet for its whole wait is
// closed; past `maximo` the one that has waited longest is closed to make room.
class SalaEspera {
public:
  using Reloj = std::chrono::steady_clock;
  // `quedan`: the requests the connection may still make.
  using Lista = std::function<void(int socket, std::size_t quedan)>;

  // `parada`: a descriptor that becomes readable when the server stops; every connection still
  // waiting is then closed.
  SalaEspera(std::size_t maximo, std::chrono::milliseconds espera, int parada, Lista lista);
  ~SalaEspera();
  SalaEspera(const SalaEspera&) = delete;
  SalaEspera& operator=(const SalaEspera&) = delete;

  // Takes the connection, quiet since `desde` (its last answer sent, or its arrival); closes it
  // when the room has stopped.
  void dejar(int socket, std::size_t quedan, Reloj::time_point desde);
  // Closes every waiting connection; no connection is handed back after it returns. The stop
  // descriptor must be readable already.
  void parar();

private:
  struct Espera {
    int socket;
    std::size_t quedan;
    Reloj::time_point desde;
  };
  void vigilar();
  void cerrar(std::uint64_t clave);  // with m_ held
  void cerrar_primera() { cerrar(orden_.begin()->second); }
  // Takes it out of the room and of epoll; answers it.
  Espera sacar(std::uint64_t clave);

  std::size_t maximo_;
  std::chrono::milliseconds espera_;
  Lista lista_;
  int epoll_;
  std::mutex m_;
  // The key (never 0, which is the stop) is what epoll reports, so an event for a connection closed
  // in the meantime, whose descriptor may already be someone else's, finds nothing.
  std::map<std::uint64_t, Espera> esperando_;
  // Quiet longest first: every connection may stay quiet as long, so the first is also the first
  // to expire.
  std::set<std::pair<Reloj::time_point, std::uint64_t>> orden_;
  std::uint64_t siguiente_ = 1;
  bool parada_ = false;
  std::thread hilo_;
};

}  // namespace tindali
