#include "sala_espera.hpp"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace tindali {

SalaEspera::SalaEspera(std::size_t maximo, std::chrono::milliseconds espera, int parada, Lista lista)
    : maximo_(maximo), espera_(espera), lista_(std::move(lista)), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, parada, &ev);
  hilo_ = std::thread([this] { vigilar(); });
}

SalaEspera::~SalaEspera() {
  parar();
  ::close(epoll_);
}

SalaEspera::Espera SalaEspera::sacar(std::uint64_t clave) {
  const auto it = esperando_.find(clave);
  const Espera e = it->second;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, e.socket, nullptr);
  orden_.erase({e.desde, clave});
  esperando_.erase(it);
  return e;
}

void SalaEspera::cerrar(std::uint64_t clave) {
  const int s = sacar(clave).socket;
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

void SalaEspera::dejar(int socket, std::size_t quedan, Reloj::time_point desde) {
  std::lock_guard l(m_);
  if (parada_) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return;
  }
  const auto clave = siguiente_++;
  esperando_.emplace(clave, Espera{socket, quedan, desde});
  orden_.emplace(desde, clave);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
  ev.data.u64 = clave;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &ev) != 0) return cerrar(clave);
  while (esperando_.size() > maximo_) cerrar_primera();
}

void SalaEspera::parar() {
  {
    std::lock_guard l(m_);
    parada_ = true;
    while (!esperando_.empty()) cerrar_primera();
  }
  // The watcher wakes on the stop descriptor, which the server made readable first.
  if (hilo_.joinable() && hilo_.get_id() != std::this_thread::get_id()) hilo_.join();
}

void SalaEspera::vigilar() {
  epoll_event eventos[64];
  std::vector<std::pair<int, std::size_t>> listas;
  for (;;) {
    int plazo = -1;
    {
      std::lock_guard l(m_);
      if (parada_) break;
      if (!esperando_.empty()) {
        const auto resta = orden_.begin()->first + espera_ - Reloj::now();
        plazo = static_cast<int>(std::clamp<long long>(
            std::chrono::ceil<std::chrono::milliseconds>(resta).count(), 0, 60'000));
      }
    }
    const int n = ::epoll_wait(epoll_, eventos, 64, plazo);
    if (n < 0 && errno != EINTR) break;
    listas.clear();
    {
      std::lock_guard l(m_);
      for (int i = 0; i < n; ++i) {
        if (eventos[i].data.u64 == 0) parada_ = true;
        if (!esperando_.contains(eventos[i].data.u64)) continue;
        const Espera e = sacar(eventos[i].data.u64);
        listas.emplace_back(e.socket, e.quedan);
      }
      if (parada_) {
        while (!esperando_.empty()) cerrar_primera();
        for (auto [s, q] : listas) {
          ::shutdown(s, SHUT_RDWR);
          ::close(s);
        }
        break;
      }
      const auto ahora = Reloj::now();
      while (!orden_.empty() && orden_.begin()->first + espera_ <= ahora) cerrar_primera();
    }
    for (auto [s, q] : listas) lista_(s, q);
  }
  std::lock_guard l(m_);
  parada_ = true;
  while (!esperando_.empty()) cerrar_primera();
}

}  // namespace tindali
