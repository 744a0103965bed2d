#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tindali {

// The path of `uri` when it is a document or file of the Windows window's own origin
// (https://tindali.example/...), without its query or fragment; absent for anything else (another
// host, a port, user information, another scheme, a look-alike host).
std::optional<std::string> ruta_propia(std::string_view uri);

// Whether a web message may be dispatched: only from a document of our own origin (WebView2 hands
// the host only the top-level document's messages).
inline bool es_documento_propio(std::string_view uri) { return ruta_propia(uri).has_value(); }

}  // namespace tindali
