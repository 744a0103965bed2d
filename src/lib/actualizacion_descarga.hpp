#pragma once
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace tindali {

struct OpcionesDescarga {
  std::string agente;                  // User-Agent
  std::filesystem::path ca_extra;      // tests: an extra trusted CA file
  std::chrono::seconds tiempo_total;   // whole transfer
  std::size_t maximo;                  // larger bodies are refused
};

// HTTPS only, except plain HTTP to the loopback host (the demo's local cloud and tests).
bool direccion_permitida(const std::string& url);

// One GET with libcurl (its own easy handle; certificate checks always on; redirects to HTTPS only).
// The error is the checker's own text: unreachable, non-success status, too large.
std::expected<std::string, std::string> descargar(const std::string& url, const OpcionesDescarga& op);

}  // namespace tindali
