// Large deterministic catalogues for benchmarks: the same names, codes and prices every run.
#include <fmt/format.h>

#include <array>

#include "catalogo_nube.hpp"

namespace tindali::nube {
namespace {

using Json = nlohmann::ordered_json;

// A small linear congruential generator: repeatable across runs and platforms.
struct Azar {
  // Each call to generar_catalogo starts a new Azar from this state, so adding, dropping or moving
  // a draw changes the values generated after it.
  std::uint64_t s = 20261214;
  std::uint64_t operator()() {
    // Unsigned overflow wraps modulo 2^64, which is the generator's modulus. The low bits of such
    // a sequence repeat after short periods, so the shift returns only the top 31.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 33;
  }
  template <class A>
  const auto& de(const A& a) {
    // The modulo keeps the index inside the array, which must not be empty.
    return a[(*this)() % a.size()];
  }
};

constexpr std::array<const char*, 16> kPalabras = {"Arroz", "Café",    "Leche",  "Gaseosa", "Pan",     "Queso",
                                                   "Jabón", "Aceite",  "Azúcar", "Galleta", "Jugo",    "Cerveza",
                                                   "Atún",  "Chocolate", "Harina", "Detergente"};
constexpr std::array<const char*, 8> kMarcas = {"Sol", "Andina", "Del Valle", "La Vaca", "Roja", "Montaña", "Costeña", "Llanera"};
constexpr std::array<const char*, 8> kCategorias = {"Granos", "Bebidas", "Lácteos", "Aseo",
                                                    "Panadería", "Licores", "Snacks", "Despensa"};
constexpr std::array<const char*, 12> kNombres = {"Ana", "Carlos", "Diana", "Felipe", "Gloria", "Hernán",
                                                  "Isabel", "Julián", "Laura", "Mateo", "Natalia", "Óscar"};
constexpr std::array<const char*, 12> kApellidos = {"Gómez", "Rodríguez", "López", "Martínez", "García", "Pérez",
                                                    "Sánchez", "Ramírez", "Torres", "Díaz", "Vargas", "Castro"};

}  // namespace

void generar_catalogo(CatalogoNube& c, std::int64_t productos, std::int64_t clientes) {
  Azar azar;
  // Counting starts from what the catalogue already holds, so `productos` is a total: with 10
  // seeded products, asking for 10 or fewer adds none.
  std::int64_t n_productos = contar_productos(c);
  std::int64_t n_listas = contar_listas(c);
  // Both counters are incremented before use, so the first generated product is 100001 and the
  // first list 500001. They restart on every call, so a second call on the same catalogue would
  // repeat ids.
  std::int64_t id = 100'000, id_lista = 500'000;
  c.inventario.reserve(static_cast<std::size_t>(productos + productos / 3));
  while (n_productos < productos) {
    ++id;
    ++n_productos;
    const std::size_t k = azar() % kCategorias.size();
    const double tarifa = std::array{0.0, 5.0, 19.0}[azar() % 3];
    // Whole prices from 500 to 60,499.
    const double precio = static_cast<double>(500 + azar() % 60'000);
    // Index 5 is "Licores" in kCategorias; reordering that array would give the corkage values to
    // another category.
    const bool licor = k == 5;
    Json impuestos = Json::array();
    // A zero rate leaves the tax array empty instead of adding a 0 % entry.
    if (tarifa > 0) impuestos.push_back({{"tarifa", tarifa}, {"nombre_tributo", "IVA"}, {"codigo_tributo", "01"}});
    Json p = {{"tipo", "producto"},
              {"id_inventario", id},
              {"id_producto", id + 1'000'000},
              {"nombre", fmt::format("{} {} {} g", azar.de(kPalabras), azar.de(kMarcas), 100 + azar() % 900)},
              {"codigo_barras", fmt::format("77{:011}", id)},
              {"codigo_interno", fmt::format("G-{}", id)},
              {"precio_venta", precio},
              {"existencia", static_cast<double>(azar() % 4 == 0 ? 0 : azar() % 300)},
              {"categoria", kCategorias[k]},
              {"id_categoria", static_cast<std::int64_t>(k + 1)},
              {"id_marca", static_cast<std::int64_t>(1 + azar() % kMarcas.size())},
              {"imagen", nullptr},
              {"ventas_count", static_cast<std::int64_t>(azar() % 2000)},
              {"valor_descorche", licor ? 3000.0 : 0.0},
              {"precio_compra", precio * 0.7},
              {"precio_prom_ponderado", precio * 0.72},
              {"productoImpuestos", std::move(impuestos)}};
    // Copied out before the move below empties `p`, because the list entry repeats the product's
    // name.
    const std::string nombre = p["nombre"].get<std::string>();
    c.inventario.push_back(std::move(p));
    // Integer division asks for one list per three products: the seventh product needs 7 / 3 = 2,
    // so a catalogue with one list gains its second here. At most one list is added per product,
    // so a shortage is made up gradually.
    if (n_listas < n_productos / 3) {
      ++n_listas;
      c.inventario.push_back({{"tipo", "lista"},
                              {"id_lista", ++id_lista},
                              {"id_inventario", id},
                              {"nombre", nombre},
                              {"nombre_lista", azar() % 2 ? "Paca x 12" : "Six pack"},
                              {"cantidad_lista", azar() % 2 ? 12.0 : 6.0},
                              {"precio_venta", precio * 0.9},
                              {"valor_descorche", licor ? 2500.0 : 0.0}});
    }
  }

  c.clientes.reserve(c.clientes.size() + static_cast<std::size_t>(clientes));
  for (std::int64_t i = 1; i <= clientes; ++i) {
    const std::int64_t tipo = 1 + static_cast<std::int64_t>(azar() % 11);
    Json t = {{"id", 100'000 + i},
              {"tipo", "CLIENTE"},
              {"id_tipo_identificacion", tipo},
              {"num_identificacion", fmt::format("{}", 10'000'000 + i * 7)}};
    // Only identification type 6 gets a company name; the other types, from 1 to 11, get a first
    // name and a surname.
    if (tipo == 6) {
      t["razon_social"] = fmt::format("{} {} S.A.S.", azar.de(kPalabras), azar.de(kMarcas));
    } else {
      t["primer_nombre"] = azar.de(kNombres);
      t["primer_apellido"] = azar.de(kApellidos);
    }
    // Padding to nine digits keeps the number at ten: a remainder of 42 becomes 3000000042.
    // Customers who miss a draw lack the key altogether rather than holding null.
    if (azar() % 3 == 0) t["celular"] = fmt::format("3{:09}", azar() % 1'000'000'000);
    if (azar() % 5 == 0) t["correo"] = fmt::format("cliente{}@correo.co", i);
    if (azar() % 10 == 0) t["id_tercero_lista_precio"] = 1;
    c.clientes.push_back(std::move(t));
  }
}

}  // namespace tindali::nube
