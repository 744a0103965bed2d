#include <array>

#include "db/catalogo.hpp"
#include "db/producto_upsert.hpp"

namespace tindali {
namespace {

struct Demo {
  const char* nombre;
  const char* barras;  // empty: none
  const char* interno;
  std::int64_t precio;
  double iva;
  const char* categoria;
};

constexpr std::array<Demo, 14> kDemo = {{
    {"Pandebono", "7701234567890", "PAN-1", 1500, 0, "Panadería"},
    {"Buñuelo", "7701234567891", "BUN-1", 1200, 0, "Panadería"},
    {"Pan aliñado", "7701234567892", "PAN-2", 3500, 0, "Panadería"},
    {"Almojábana", "7701234567893", "ALM-1", 1800, 0, "Panadería"},
    {"Gaseosa 400 ml", "7702090000123", "GAS-400", 3000, 19, "Bebidas"},
    {"Agua 600 ml", "7702090000124", "AGU-600", 2200, 19, "Bebidas"},
    {"Jugo de naranja", "7702090000125", "JUG-1", 4500, 19, "Bebidas"},
    {"Café tinto", "", "CAF-1", 1500, 0, "Bebidas"},
    {"Queso campesino lb", "", "QUE-LB", 12000, 0, "Lácteos"},
    {"Leche entera 1 L", "7702001000101", "LEC-1L", 4800, 0, "Lácteos"},
    {"Yogur fresa", "7702001000102", "YOG-1", 3200, 19, "Lácteos"},
    {"Arroz 1 kg", "7702001000201", "ARR-1K", 4900, 0, "Granos"},
    {"Fríjol bola roja 500 g", "7702001000202", "FRI-500", 6200, 5, "Granos"},
    {"Azúcar 1 kg", "7702001000203", "AZU-1K", 4300, 5, "Granos"},
}};

}  // namespace

Resultado<std::int64_t> cargar_productos_demo(Base& base) {
  auto tx = Transaccion::iniciar(base);
  if (!tx) return std::unexpected(tx.error());
  for (std::size_t i = 0; i < kDemo.size(); ++i) {
    const Demo& d = kDemo[i];
    ProductoCatalogo p;
    p.id = static_cast<std::int64_t>(i + 1);
    p.nombre = d.nombre;
    if (*d.barras) p.codigo_barras = d.barras;
    p.codigo_interno = d.interno;
    p.precio = d.precio;
    p.tarifa_iva = d.iva;
    p.existencia = p.id == 4 ? 0 : 24;
    p.categoria = d.categoria;
    if (auto r = guardar_producto_catalogo(base, p); !r) return std::unexpected(r.error());
  }
  if (auto r = tx->confirmar(); !r) return std::unexpected(r.error());
  return static_cast<std::int64_t>(kDemo.size());
}

}  // namespace tindali
