#pragma once
#include <cstdint>
#include <optional>

#include "db/base.hpp"

namespace tindali {

// The wallet a payment without one goes to: the active 'MENOR' (cash box) wallet with the lowest
// `orden`, else the active wallet with the lowest `orden`; none when there is no active wallet or the
// read fails. The caller holds the core's lock.
std::optional<std::int64_t> monedero_por_defecto(Base& base);

}  // namespace tindali
