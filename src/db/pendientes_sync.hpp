#pragma once
#include <cstdint>

#include "db/base.hpp"

namespace tindali {

// How many entries wait in the upload queue, whatever their kind.
Resultado<std::int64_t> pendientes_sync(Base& base);

}  // namespace tindali
