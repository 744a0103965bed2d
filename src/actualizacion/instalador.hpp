#pragma once
// What differs between systems once an update's installer is downloaded and its signature verified:
// what an installer of this system looks like, and how it is started. One file per system (linux/,
// windows/), chosen by CMake.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "nucleo/ajustes.hpp"

namespace tindali {

// The installer's file name in the private folder (its signature beside it, with ".minisig" added).
std::string_view nombre_instalador();

// Before anything is written: the verified bytes are an installer of this system, and this system
// can start one. The error is the text for the cashier.
std::expected<void, std::string> comprobar_instalador(const Ajustes& ajustes, std::string_view bytes);

// Starts the installer written at `instalador` (with its signature beside it) and, once it has taken
// over, calls `terminar` (which ends the process). Any failure leaves the till running.
std::expected<void, std::string> lanzar_instalador(const Ajustes& ajustes, const std::filesystem::path& instalador,
                                                   const std::function<void()>& terminar);

}  // namespace tindali
