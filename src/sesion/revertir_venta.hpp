#pragma once
#include <string_view>

#include "db/base.hpp"

namespace tindali {

// Undoes a stored sale the cloud refused, so the cashier can correct it: gives back its stock and sales
// counters and removes its queue entry, payments, lines and the sale, in one transaction. A missing or
// already accepted ('SINCRONIZADA') sale is left alone and answers false. The caller holds the lock.
Resultado<bool> revertir_venta(Base& base, std::string_view uuid);

}  // namespace tindali
