/*
 * Fills a receipt with constant sample data; the caller supplies just the date and the logo.
 */
#include "impresion/tiquete_prueba.hpp"

#include "lib/hora_colombia.hpp"

namespace tindali {

DatosTiquete tiquete_prueba(Bytes logo, std::chrono::system_clock::time_point ahora) {
  DatosTiquete d;
  d.nombre = "Prueba de impresión";
  d.nit = "900000000";
  d.numero = "PRUEBA";
  d.fecha = hora_colombia(ahora);
  d.tipo = "Factura POS";
  d.cajero = "Tindali POS";
  d.cliente = "Consumidor Final";
  d.cliente_documento = "222222222222";
  // No sum is computed here, so the figures must agree by hand: 2 × 1500 = 3000, and 5000 paid
  // leaves 2000 change.
  d.lineas.push_back({"Producto de prueba ñandú á é í ó ú", 2, 1500, 3000});
  d.paquetes.emplace_back();
  d.pagos.emplace_back("CAJA", 5000);
  d.subtotal = 3000;
  d.total = 3000;
  d.cambio = 2000;
  d.logo = std::move(logo);
  return d;
}

}  // namespace tindali
