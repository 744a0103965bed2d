#include "plataforma/azar.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace tindali {

void AzarSistema::llenar(std::span<std::uint8_t> destino) {
  std::size_t hecho = 0;
  while (hecho < destino.size()) {
    const ssize_t n = ::getrandom(destino.data() + hecho, destino.size() - hecho, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without secure randomness no key or id may be made: a fault of the machine, not a handled failure.
      std::abort();
    }
    hecho += static_cast<std::size_t>(n);
  }
}

}  // namespace tindali
