#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tindali {

// Checks a minisign signature (the text of a .minisig file) over `datos` with libsodium.
// `clave_publica` is the 152-character form: the two-line minisign public-key file, base64-encoded.
// Both the legacy (Ed) and the pre-hashed (ED, BLAKE2b-512) signatures are accepted, and the
// trusted comment's global signature must verify too.
std::expected<void, std::string> verificar_minisign(std::span<const std::uint8_t> datos, std::string_view firma,
                                                    std::string_view clave_publica);

}  // namespace tindali
