/*
 * Formats money, quantities, dates and the slogan for receipts, without shared state or the system
 * locale. Amounts and quantities both take their magnitude from absoluto and their dots from
 * agrupar, and add the sign themselves. Dates are rearranged as text by position, so the hour
 * printed is the one written in the input, with no time zone conversion.
 */
#include "impresion/formato_tiquete.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

#include "lib/dinero.hpp"

namespace tindali {
namespace {

// A dot goes in where the digits left are a multiple of three: 1234567 gets one with 6 left and
// one with 3 left, giving 1.234.567. The test on `i` avoids a leading dot for 123456.
std::string agrupar(std::uint64_t v) {
  std::string d = std::to_string(v);
  std::string salida;
  salida.reserve(d.size() + d.size() / 3);
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) salida.push_back('.');
    salida.push_back(d[i]);
  }
  return salida;
}

// Negates in unsigned arithmetic because the lowest int64 has no positive counterpart and negating
// it directly would overflow.
std::uint64_t absoluto(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

bool digito(char c) { return c >= '0' && c <= '9'; }

constexpr std::array<std::string_view, 12> kEslogans = {
    "Hecho con cariño por Kovatec.",
    "Un negocio ordenado duerme tranquilo.",
    "Kovatec: tecnología que trabaja por ti.",
    "Gracias por confiar en nosotros, ¡aquí seguimos!",
    "Lo que se mide, se mejora. Tindali lo mide por ti.",
    "Menos papeleo, más tiempo para lo que amas.",
    "Cada cliente cuenta, cada venta suma.",
    "Kovatec: software hecho para emprendedores.",
    "Tu negocio crece, Tindali lo acompaña.",
    "Cuentas claras, negocio feliz.",
    "Vuelva pronto, aquí lo esperamos.",
    "Empresarios que lideran el futuro.",
};

}  // namespace

// The minus goes after the currency sign: -1500 prints as "$ -1.500,00".
std::string texto_pesos(std::int64_t valor) {
  return fmt::format("$ {}{},00", valor < 0 ? "-" : "", agrupar(absoluto(valor)));
}

std::string texto_cantidad(double cantidad) {
  // Rounding to thousandths comes before the split so a carry reaches the whole part: 2.9996
  // becomes 3000 and prints as 3. A tiny negative such as -0.0004 rounds to zero and loses its
  // minus.
  const double r = std::round(cantidad * 1000.0);
  const std::int64_t entero = truncar(r / 1000.0);
  std::string decimales;
  const double fraccion = std::fabs(r / 1000.0 - static_cast<double>(entero));
  if (fraccion > 0.0 && fraccion < 1.0) {
    // Drops the leading "0.", which is why the fraction must be below 1 here; 0.250 leaves 250,
    // then 25.
    decimales = fmt::format("{:.3f}", fraccion).substr(2);
    while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
  }
  // The sign belongs to the quantity: -0,5 must not print as 0,5.
  std::string salida = r < 0 ? "-" : "";
  salida += agrupar(absoluto(entero));
  if (!decimales.empty()) salida += "," + decimales;
  return salida;
}

std::string texto_fecha(std::string_view f) {
  if (f.empty()) return {};
  // Sale times are ASCII; anything with other characters cannot be a sale time and prints as is.
  if (f.size() < 16) return std::string(f);
  for (char c : f)
    if (static_cast<unsigned char>(c) >= 0x80) return std::string(f);
  const std::string_view dia = f.substr(0, 10);
  const auto g1 = dia.find('-');
  const auto g2 = g1 == std::string_view::npos ? g1 : dia.find('-', g1 + 1);
  // Exactly two dashes must fall within the first ten characters, or the text is returned
  // unchanged.
  if (g2 == std::string_view::npos || dia.find('-', g2 + 1) != std::string_view::npos) return std::string(f);
  if (!digito(f[11]) || !digito(f[12])) return std::string(f);
  const int hora = (f[11] - '0') * 10 + (f[12] - '0');
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 14 becomes 2 PM.
  const int h12 = hora % 12 == 0 ? 12 : hora % 12;
  return fmt::format("{}/{}/{}, {}:{} {}", dia.substr(g2 + 1), dia.substr(g1 + 1, g2 - g1 - 1), dia.substr(0, g1),
                     h12, f.substr(14, 2), hora < 12 ? "AM" : "PM");
}

std::string_view eslogan(std::string_view numero) {
  std::uint64_t h = 0;
  // Overflow wraps harmlessly in unsigned arithmetic, and the cast gives the same hash whether
  // char is signed or not. An empty number picks the first slogan; reordering or resizing the list
  // changes what a reprint shows.
  for (char c : numero) h = h * 31 + static_cast<unsigned char>(c);
  return kEslogans[h % kEslogans.size()];
}

}  // namespace tindali
