#include "plataforma/azar.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>

namespace tindali {

void AzarSistema::llenar(std::span<std::uint8_t> destino) {
  std::size_t hecho = 0;
  while (hecho < destino.size()) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(destino.size() - hecho, 1u << 20));
    // Without secure randomness no key or id may be made: a fault of the machine, not a handled failure.
    if (BCryptGenRandom(nullptr, destino.data() + hecho, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) std::abort();
    hecho += n;
  }
}

}  // namespace tindali
