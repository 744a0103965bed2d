#include "sesion/conversion_empleado.hpp"

#include "sesion/conversion_lectura.hpp"

namespace tindali {

std::optional<Json> convertir_empleado(const Json& e) {
  using lectura::miembro;
  const auto id = lectura::entero(miembro(e, "id"));
  if (!id) return std::nullopt;
  Json entrada = Json::object();
  entrada["id"] = *id;
  entrada["nombre"] = lectura::texto_recortado(miembro(e, "nombre_completo")).value_or("Empleado");
  return entrada;
}

Json convertir_empleados(const Json& lista) {
  Json tabla = Json::array();
  if (!lista.is_array()) return tabla;
  for (const auto& e : lista)
    if (auto entrada = convertir_empleado(e)) tabla.push_back(std::move(*entrada));
  return tabla;
}

}  // namespace tindali
