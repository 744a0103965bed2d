#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base.hpp"
#include "lib/json_seguro.hpp"

namespace tindali {

// A stored sale as it is read for upload.
struct VentaParaSubir {
  struct Linea {
    std::int64_t id_inventario = 0;           // vi.id_producto: the cloud's inventory id
    std::optional<std::int64_t> id_producto;  // p.id_producto
    std::string nombre;
    double cantidad = 0;
    std::int64_t precio = 0;
    std::optional<std::int64_t> id_lista;
    std::optional<double> cantidad_lista;
    std::optional<std::string> modo_lista;
    std::optional<double> precio_lista;
    double descorche_cant = 0;
    std::int64_t descorche_tarifa = 0;
    std::optional<std::string> origen_precio;
  };
  struct Pago {
    std::optional<std::int64_t> id_monedero;
    std::string forma;
    std::int64_t valor = 0;
  };

  std::string uuid;
  std::optional<std::int64_t> id_sucursal, id_usuario, id_empleado, id_tercero;
  std::string forma_pago, tipo_documento;
  std::int64_t descuento = 0, total = 0, cambio = 0;
  std::optional<std::string> observacion, fecha_documento;
  std::vector<Linea> lineas;
  std::vector<Pago> pagos;
};

// The sale, its lines (each with its product's cloud id) and its payments; none when no sale has this
// id. The caller holds the core's lock.
Resultado<std::optional<VentaParaSubir>> leer_venta_para_subir(Base& base, std::string_view uuid);

// What the upload takes from outside the sale: the sign-in, the employee table, the local final
// consumer and the default wallet.
struct ContextoSubida {
  std::int64_t id_empresa = 0;
  std::optional<std::int64_t> id_sucursal, id_usuario;  // of the sign-in
  std::optional<Json> empleados;                        // config `empleados_tabla`
  std::optional<std::int64_t> consumidor_final, monedero_defecto;
};

// Reads the employee table, the final consumer and the default wallet. The caller holds the lock.
void completar_contexto(Base& base, ContextoSubida& contexto);

// The body of "ventas/create-v2" for one sale.
Json cuerpo_subida(const VentaParaSubir& venta, const ContextoSubida& contexto);

}  // namespace tindali
