#include "sesion/respuesta_venta.hpp"

#include "sesion/conversion_lectura.hpp"
#include "sesion/texto_de_valor.hpp"

namespace tindali {
namespace {

// The first path that gives a text.
std::optional<std::string> primero(const Json& v, const Json& fe, std::initializer_list<std::initializer_list<const char*>> rutas,
                                   const char* en_fe) {
  for (auto ruta : rutas)
    if (auto t = texto_de_valor(en_ruta(v, ruta))) return t;
  return texto_de_valor(lectura::miembro(fe, en_fe));
}

}  // namespace

DocumentoNube leer_respuesta_venta(const Json& v) {
  DocumentoNube d;
  d.id_nube = lectura::entero(lectura::miembro(v, "venta_id"));
  if (!d.id_nube) d.id_nube = lectura::entero(en_ruta(v, {"venta", "id"}));

  static const Json nada = nullptr;
  const Json& facturas = en_ruta(v, {"recibo", "facturaElectronicas"});
  const Json& fe = facturas.is_array() && !facturas.empty() ? facturas.front() : nada;

  d.cufe = primero(v, fe,
                   {{"recibo", "cufe"},
                    {"factura_electronica", "cufe"},
                    {"factura_electronica", "data", "cufe"},
                    {"factura_electronica", "data", "data", "cufe"}},
                   "cufe");
  d.qr_url = primero(v, fe, {{"recibo", "qr_url"}, {"factura_electronica", "qr_url"}, {"factura_electronica", "data", "qr_url"}},
                     "qr_url");
  d.resolucion = texto_de_valor(en_ruta(fe, {"resolucionDianIdResolucion", "num_resolucion"}));

  const auto prefijo = texto_de_valor(en_ruta(fe, {"resolucionDianIdResolucion", "prefijo"}));
  if (const auto n = texto_de_valor(lectura::miembro(fe, "num_factura")))
    d.numero = prefijo ? *prefijo + "-" + *n : *n;
  else if (d.id_nube)
    d.numero = "#" + std::to_string(*d.id_nube);
  return d;
}

}  // namespace tindali
