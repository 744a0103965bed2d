/*
 * Reads semantic versions and ranks them. Reading peels the text from the right: build metadata is
 * checked and dropped, pre-release identifiers are kept as text, and what remains must be three
 * numbers. Comparison relies on the forms that reading accepts, above all on numeric identifiers
 * without leading zeros.
 */
#include "lib/version_semantica.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace tindali {
namespace {

bool solo_digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refuses leading zeros ("01") but takes "0"; a number beyond 64 bits makes from_chars fail and is
// absent too.
std::optional<std::uint64_t> numero(std::string_view s) {
  if (!solo_digitos(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fin != s.data() + s.size()) return std::nullopt;
  return v;
}

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and the callers' checks refuse the empty
// one. The pieces are views into the caller's text.
std::vector<std::string_view> partir(std::string_view s, char sep) {
  std::vector<std::string_view> partes;
  for (;;) {
    const auto p = s.find(sep);
    partes.push_back(s.substr(0, p));
    if (p == std::string_view::npos) return partes;
    s.remove_prefix(p + 1);
  }
}

bool identificador_valido(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Pre-release identifiers: numeric ones compare as numbers and rank below alphanumeric ones.
std::strong_ordering comparar_identificador(const std::string& a, const std::string& b) {
  const bool na = solo_digitos(a), nb = solo_digitos(b);
  if (na && nb) {
    // Without leading zeros the longer number is the larger ("9" < "10"), and equal lengths
    // compare as text; no conversion means no overflow, however many digits.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering VersionSemantica::operator<=>(const VersionSemantica& o) const {
  if (auto c = std::tie(mayor, menor, parche) <=> std::tie(o.mayor, o.menor, o.parche); c != 0) return c;
  if (previa.empty() != o.previa.empty()) return previa.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const auto n = std::min(previa.size(), o.previa.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = comparar_identificador(previa[i], o.previa[i]); c != 0) return c;
  // All shared identifiers are equal here, so the longer list ranks higher: 1.0.0-rc < 1.0.0-rc.1.
  return previa.size() <=> o.previa.size();
}

std::optional<VersionSemantica> leer_version(std::string_view texto) {
  if (texto.starts_with('v')) texto.remove_prefix(1);
  // Cut before looking for a hyphen, because build metadata may hold one: "1.0.0+a-b" has no
  // pre-release.
  if (const auto mas = texto.find('+'); mas != std::string_view::npos) {
    for (auto id : partir(texto.substr(mas + 1), '.'))
      if (!identificador_valido(id)) return std::nullopt;
    texto = texto.substr(0, mas);
  }
  VersionSemantica v;
  // Only the first hyphen separates; later ones belong to the identifiers, as in "1.0.0-x-y".
  if (const auto guion = texto.find('-'); guion != std::string_view::npos) {
    for (auto id : partir(texto.substr(guion + 1), '.')) {
      if (!identificador_valido(id) || (solo_digitos(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
      v.previa.emplace_back(id);
    }
    texto = texto.substr(0, guion);
  }
  const auto nums = partir(texto, '.');
  if (nums.size() != 3) return std::nullopt;
  auto a = numero(nums[0]), b = numero(nums[1]), c = numero(nums[2]);
  if (!a || !b || !c) return std::nullopt;
  v.mayor = *a, v.menor = *b, v.parche = *c;
  return v;
}

}  // namespace tindali
