#pragma once
#include <chrono>
#include <string>

#include "plataforma/azar.hpp"

namespace tindali {

// A UUID of version 7 (RFC 9562): 48 bits of Unix time in milliseconds, the version and variant
// bits, and 74 bits from the secure generator; 36 lower-case characters, 8-4-4-4-12. Ids made on
// the till sort by creation time and never need the cloud to be unique.
std::string uuid_v7(std::chrono::system_clock::time_point ahora, Azar& azar);

}  // namespace tindali
