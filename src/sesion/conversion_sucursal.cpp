#include "sesion/conversion_sucursal.hpp"

#include <array>
#include <optional>
#include <string>

#include "sesion/conversion_lectura.hpp"

namespace tindali {

int digito_verificacion(std::string_view nit) {
  // Weights from the last digit backwards; digits beyond the fifteenth from the end do not count.
  static constexpr std::array<int, 15> pesos = {3, 7, 13, 17, 19, 23, 29, 37, 41, 43, 47, 53, 59, 67, 71};
  long suma = 0;
  std::size_t k = 0;
  for (auto it = nit.rbegin(); it != nit.rend() && k < pesos.size(); ++it) {
    if (*it < '0' || *it > '9') continue;
    suma += static_cast<long>(*it - '0') * pesos[k++];
  }
  const int r = static_cast<int>(suma % 11);
  return r <= 1 ? r : 11 - r;
}

Json detalle_sucursal(const Json& d, const Json& sesion) {
  using lectura::miembro;
  using lectura::texto;
  const auto& suc = miembro(sesion, "sucursal");
  const auto primero = [](std::optional<std::string> a, std::optional<std::string> b, const char* defecto) {
    if (a) return std::move(*a);
    if (b) return std::move(*b);
    return std::string(defecto);
  };

  std::string nit = lectura::texto_recortado(miembro(d, "num_identificacion")).value_or("");
  if (lectura::entero(miembro(d, "id_tipo_identificacion")) == 3 && !nit.empty())
    nit += "-" + std::to_string(digito_verificacion(nit));

  Json r = Json::object();
  r["nombre"] = primero(texto(miembro(d, "nombre")), texto(miembro(suc, "nombre")), "");
  r["nit"] = std::move(nit);
  r["direccion"] = texto(miembro(d, "direccion")).value_or("");
  r["ciudad"] = texto(miembro(suc, "ciudad")).value_or("");
  r["telefono"] = primero(texto(miembro(d, "celular")), texto(miembro(d, "telefono")), "");
  r["email"] = primero(texto(miembro(d, "email")), texto(miembro(d, "correo")), "");
  r["responsable_iva"] = texto(miembro(d, "responsable_iva")).value_or("SI");
  r["costo_con_iva_sin_ico"] = texto(miembro(d, "costo_con_iva_sin_ico")).value_or("NO");
  return r;
}

}  // namespace tindali
