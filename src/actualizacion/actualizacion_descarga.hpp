#pragma once
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace tindali {

struct OpcionesDescarga {
  std::string agente;                  // User-Agent
  bool permitir_local = false;         // plain HTTP to the loopback host (demo and tests only)
  std::filesystem::path ca_extra;      // tests: an extra trusted CA file
  std::chrono::seconds tiempo_total;   // whole transfer
  std::size_t maximo;                  // larger bodies are refused
};

// HTTPS only; plain HTTP to the loopback host only when `permitir_local` (the demo's local cloud, tests).
bool direccion_permitida(const std::string& url, bool permitir_local);

// One GET through the HTTP transport (certificate checks always on; no redirect followed).
// The error is the checker's own text: unreachable, non-success status, too large.
std::expected<std::string, std::string> descargar(const std::string& url, const OpcionesDescarga& op);

}  // namespace tindali
