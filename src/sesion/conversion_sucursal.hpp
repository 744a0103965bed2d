#pragma once
// The branch record of the cloud becomes the details stored under `sucursal_detalle`.
#include <string_view>

#include "lib/json_seguro.hpp"

namespace tindali {

// The tax authority's check digit (dígito de verificación) of the digits in a text; other characters
// are ignored, and a text without digits gives 0.
int digito_verificacion(std::string_view nit);

// {nombre, nit, direccion, ciudad, telefono, email, responsable_iva, costo_con_iva_sin_ico}, all texts,
// from the branch record and the stored sign-in (whose `sucursal` gives the fallback name and the city).
Json detalle_sucursal(const Json& sucursal, const Json& sesion);

}  // namespace tindali
