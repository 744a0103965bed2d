#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tindali {

// The variables that put a program on this user's screen (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY) and
// in their language (LANG), those that are set: what a program started for us elsewhere needs to
// open its window where ours was.
std::vector<std::pair<std::string, std::string>> entorno_grafico();

}  // namespace tindali
