#pragma once
#include <string_view>

namespace tindali {

// The system this build runs on, as the update manifest names it ("linux-x86_64", "windows-x86_64"):
// fixed by CMake for the target it builds for.
inline constexpr std::string_view kSistema = TINDALI_SISTEMA;

}  // namespace tindali
