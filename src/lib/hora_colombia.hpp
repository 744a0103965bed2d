#pragma once
#include <chrono>
#include <string>

namespace tindali {

// Colombia keeps UTC-5 all year (no daylight saving), so its time is the UTC clock minus 5 hours,
// written "AAAA-MM-DDTHH:MM:SS-05:00" (25 characters).
std::string hora_colombia(std::chrono::system_clock::time_point utc);
// Today in Colombia: the first 10 characters of hora_colombia, "AAAA-MM-DD".
std::string hoy_colombia(std::chrono::system_clock::time_point utc);

}  // namespace tindali
