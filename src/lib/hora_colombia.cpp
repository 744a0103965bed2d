/*
 * Shifts a UTC instant to Colombian time, splits it into calendar date and time of day for the
 * text, and takes the date from that same text.
 */
#include "lib/hora_colombia.hpp"

#include <fmt/format.h>

namespace tindali {

std::string hora_colombia(std::chrono::system_clock::time_point utc) {
  using namespace std::chrono;
  // floor rounds towards the past, before 1970 too; 03:00 UTC becomes 22:00 of the previous day.
  const auto local = floor<seconds>(utc) - hours(5);
  const auto dia = floor<days>(local);
  const year_month_day f{dia};
  const hh_mm_ss h{local - dia};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}-05:00", static_cast<int>(f.year()),
                     static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()), h.hours().count(),
                     h.minutes().count(), h.seconds().count());
}

std::string hoy_colombia(std::chrono::system_clock::time_point utc) { return hora_colombia(utc).substr(0, 10); }

}  // namespace tindali
