#pragma once
// One inventory item of the catalogue download becomes a product row, a package list row and tax rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/producto_upsert.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {

// A `lista_precio` row: a package ("escala") of an inventory item.
struct ListaPrecio {
  std::int64_t id = 0;
  std::int64_t id_inventario = 0;
  std::optional<std::string> nombre;
  double cantidad = 1;
  double precio = 0;
  double descorche = 0;
  bool operator==(const ListaPrecio&) const = default;
};

// A `producto_impuesto` row.
struct ProductoImpuesto {
  std::int64_t id_producto = 0;
  std::string nombre;
  std::optional<std::string> codigo;
  double tarifa = 0;
  bool operator==(const ProductoImpuesto&) const = default;
};

// The product row; absent for package items and for items without an integer `id_inventario` or a name.
std::optional<ProductoCatalogo> convertir_producto(const Json& item);
// The package list row; only items of `tipo` "lista" with integer `id_lista` and `id_inventario` give one.
std::optional<ListaPrecio> convertir_lista_precio(const Json& item);
// The item's taxes with a rate above 0, in the cloud's order; none for package items.
std::vector<ProductoImpuesto> convertir_impuestos(const Json& item);

// Everything one item gives (any part may be missing).
struct ItemInventario {
  std::optional<ProductoCatalogo> producto;
  std::optional<ListaPrecio> lista;
  std::vector<ProductoImpuesto> impuestos;
};
ItemInventario convertir_item_inventario(const Json& item);

}  // namespace tindali
