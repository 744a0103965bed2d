#pragma once
#include <string_view>

namespace tindali {

// The script the Windows window adds at document creation (app/puente_webview2.js, built in).
std::string_view guion_puente_webview2();

}  // namespace tindali
