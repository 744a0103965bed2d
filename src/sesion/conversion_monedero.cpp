#include "sesion/conversion_monedero.hpp"

#include "sesion/conversion_lectura.hpp"

namespace tindali {

std::optional<Monedero> convertir_monedero(const Json& e, std::int64_t posicion) {
  using lectura::miembro;
  const auto id = lectura::entero(miembro(e, "id"));
  if (!id || lectura::texto(miembro(e, "estado")) == "N") return std::nullopt;
  return Monedero{.id = *id,
                  .nombre = lectura::texto_recortado(miembro(e, "nombre")).value_or("Caja"),
                  .tipo = lectura::texto(miembro(e, "tipo")).value_or("MENOR"),
                  .orden = posicion,
                  .activo = 1};
}

std::vector<Monedero> convertir_monederos(const Json& lista) {
  std::vector<Monedero> filas;
  if (!lista.is_array()) return filas;
  std::int64_t p = 0;
  for (const auto& e : lista) {
    if (auto m = convertir_monedero(e, p)) filas.push_back(std::move(*m));
    ++p;
  }
  return filas;
}

}  // namespace tindali
