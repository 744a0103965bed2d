#pragma once
// `sincronizar_catalogo`: downloads the branch's catalogue, customers, price lists, wallets, employees,
// branch details, logo and corkage decision, then replaces the local copy table by table.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/despachador.hpp"
#include "sesion/descarga_catalogo.hpp"

namespace tindali {

struct ResumenSincronizacion {
  std::int64_t productos = 0;  // product rows written
  std::int64_t clientes = 0;   // customer rows downloaded
  std::int64_t monederos = 0;  // wallet rows downloaded
  bool catalogo_completo = true;
  bool clientes_completos = true;
  std::chrono::microseconds descarga{}, escritura{}, bloqueo_maximo{};
  std::vector<std::pair<std::string_view, std::chrono::microseconds>> bloqueos;  // each holding of the lock

  // What the page gets: {productos, clientes, monederos}.
  Json a_json() const;
};

// The store's lock is taken only to read the sign-in and around each table's writing, never while a
// request is in flight.
Resultado<ResumenSincronizacion> sincronizar_catalogo(Nucleo& n, const LimitesCatalogo& limites = {});

std::expected<Tarea, std::string> preparar_sincronizar_catalogo(const Argumentos& a);

}  // namespace tindali
