#include "db/producto_upsert.hpp"

#include "db/indice_nombres.hpp"

namespace tindali {

Resultado<> guardar_producto_catalogo(Base& base, const ProductoCatalogo& p) {
  auto* ix = base.indice_nombres();
  if (ix)
    if (auto r = ix->antes_de_escribir(base, p.id); !r) return r;
  auto st = base.cache(
      "INSERT INTO producto (id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, activo, "
      "categoria, imagen, id_producto, ventas, descorche, id_categoria, id_marca, precio_compra) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
      "ON CONFLICT(id) DO UPDATE SET nombre = excluded.nombre, codigo_barras = excluded.codigo_barras, "
      "codigo_interno = excluded.codigo_interno, precio = excluded.precio, tarifa_iva = excluded.tarifa_iva, "
      "existencia = excluded.existencia, categoria = excluded.categoria, imagen = excluded.imagen, "
      "id_producto = excluded.id_producto, ventas = excluded.ventas, descorche = excluded.descorche, "
      "id_categoria = excluded.id_categoria, id_marca = excluded.id_marca, precio_compra = excluded.precio_compra, "
      "activo = 1");
  if (!st) return std::unexpected(st.error());
  st->enlazar(1, p.id)
      .enlazar(2, p.nombre)
      .enlazar(3, p.codigo_barras)
      .enlazar(4, p.codigo_interno)
      .enlazar(5, p.precio)
      .enlazar(6, p.tarifa_iva)
      .enlazar(7, p.existencia)
      .enlazar(8, p.categoria)
      .enlazar(9, p.imagen)
      .enlazar(10, p.id_producto)
      .enlazar(11, p.ventas)
      .enlazar(12, p.descorche)
      .enlazar(13, p.id_categoria)
      .enlazar(14, p.id_marca)
      .enlazar(15, p.precio_compra);
  if (auto r = st->ejecutar(); !r) return r;
  // The name index follows the catalogue in the same step (a rollback leaves it a superset).
  if (ix) ix->escrito(p.id, p.nombre);
  return {};
}

}  // namespace tindali
