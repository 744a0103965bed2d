/*
 * Lays out 16 bytes, time first and random bits after, then prints them as hexadecimal text.
 */
#include "lib/uuid.hpp"

#include <array>
#include <cstdint>

namespace tindali {

std::string uuid_v7(std::chrono::system_clock::time_point ahora, Azar& azar) {
  using namespace std::chrono;
  const auto ms_firmado = duration_cast<milliseconds>(ahora.time_since_epoch()).count();
  // A clock before 1970 has no 48-bit time: it counts as the epoch rather than wrapping.
  const std::uint64_t ms = ms_firmado < 0 ? 0 : static_cast<std::uint64_t>(ms_firmado) & 0xFFFF'FFFF'FFFFull;

  std::array<std::uint8_t, 16> b{};
  // Fills bytes 6 to 15; the version and variant must be set afterwards, since they overwrite the
  // top bits of bytes 6 and 8.
  azar.llenar(std::span(b).subspan(6));
  // Most significant byte first (shift 40 for i = 0, 0 for i = 5), so that text order follows time
  // order.
  for (int i = 0; i < 6; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  b[6] = static_cast<std::uint8_t>(0x70 | (b[6] & 0x0F));  // version 7
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3F));  // variant 10

  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 0x0F];
  }
  return s;
}

}  // namespace tindali
