#pragma once
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "db/base.hpp"
#include "db/migraciones.hpp"
#include "impresion/tiquete.hpp"

namespace tindali::prueba {

// A fresh store in memory with the whole schema.
inline Base base_en_memoria() {
  auto b = Base::abrir(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!b) throw std::runtime_error(b.error());
  if (auto r = aplicar_migraciones(*b); !r) throw std::runtime_error(r.error());
  return std::move(*b);
}

inline void sql(Base& b, const std::string& s) {
  auto r = b.lote(s.c_str());
  if (!r) throw std::runtime_error(r.error() + " in: " + s);
}

// Bytes written as text: escapes for the control and Latin-1 bytes.
inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
inline std::string sp(std::size_t n) { return std::string(n, ' '); }

}  // namespace tindali::prueba
