#pragma once
// What the simulated cloud's catalogue download serves, kept in the cloud's own JSON shapes.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace tindali::nube {

struct CatalogoNube {
  // Inventory elements in the cloud's order: products ("tipo" "producto") and package lists ("lista").
  std::vector<nlohmann::ordered_json> inventario;
  // Customer records (the final consumer 222222222222 first).
  std::vector<nlohmann::ordered_json> clientes;
  // Wallets by branch id.
  std::map<int, std::vector<nlohmann::ordered_json>> monederos;
  std::vector<nlohmann::ordered_json> empleados;
  // Branch records by branch id (with their `logo`).
  std::map<int, nlohmann::ordered_json> sucursales;
  // Customer price lists: detail records by id, each with the header's `activo`.
  std::map<std::int64_t, nlohmann::ordered_json> listas_tercero;
  // Whether the corkage service is on for the company.
  bool descorche = true;
};

// The seeded demo catalogue (the same every start).
CatalogoNube catalogo_demo();

// A large deterministic catalogue on top of the seed: products are added until there are `productos`
// in all, with one package list for every three products (37,500 products give 50,000 elements);
// `clientes` generated customers follow the seeded ones.
void generar_catalogo(CatalogoNube& c, std::int64_t productos, std::int64_t clientes);

// Element counts of the catalogue.
std::int64_t contar_productos(const CatalogoNube& c);
std::int64_t contar_listas(const CatalogoNube& c);

}  // namespace tindali::nube
