#include "lib/entero_decimal.hpp"

#include <charconv>

namespace tindali {

std::optional<std::int64_t> leer_entero_decimal(std::string_view texto, std::int64_t minimo, std::int64_t maximo) {
  std::int64_t valor = 0;
  const char* fin = texto.data() + texto.size();
  // from_chars takes no white space and no "+", and stops at the first character that is not a
  // digit: what it leaves unread makes the text something else than an integer.
  const auto [resto, error] = std::from_chars(texto.data(), fin, valor, 10);
  if (error != std::errc() || resto != fin || valor < minimo || valor > maximo) return std::nullopt;
  return valor;
}

}  // namespace tindali
