#pragma once
#include <string_view>

#include "db/base.hpp"
#include "impresion/tiquete.hpp"

namespace tindali {

// The receipt content of a stored sale, read on the locked connection. Fails with the database's text
// when the sale, its lines, taxes or payments cannot be read; customer, branch, sign-in and employee
// data that cannot be read fall back to defaults.
Resultado<DatosTiquete> reunir_tiquete(Base& base, std::string_view uuid, Bytes logo);

}  // namespace tindali
