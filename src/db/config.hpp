#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "db/base.hpp"

namespace tindali {

using Json = nlohmann::ordered_json;

// The only way to the `config` key/value table. Callers hold the core's lock.
Resultado<std::optional<std::string>> config_leer(Base& base, std::string_view clave);
// Absent when there is no row, the read fails or the text is not JSON: a broken value is a missing one.
std::optional<Json> config_leer_json(Base& base, std::string_view clave);
// With nothing, the row is deleted.
Resultado<> config_guardar(Base& base, std::string_view clave, std::optional<std::string_view> valor);
Resultado<> config_guardar_json(Base& base, std::string_view clave, const std::optional<Json>& valor);

}  // namespace tindali
