#include "db/indice_nombres.hpp"

#include <algorithm>
#include <array>

namespace tindali {
namespace {

// SQLite's own reading of one character (sqlite3Utf8Read): a lead byte takes every continuation
// byte after it; overlong forms, surrogates and U+FFFE/FFFF read as U+FFFD; a stray continuation
// byte is a character of its own.
constexpr std::array<std::uint8_t, 64> kPrimero = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

// The characters of `s` as LIKE compares them: up to the first NUL, ASCII folded to lower case.
std::vector<std::uint32_t> caracteres(std::string_view s) {
  std::vector<std::uint32_t> salida;
  salida.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size() && s[i] != '\0') {
    std::uint32_t c = static_cast<std::uint8_t>(s[i++]);
    if (c >= 0xc0) {
      c = kPrimero[c - 0xc0];
      while (i < s.size() && (static_cast<std::uint8_t>(s[i]) & 0xc0) == 0x80)
        c = (c << 6) + (0x3f & static_cast<std::uint8_t>(s[i++]));
      if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    } else if (c >= 'A' && c <= 'Z') {
      c += 'a' - 'A';
    }
    salida.push_back(c);
  }
  return salida;
}

// Three characters as one key. Characters past 21 bits (only malformed bytes make them) may share
// a key: a shared key only adds candidates, which the statement then turns away.
std::uint64_t clave(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  constexpr std::uint64_t m = 0x1FFFFF;
  return ((a & m) << 42) | ((b & m) << 21) | (c & m);
}

void trigramas_de(const std::vector<std::uint32_t>& cs, std::size_t desde, std::size_t hasta, std::vector<std::uint64_t>& salida) {
  for (std::size_t i = desde; i + 3 <= hasta; ++i) salida.push_back(clave(cs[i], cs[i + 1], cs[i + 2]));
}

}  // namespace

Resultado<IndiceNombres> IndiceNombres::construir(Base& base) {
  IndiceNombres ix;
  auto st = base.preparar("SELECT id, nombre FROM producto ORDER BY id");
  if (!st) return std::unexpected(st.error());
  for (;;) {
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (!*fila) break;
    ix.agregar(st->entero(0), st->texto(1));
  }
  return ix;
}

void IndiceNombres::agregar(std::int64_t id, std::string_view nombre) {
  auto [it, nuevo] = fila_de_.try_emplace(id, static_cast<std::uint32_t>(ids_.size()));
  if (nuevo) ids_.push_back(id);
  const std::uint32_t fila = it->second;
  std::vector<std::uint64_t> claves;
  const auto cs = caracteres(nombre);
  trigramas_de(cs, 0, cs.size(), claves);
  std::sort(claves.begin(), claves.end());
  claves.erase(std::unique(claves.begin(), claves.end()), claves.end());
  for (auto k : claves) {
    auto& l = trigramas_[k];
    if (!l.filas.empty()) {
      if (l.filas.back() == fila) continue;
      if (l.filas.back() > fila) l.ordenada = false;
    }
    l.filas.push_back(fila);
  }
}

Resultado<> IndiceNombres::ponerse_al_dia(Base& base) {
  if (marcados_.empty()) return {};
  const std::vector<std::int64_t> pendientes(marcados_.begin(), marcados_.end());
  auto st = base.cache("SELECT nombre FROM producto WHERE id = ?1");
  if (!st) return std::unexpected(st.error());
  for (auto id : pendientes) {
    st->enlazar(1, id);
    auto fila = st->paso();
    if (!fila) return std::unexpected(fila.error());
    if (*fila) agregar(id, st->texto(0));
    marcados_.erase(id);  // a deleted row's old trigrams may stay: the statement turns it away
    sqlite3_reset(st->crudo());
  }
  return {};
}

Resultado<> IndiceNombres::antes_de_escribir(Base& base, std::int64_t id) {
  if (!marcados_.contains(id)) return {};
  auto st = base.cache("SELECT nombre FROM producto WHERE id = ?1");
  if (!st) return std::unexpected(st.error());
  st->enlazar(1, id);
  auto fila = st->paso();
  if (!fila) return std::unexpected(fila.error());
  if (*fila) agregar(id, st->texto(0));
  marcados_.erase(id);
  return {};
}

std::optional<std::vector<std::int64_t>> IndiceNombres::candidatos(std::string_view t) {
  const auto cs = caracteres(t);
  std::vector<std::uint64_t> claves;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i <= cs.size(); ++i) {
    if (i == cs.size() || cs[i] == '%' || cs[i] == '_') {
      trigramas_de(cs, inicio, i, claves);
      inicio = i + 1;
    }
  }
  if (claves.empty()) return std::nullopt;
  std::sort(claves.begin(), claves.end());
  claves.erase(std::unique(claves.begin(), claves.end()), claves.end());
  std::vector<Lista*> listas;
  for (auto k : claves) {
    auto it = trigramas_.find(k);
    if (it == trigramas_.end()) return std::vector<std::int64_t>{};
    auto& l = it->second;
    if (!l.ordenada) {
      std::sort(l.filas.begin(), l.filas.end());
      l.filas.erase(std::unique(l.filas.begin(), l.filas.end()), l.filas.end());
      l.ordenada = true;
    }
    listas.push_back(&l);
  }
  std::sort(listas.begin(), listas.end(), [](const Lista* a, const Lista* b) { return a->filas.size() < b->filas.size(); });
  std::vector<std::uint32_t> filas = listas.front()->filas;
  for (std::size_t k = 1; k < listas.size() && !filas.empty(); ++k) {
    const auto& otra = listas[k]->filas;
    auto desde = otra.begin();
    std::size_t quedan = 0;
    for (auto f : filas) {
      desde = std::lower_bound(desde, otra.end(), f);
      if (desde == otra.end()) break;
      if (*desde == f) filas[quedan++] = f;
    }
    filas.resize(quedan);
  }
  std::vector<std::int64_t> ids;
  ids.reserve(filas.size());
  for (auto f : filas) ids.push_back(ids_[f]);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace tindali
