/*
 * Turns a 13-digit label-scale barcode into a product and a quantity. The code passes through a
 * chain of filters (settings, length, digits, prefix, check digit), where a miss answers null
 * rather than an error. What remains is cut into a PLU, used for the catalogue lookup, and a
 * number, which is either the quantity itself or an amount to divide by the product's price.
 */
#include "impresion/balanza.hpp"

#include <cmath>

#include "db/catalogo.hpp"
#include "impresion/redondeo.hpp"
#include "lib/texto.hpp"

namespace tindali {
namespace {

// `ventas` and `descorche` are not the scale's business: they answer 0.
constexpr std::string_view kBuscarPlu =
    "SELECT id, nombre, codigo_barras, codigo_interno, precio, tarifa_iva, existencia, categoria, imagen,"
    " id_producto, 0, 0, id_categoria, id_marca, precio_compra FROM producto WHERE activo = 1"
    " AND (codigo_barras = ?1 OR codigo_interno = ?1"
    " OR (?2 <> '' AND (LTRIM(codigo_barras, '0') = ?2 OR LTRIM(codigo_interno, '0') = ?2))) LIMIT 5";

// Needs 13 digits, which leer_balanza has checked by the time it calls. For 200012301250 the
// weighted sum is 24, so the last digit must be 6; the outer modulo turns 10 into 0 when the sum
// ends in 0.
bool digito_control_valido(std::string_view c) {
  int s = 0;
  for (int i = 0; i < 12; ++i) s += (c[static_cast<std::size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 3);
  return c[12] - '0' == (10 - s % 10) % 10;
}

}  // namespace

Resultado<Json> leer_balanza(Base& base, const Ean& ean, std::string_view codigo) {
  const std::string_view c = recortar(codigo);
  if (!ean.activo || c.size() != 13) return Json(nullptr);
  for (char d : c)
    if (d < '0' || d > '9') return Json(nullptr);
  bool con_prefijo = false;
  for (const auto& p : ean.prefijos) {
    if (p.size() <= 13 && c.starts_with(p)) {
      con_prefijo = true;
      break;
    }
  }
  if (!con_prefijo || !digito_control_valido(c)) return Json(nullptr);

  // The PLU, held to 4 to 6 digits, and the value share the ten digits before the check digit.
  // With 5, 2000123012506 gives PLU 00123 and value 1250, which is 1.25 at three decimals.
  const std::size_t p = ean.digitos_plu < 5 ? 4 : ean.digitos_plu > 6 ? 6 : static_cast<std::size_t>(ean.digitos_plu);
  const std::string plu(c.substr(2, p));
  double valor = 0;
  for (char d : c.substr(2 + p, 10 - p)) valor = valor * 10 + (d - '0');
  const bool importe = ean.contenido == "IMPORTE";
  if (!importe) valor /= std::pow(10.0, static_cast<double>(ean.decimales));
  if (!(valor > 0)) return Json(nullptr);

  // 00123 also looks for 123, for products stored without the zeros. An all-zero PLU leaves this
  // empty, and the query then skips the stripped comparison.
  const auto sin_ceros = plu.find_first_not_of('0');
  const std::string plu_corto = sin_ceros == std::string::npos ? std::string() : plu.substr(sin_ceros);
  auto st = base.cache(kBuscarPlu);
  if (!st) return std::unexpected(st.error());
  st->enlazar(1, plu).enlazar(2, plu_corto);
  auto fila = st->paso();
  if (!fila) return std::unexpected(fila.error());
  if (!*fila) return std::unexpected("La balanza leyó el PLU " + plu + ", pero ningún producto tiene ese código");
  Json producto = registro_producto(*st);

  double cantidad = valor;
  if (importe) {
    // Column 4 of the query is the price. An amount of 12500 at 5000 gives 2.5; a price below 1 is
    // refused before the division.
    const std::int64_t precio = st->entero(4);
    if (precio < 1)
      return std::unexpected(producto["nombre"].get<std::string>() + " no tiene precio para convertir el importe");
    cantidad = redondear_a(valor / static_cast<double>(precio), 3);
  }
  Json r = Json::object();
  r["producto"] = std::move(producto);
  r["cantidad"] = cantidad;
  r["plu"] = plu;
  return r;
}

}  // namespace tindali
