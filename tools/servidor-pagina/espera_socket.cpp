/*
 * Puts one deadline and one stop descriptor over socket waits and sends. enviar_socket tries to
 * send first and turns to esperar_socket only when the socket has no room.
 */
#include "espera_socket.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace tindali {

bool esperar_socket(int sock, int parada, short eventos, RelojSocket::time_point hasta) {
  for (;;) {
    const auto ahora = RelojSocket::now();
    // Rounded up: 0.4 ms left becomes 1, where 0 would end the wait early.
    const auto resta = hasta > ahora ? std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora).count() : 0;
    pollfd fds[2] = {{sock, eventos, 0}, {parada, POLLIN, 0}};
    // Long waits go in slices of at most 60 s, which also keeps the value within an int.
    const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(resta, 60'000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents) return false;
    if (fds[0].revents) return true;  // ready, or an error the next call reports
    if (resta <= 0) return false;
  }
}

bool enviar_socket(int sock, int parada, std::string_view bytes, RelojSocket::time_point hasta) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // A partial send leaves the rest in the view; after a false, some bytes may already have
      // gone out.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!esperar_socket(sock, parada, POLLOUT, hasta)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace tindali
