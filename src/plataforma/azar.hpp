#pragma once
#include <cstdint>
#include <span>

namespace tindali {

// The system's cryptographically secure generator (keys, UUID v7 random bits).
class Azar {
public:
  virtual ~Azar() = default;
  virtual void llenar(std::span<std::uint8_t> destino) = 0;
};

class AzarSistema final : public Azar {
public:
  void llenar(std::span<std::uint8_t> destino) override;
};

}  // namespace tindali
