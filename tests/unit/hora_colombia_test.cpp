#include <gtest/gtest.h>

#include "lib/hora_colombia.hpp"

namespace tindali {
namespace {

using namespace std::chrono;

TEST(HoraColombia, UtcMenosCincoHorasConCerosYSufijo) {
  struct Caso {
    system_clock::time_point utc;
    const char* esperado;
  };
  const Caso casos[] = {
      // Before 05:00 UTC it is still the previous day in Colombia, across a year's end too.
      {sys_days{year{2026} / 1 / 1} + hours(3) + minutes(4) + seconds(5), "2025-12-31T22:04:05-05:00"},
      {sys_days{year{2026} / 3 / 2} + hours(5), "2026-03-02T00:00:00-05:00"},
      {sys_days{year{2024} / 3 / 1} + hours(4) + minutes(59) + seconds(59), "2024-02-29T23:59:59-05:00"},
      // Fractions of a second are dropped, not rounded up.
      {sys_days{year{2026} / 7 / 9} + hours(17) + minutes(8) + seconds(9) + milliseconds(999),
       "2026-07-09T12:08:09-05:00"},
  };
  for (const auto& c : casos) {
    const auto h = hora_colombia(c.utc);
    EXPECT_EQ(h, c.esperado);
    EXPECT_EQ(h.size(), 25u);
    EXPECT_EQ(hoy_colombia(c.utc), h.substr(0, 10));
  }
}

}  // namespace
}  // namespace tindali
