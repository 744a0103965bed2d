#pragma once
// The writing phase of the catalogue synchronisation: each table replaced in a transaction of its own,
// the store's lock taken around each one, so searches and sales on the window's thread wait for one
// table at most and never see a half-written one.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/nucleo.hpp"
#include "sesion/descarga_catalogo.hpp"

namespace tindali {

struct EscrituraCatalogo {
  std::int64_t productos = 0;                     // product rows written
  std::chrono::microseconds duracion{};           // the whole phase
  std::chrono::microseconds bloqueo_maximo{};     // the longest single holding of the lock
  // Each holding, named by what it wrote, in order.
  std::vector<std::pair<std::string_view, std::chrono::microseconds>> bloqueos;
};

// Writes in this order: corkage decision, branch details and logo, employees, wallets, customers,
// customer price lists, products (with the sales-count correction), package lists, taxes, and the mark
// `catalogo_actualizado`. The first failure ends it with the database's text; earlier steps stay.
// An incomplete download (a page cap reached) upserts what came and deactivates or deletes nothing.
Resultado<EscrituraCatalogo> escribir_catalogo(Nucleo& n, DescargaCatalogo& d);

}  // namespace tindali
