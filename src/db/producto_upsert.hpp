#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "db/base.hpp"

namespace tindali {

// One catalogue row as the cloud (or the demo loader) gives it.
struct ProductoCatalogo {
  std::int64_t id = 0;
  std::string nombre;
  std::optional<std::string> codigo_barras, codigo_interno;
  std::int64_t precio = 0;
  double tarifa_iva = 0;
  double existencia = 0;
  std::optional<std::string> categoria, imagen;
  std::optional<std::int64_t> id_producto;
  std::int64_t ventas = 0;
  double descorche = 0;
  std::optional<std::int64_t> id_categoria, id_marca;
  double precio_compra = 0;
};

// Inserts the row as active, or overwrites every catalogue column of the existing one and reactivates it.
Resultado<> guardar_producto_catalogo(Base& base, const ProductoCatalogo& p);

}  // namespace tindali
