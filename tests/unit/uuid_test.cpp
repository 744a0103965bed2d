/*
 * Checks uuid_v7 against exact strings with fixed random bytes, then checks form, order and
 * uniqueness with the system generator. Both tests pass the time in, so neither reads the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <vector>

#include "lib/uuid.hpp"

namespace tindali {
namespace {

using namespace std::chrono;

// Hands out the given bytes, in order.
class AzarFijo final : public Azar {
public:
  explicit AzarFijo(std::vector<std::uint8_t> b) : b_(std::move(b)) {}
  void llenar(std::span<std::uint8_t> d) override {
    // Wraps around, so {0xFF} alone fills a span of any length; the list must not be empty. i_
    // carries over between calls.
    for (auto& x : d) x = b_[i_++ % b_.size()];
  }

private:
  std::vector<std::uint8_t> b_;
  std::size_t i_ = 0;
};

TEST(UuidV7, TiempoVersionVarianteYAzar) {
  struct Caso {
    std::int64_t ms;
    std::vector<std::uint8_t> azar;
    const char* esperado;
  };
  // In the first case 0x0C becomes 7c because the version takes its high four bits, and 0x18
  // becomes 98 because the variant sets its top two bits to 10.
  const Caso casos[] = {
      // The example of RFC 9562, appendix A.6.
      {0x017F22E279B0, {0x0C, 0xC3, 0x18, 0xC4, 0xDC, 0x0C, 0x0C, 0x07, 0x39, 0x8F},
       "017f22e2-79b0-7cc3-98c4-dc0c0c07398f"},
      // All random bits set: only the version and variant bits are forced.
      {0, {0xFF}, "00000000-0000-7fff-bfff-ffffffffffff"},
      {0x07FFFFFFFFFF, {0x00}, "07ffffff-ffff-7000-8000-000000000000"},
  };
  for (const auto& c : casos) {
    AzarFijo azar(c.azar);
    EXPECT_EQ(uuid_v7(system_clock::time_point(milliseconds(c.ms)), azar), c.esperado);
  }
}

TEST(UuidV7, ConElGeneradorDelSistemaSonDistintosYOrdenadosPorTiempo) {
  AzarSistema azar;
  const std::regex forma("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::vector<std::string> ids;
  for (int i = 0; i < 200; ++i)
    ids.push_back(uuid_v7(system_clock::time_point(milliseconds(1'780'000'000'000 + i)), azar));
  for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, forma)) << id;
  // Each id has its own millisecond at the front, so random bits never decide the order.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

}  // namespace
}  // namespace tindali
