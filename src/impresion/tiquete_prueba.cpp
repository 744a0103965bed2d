#include "impresion/tiquete_prueba.hpp"

#include <fmt/format.h>

namespace tindali {

// Kept here until the shared sale-time helper lands; the lead will point this use at it.
std::string hora_colombia(std::chrono::system_clock::time_point utc) {
  using namespace std::chrono;
  const auto local = floor<seconds>(utc) - hours(5);
  const auto dia = floor<days>(local);
  const year_month_day f{dia};
  const hh_mm_ss h{local - dia};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}-05:00", static_cast<int>(f.year()),
                     static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()), h.hours().count(),
                     h.minutes().count(), h.seconds().count());
}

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
