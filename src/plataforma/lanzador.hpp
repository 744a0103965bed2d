#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tindali {

// Starts `programa` in its own session, detached from this process and its terminal, so it outlives
// us (the update installer replaces the running program). Fails when it cannot be started.
std::expected<void, std::string> lanzar_desacoplado(const std::filesystem::path& programa,
                                                    const std::vector<std::string>& argumentos);

}  // namespace tindali
