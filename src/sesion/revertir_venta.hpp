#pragma once
#include <string_view>

#include "db/base.hpp"

namespace tindali {

// Undoes a stored sale the cloud refused, so the cashier can correct it: gives back its stock and sales
// counters and removes its queue entry, payments, lines and the sale, in one transaction. Only a sale
// whose every upload so far was a definite refusal ('ERROR') is undone; any other (missing, accepted,
// or one whose fate in the cloud nobody knows) is left alone and answers false. The caller holds the lock.
Resultado<bool> revertir_venta(Base& base, std::string_view uuid);

}  // namespace tindali
