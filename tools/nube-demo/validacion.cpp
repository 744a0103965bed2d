#include "validacion.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tindali::nube {
namespace {

using Json = nlohmann::ordered_json;

enum class Tipo { Entero, Numero, Texto, Booleano, Lista, Objeto };

struct Campo {
  const char* nombre;
  Tipo tipo;
  bool nulo = false;       // null accepted
  bool opcional = false;   // may be absent
};

const char* nombre_tipo(Tipo t) {
  switch (t) {
    case Tipo::Entero: return "un entero";
    case Tipo::Numero: return "un número";
    case Tipo::Texto: return "un texto";
    case Tipo::Booleano: return "un booleano";
    case Tipo::Lista: return "una lista";
    case Tipo::Objeto: return "un objeto";
  }
  return "";
}

bool es(const Json& v, Tipo t) {
  switch (t) {
    case Tipo::Entero: return v.is_number_integer();
    case Tipo::Numero: return v.is_number();
    case Tipo::Texto: return v.is_string();
    case Tipo::Booleano: return v.is_boolean();
    case Tipo::Lista: return v.is_array();
    case Tipo::Objeto: return v.is_object();
  }
  return false;
}

// `que` names the record in the message ("venta", "venta.items[2]").
Falta campos(const Json& c, std::string_view que, std::initializer_list<Campo> lista) {
  if (!c.is_object()) return fmt::format("{}: se esperaba un objeto", que);
  for (const auto& f : lista) {
    auto it = c.find(f.nombre);
    if (it == c.end()) {
      if (f.opcional) continue;
      return fmt::format("{}: falta {}", que, f.nombre);
    }
    if (it->is_null() && f.nulo) continue;
    if (!es(*it, f.tipo)) return fmt::format("{}: {} debe ser {}", que, f.nombre, nombre_tipo(f.tipo));
  }
  return std::nullopt;
}

Falta igual(const Json& c, std::string_view que, const char* nombre, const Json& valor) {
  if (c.value(nombre, Json()) != valor) return fmt::format("{}: {} debe ser {}", que, nombre, valor.dump());
  return std::nullopt;
}

bool es_uuid(const Json& v) {
  if (!v.is_string()) return false;
  const auto& t = v.get_ref<const std::string&>();
  if (t.size() < 36) return false;  // "-ant" and the like may follow
  for (std::size_t i = 0; i < 36; ++i) {
    const char ch = t[i];
    const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
    if (guion ? ch != '-' : !((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

Falta item_venta(const Json& i, const std::string& que) {
  if (!i.is_object()) return que + ": se esperaba un objeto";
  if (i.value("tipo", Json()) == "descorche")
    return campos(i, que,
                  {{"es_descorche", Tipo::Booleano}, {"id_inventario", Tipo::Entero}, {"cantidad", Tipo::Numero},
                   {"precio_venta", Tipo::Entero}, {"descuento", Tipo::Numero}, {"nombre", Tipo::Texto},
                   {"ref_padre", Tipo::Texto}, {"id_padre_session", Tipo::Texto},
                   {"id_lista", Tipo::Entero, false, true}});
  const bool lista = i.value("tipo", Json()) == "lista";
  if (i.contains("tipo") && !lista) return fmt::format("{}: tipo desconocido {}", que, i["tipo"].dump());
  if (auto f = campos(i, que,
                      {{"id_inventario", Tipo::Entero}, {"id_producto", Tipo::Entero, true}, {"nombre", Tipo::Texto},
                       {"cantidad", Tipo::Numero, true}, {"precio_venta", lista ? Tipo::Numero : Tipo::Entero},
                       {"descuento", Tipo::Numero}, {"tipo_producto", Tipo::Texto},
                       {"origen_precio", Tipo::Texto, false, true}, {"id_session", Tipo::Texto, false, true}}))
    return f;
  if (lista)
    return campos(i, que, {{"id_lista", Tipo::Entero}, {"cantidad_lista", Tipo::Numero}, {"modo_lista", Tipo::Texto}});
  return std::nullopt;
}

}  // namespace

Falta validar_ingreso(const Json& c) {
  if (auto f = campos(c, "ingreso", {{"identificador", Tipo::Texto}, {"password", Tipo::Texto}, {"origen", Tipo::Texto}}))
    return f;
  return igual(c, "ingreso", "origen", "API");
}

Falta validar_venta(const Json& c) {
  if (auto f = campos(c, "venta",
                      {{"id_empresa", Tipo::Entero}, {"id_sucursal", Tipo::Entero, true}, {"id_usuario", Tipo::Entero, true},
                       {"id_empleado", Tipo::Entero, true}, {"cliente_id", Tipo::Entero}, {"items", Tipo::Lista},
                       {"tipo_documento", Tipo::Texto}, {"forma_pago", Tipo::Texto}, {"descuento", Tipo::Entero},
                       {"total_final", Tipo::Entero}, {"pagos", Tipo::Lista}, {"paga_cliente", Tipo::Entero},
                       {"observacion", Tipo::Texto}, {"fecha_documento", Tipo::Texto, true}, {"uuid_venta", Tipo::Texto},
                       {"impresion_remota", Tipo::Booleano}, {"retornar_recibo", Tipo::Booleano}}))
    return f;
  if (!es_uuid(c["uuid_venta"]) || c["uuid_venta"].get_ref<const std::string&>().size() != 36)
    return "venta: uuid_venta no es un identificador";
  const auto& forma = c["forma_pago"];
  if (forma != "EFECTIVO" && forma != "CREDITO") return "venta: forma_pago debe ser EFECTIVO o CREDITO";
  if (c["items"].empty()) return "venta: no tiene productos";
  for (std::size_t k = 0; k < c["items"].size(); ++k)
    if (auto f = item_venta(c["items"][k], fmt::format("venta.items[{}]", k))) return f;
  // A cash sale names what was paid; a credit sale pays nothing now.
  if (forma == "EFECTIVO" && c["pagos"].empty()) return "venta: una venta de contado trae sus pagos";
  for (std::size_t k = 0; k < c["pagos"].size(); ++k)
    if (auto f = campos(c["pagos"][k], fmt::format("venta.pagos[{}]", k),
                        {{"id_monedero", Tipo::Entero, true}, {"monto", Tipo::Entero}}))
      return f;
  return std::nullopt;
}

Falta validar_tercero(const Json& c) {
  return campos(c, "cliente",
                {{"id_empresa", Tipo::Entero}, {"tipo", Tipo::Texto}, {"id_tipo_identificacion", Tipo::Entero},
                 {"num_identificacion", Tipo::Texto}, {"primer_nombre", Tipo::Texto}, {"primer_apellido", Tipo::Texto},
                 {"celular", Tipo::Texto}, {"correo", Tipo::Texto}, {"direccion", Tipo::Texto}});
}

Falta validar_consignacion(const Json& c) {
  if (auto f = campos(c, "consignación",
                      {{"id_tercero", Tipo::Entero}, {"id_sucursal", Tipo::Entero}, {"items", Tipo::Lista},
                       {"fecha_limite", Tipo::Texto, true}, {"observacion", Tipo::Texto}, {"uuid", Tipo::Texto}}))
    return f;
  if (!es_uuid(c["uuid"])) return "consignación: uuid no es un identificador";
  for (std::size_t k = 0; k < c["items"].size(); ++k)
    if (auto f = campos(c["items"][k], fmt::format("consignación.items[{}]", k),
                        {{"id_inventario", Tipo::Entero}, {"id_producto", Tipo::Entero, true},
                         {"cantidad", Tipo::Numero, true}, {"precio", Tipo::Entero}}))
      return f;
  return std::nullopt;
}

Falta validar_anticipo(const Json& c) {
  if (auto f = campos(c, "anticipo",
                      {{"monto", Tipo::Entero}, {"id_monedero", Tipo::Entero, true}, {"observacion", Tipo::Texto},
                       {"uuid", Tipo::Texto}}))
    return f;
  if (!es_uuid(c["uuid"])) return "anticipo: uuid no es un identificador";
  return std::nullopt;
}

Falta validar_apertura(const Json& c) {
  return campos(c, "apertura", {{"monto", Tipo::Entero}, {"id_sucursal", Tipo::Entero}, {"notas", Tipo::Texto}});
}

Falta validar_cierre(const Json& c) {
  if (auto f = campos(c, "cierre", {{"monto", Tipo::Entero}, {"notas", Tipo::Texto}, {"modo", Tipo::Texto}})) return f;
  return igual(c, "cierre", "modo", "INDIVIDUAL");
}

}  // namespace tindali::nube
