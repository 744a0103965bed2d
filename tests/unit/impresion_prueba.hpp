#pragma once
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "db/base.hpp"
#include "db/migraciones.hpp"
#include "impresion/tiquete.hpp"
#include "render_tiquete.hpp"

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

// For a failed comparison of receipts: both drawn as the printer would print them, side by side in
// two HTML files whose paths go into the failure message.
inline std::string ver(const Bytes& obtenido, const Bytes& esperado, int columnas) {
  const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string nombre = t ? std::string(t->test_suite_name()) + "." + t->name() : "tiquete";
  const auto dir = std::filesystem::temp_directory_path();
  std::string mensaje = "\nrecibos dibujados:";
  for (const auto& [cual, b] : {std::pair{"obtenido", &obtenido}, std::pair{"esperado", &esperado}}) {
    const auto ruta = dir / (nombre + "." + cual + ".html");
    std::ofstream(ruta) << tiquete_a_html(*b, columnas, nombre + " (" + cual + ")");
    mensaje += "\n  " + ruta.string();
  }
  return mensaje;
}

}  // namespace tindali::prueba
