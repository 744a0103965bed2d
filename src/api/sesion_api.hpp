#pragma once
#include <string>

#include "db/base.hpp"
#include "nucleo/ajustes.hpp"

namespace tindali {

struct SesionApi {
  std::string base;
  std::string token;
};

// The address and access token of the stored sign-in; "Inicia sesión" when none is stored.
// The caller holds the core's lock.
Resultado<SesionApi> sesion_api(Base& base, const Ajustes& ajustes);

}  // namespace tindali
