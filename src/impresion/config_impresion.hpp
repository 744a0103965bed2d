#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {

// The label-scale barcode format.
struct Ean {
  bool activo = true;
  std::vector<std::string> prefijos{"20"};
  std::uint64_t digitos_plu = 5;
  std::string contenido = "PESO";
  std::uint32_t decimales = 3;

  bool operator==(const Ean&) const = default;
};

// The terminal's print and sale-default settings, stored under config key "impresion".
// Plain data: nothing is validated or clamped here, each consumer bounds what it reads.
struct Config {
  std::optional<std::string> impresora;
  std::uint32_t ancho_mm = 80;
  std::string tipo = "TICKET";
  std::string al_finalizar = "IMPRIMIR";
  std::uint32_t copias = 1;
  bool preguntar_copias = false;
  bool abrir_cajon = true;
  bool imprimir_logo = true;
  bool letra_grande = false;
  std::optional<std::int64_t> monedero_defecto;
  std::string encabezado;
  std::string pie;
  std::string tipo_documento_defecto = "FACTURA_POS";
  std::string forma_pago_defecto = "CONTADO";
  Ean ean;

  bool operator==(const Config&) const = default;

  // Absent keys take their defaults, unknown keys are ignored; a value of the wrong type is an error
  // naming the member.
  static std::expected<Config, std::string> desde_json(const Json& j);
};

// All fifteen keys in their fixed order, `ean` with its five.
Json a_json(const Config& c);

// The stored settings; defaults when nothing usable is stored (never fails). The caller holds the lock.
Config leer_config_impresion(Base& base);
Resultado<> guardar_config_impresion(Base& base, const Config& c);

}  // namespace tindali
