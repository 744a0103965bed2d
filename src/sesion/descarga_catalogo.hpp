#pragma once
// Everything the catalogue synchronisation downloads, held in memory until every required request has
// succeeded: nothing of it touches the store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/sesion_api.hpp"
#include "nucleo/nucleo.hpp"
#include "sesion/conversion_lista_tercero.hpp"
#include "sesion/conversion_monedero.hpp"
#include "sesion/conversion_producto.hpp"
#include "sesion/conversion_tercero.hpp"
#include "sesion/logo_sucursal.hpp"
#include "sesion/paginas_nube.hpp"

namespace tindali {

// Whom to download for: the stored sign-in's cloud access, company and branch.
struct DestinoCatalogo {
  SesionApi acceso;
  Json sesion;  // the stored sign-in (the branch details fall back on it)
  std::int64_t id_empresa = 0;
  std::int64_t id_sucursal = 0;
};

// Tests lower the page caps to reach them with small catalogues.
struct LimitesCatalogo {
  int paginas_catalogo = kPaginasCatalogoMaximas;
  int paginas_clientes = kPaginasClientesMaximas;
  LimitesLogo logo;
};

struct DescargaCatalogo {
  std::vector<ProductoCatalogo> productos;
  std::vector<ListaPrecio> listas;
  std::vector<ProductoImpuesto> impuestos;
  // False when the page cap stopped the download while the cloud still announced more pages.
  bool catalogo_completo = true;

  std::vector<Monedero> monederos;
  std::vector<Tercero> clientes;
  bool clientes_completos = true;

  // Present when the employee list was fetched.
  std::optional<Json> empleados;
  // The branch details, when the branch record was fetched, and its prepared logo.
  std::optional<Json> sucursal;
  std::optional<std::string> logo_escpos;
  // Present when the header list was fetched.
  std::optional<std::vector<TerceroListaPrecio>> listas_tercero;
  // "SI", "NO" or undecided.
  std::optional<std::string> descorche;
};

// The requests in their order, one at a time, without the store's lock. A failure of a catalogue page,
// the wallets or a customer page ends it with the command's error text; the rest are tolerated. A 2xx
// answer that is not JSON, to any of them, ends it as no network: whoever answered was not the cloud.
Resultado<DescargaCatalogo> descargar_catalogo(Nucleo& n, const DestinoCatalogo& destino,
                                               const LimitesCatalogo& limites = {});

}  // namespace tindali
