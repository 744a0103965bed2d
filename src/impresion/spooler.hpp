#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/base.hpp"

namespace tindali {

// Texts the cashier sees when the spooler fails a receipt.
inline constexpr std::string_view kImpresoraNoAcepto = "La impresora no aceptó el trabajo";
inline constexpr std::string_view kTiqueteNoEnviado = "No se pudo enviar el tiquete a la impresora";
std::string texto_impresora_no_encontrada(std::string_view impresora);

// The printing system: the printers it holds and raw jobs handed to them.
class Spooler {
public:
  virtual ~Spooler() = default;
  virtual Resultado<std::vector<std::string>> impresoras() = 0;
  // One job named "Tindali POS" holding exactly these bytes, untouched by any driver.
  virtual Resultado<> enviar(const std::string& impresora, std::span<const std::uint8_t> bytes) = 0;
};

// The system's spooler: CUPS on Linux, winspool on Windows.
std::unique_ptr<Spooler> spooler_del_sistema();

// A hung spooler costs a few seconds instead of freezing the window (printing runs on the window's
// thread): on Linux CUPS over a connection of our own with these waits; on Windows each spooler call on a
// worker thread, abandoned after `conexion` + `espera` (`busqueda` for a port search).
struct LimitesCups {
  std::chrono::milliseconds conexion{3000};
  std::chrono::milliseconds espera{4000};
  // A device search waits for the slowest backend (network probes take seconds), but never past this.
  std::chrono::milliseconds busqueda{10000};
};

// Linux only. `servidor` empty: the one CUPS names (CUPS_SERVER, client.conf, the local socket).
std::unique_ptr<Spooler> spooler_cups(std::string servidor = {}, LimitesCups limites = {});

}  // namespace tindali
