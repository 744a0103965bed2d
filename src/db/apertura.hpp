#pragma once
#include <filesystem>

#include "db/base.hpp"
#include "plataforma/proteccion_clave.hpp"

namespace tindali {

// The start-up step: key file, key, conversion of a plain file, keying, pragmas, schema ladder.
// The error is the exact text the program stops with.
Resultado<Base> abrir_base(const std::filesystem::path& carpeta_datos, ProteccionClave& proteccion, Azar& azar);

// The key as SQLCipher's raw-key blob literal: x'<64 lower-case hex digits>'.
std::string literal_clave(std::span<const std::uint8_t> clave);

}  // namespace tindali
