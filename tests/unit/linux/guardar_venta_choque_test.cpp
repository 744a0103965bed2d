// A sale must survive, or vanish whole, whenever the process dies. A child process saves sales in
// a loop and is killed (SIGKILL) at a random moment, many times over; after every kill the store is
// reopened and checked.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <thread>

#include "db/config.hpp"
#include "db/guardar_venta.hpp"
#include "lib/dinero.hpp"
#include "unit/caja_prueba.hpp"

namespace tindali::pruebas {
namespace {

constexpr int kProductos = 20;
constexpr double kExistenciaInicial = 1000;
constexpr int kMuertesBuscadas = 500;
constexpr auto kPresupuesto = std::chrono::seconds(45);

void preparar_tienda(const CarpetaTemporal& carpeta) {
  auto n = abrir_tienda(carpeta, std::make_shared<RelojSistema>());
  ASSERT_TRUE(n);
  auto b = n->base();
  for (int i = 1; i <= kProductos; ++i)
    sql(*b, fmt::format("INSERT INTO producto (id, nombre, precio, existencia, descorche) VALUES ({0}, 'P{0}', {1}, {2}, 2000)",
                        i, 500 * i, kExistenciaInicial));
  sql(*b, "INSERT INTO lista_precio (id, id_inventario, nombre, cantidad, precio, descorche) VALUES "
          "(101, 1, 'Paca', 6, 916.67, 1000), (102, 2, 'Media', 12, 450.5, 0)");
  ASSERT_TRUE(config_guardar_json(*b, "sesion", Json::parse(R"({"usuario":{"id":1},"sucursal":{"id":2}})")));
  ASSERT_TRUE(config_guardar(*b, "descorche_activo", "SI"));
}

// The child: saves varied sales until killed. Each sale's lines and payments are counted in its
// remark so that the parent can tell a whole sale from a torn one.
[[noreturn]] void vender_hasta_morir(const CarpetaTemporal& carpeta, std::uint32_t semilla, int listo) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto n = iniciar_nucleo(ajustes_en(carpeta.ruta()));
  if (!n) ::_exit(3);
  const char uno = 1;
  if (::write(listo, &uno, 1) != 1) ::_exit(5);
  std::mt19937 azar(semilla);
  const double cantidades[] = {1, 2, 3, 0.5, 1.5};
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < limite) {
    std::vector<ItemNuevo> items(1 + azar() % 6);
    for (auto& i : items) {
      i.id_producto = 1 + static_cast<std::int64_t>(azar() % kProductos);
      i.cantidad = cantidades[azar() % 5];
      if (i.id_producto <= 2 && azar() % 2) i.id_lista = 100 + i.id_producto;
      if (i.id_producto > 2 && i.cantidad >= 1 && azar() % 4 == 0) i.descorche = 1;
    }
    std::vector<PagoNuevo> pagos(1 + azar() % 3);
    for (std::size_t k = 0; k < pagos.size(); ++k) pagos[k] = {"EFECTIVO", k == 0 ? 10'000'000 : 0, std::nullopt};
    DatosVenta d;
    d.observacion = fmt::format("{}/{}", items.size(), pagos.size());
    d.ms_venta = 1000;
    auto base = (*n)->base();
    if (!guardar_venta(*base, (*n)->reloj(), (*n)->azar(), items, pagos, d)) ::_exit(4);
    // The first sale saved says so too, so a kill meant for "while saving" never lands before one
    // however slow the machine is.
    if (listo >= 0) {
      if (::write(listo, &uno, 1) != 1) ::_exit(5);
      ::close(listo);
      listo = -1;
    }
  }
  ::_exit(0);
}

struct Resumen {
  std::int64_t ventas = 0;
};

// Every invariant a torn sale would break. Returns the number of surviving sales.
Resumen revisar(const CarpetaTemporal& carpeta) {
  Resumen res;
  auto n = abrir_tienda(carpeta, std::make_shared<RelojSistema>());
  if (!n) return res;
  auto b = n->base();
  EXPECT_EQ(texto(*b, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(entero(*b, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  res.ventas = entero(*b, "SELECT COUNT(*) FROM venta");
  // Each sale has exactly the lines and payments it was saved with, and one queue entry.
  EXPECT_EQ(entero(*b, "SELECT COUNT(*) FROM venta v "
                       "LEFT JOIN (SELECT uuid_venta, COUNT(*) n FROM venta_item GROUP BY uuid_venta) i ON i.uuid_venta = v.uuid "
                       "LEFT JOIN (SELECT uuid_venta, COUNT(*) n FROM venta_pago GROUP BY uuid_venta) p ON p.uuid_venta = v.uuid "
                       "LEFT JOIN cola_sync c ON c.uuid = v.uuid AND c.creado = v.fecha "
                       "WHERE v.observacion IS NOT ifnull(i.n, 0) || '/' || ifnull(p.n, 0) OR c.id IS NULL"),
            0);
  // Nothing of a sale exists without the sale.
  EXPECT_EQ(entero(*b, "SELECT (SELECT COUNT(*) FROM venta_item WHERE uuid_venta NOT IN (SELECT uuid FROM venta)) + "
                       "(SELECT COUNT(*) FROM venta_pago WHERE uuid_venta NOT IN (SELECT uuid FROM venta)) + "
                       "(SELECT COUNT(*) FROM cola_sync WHERE uuid NOT IN (SELECT uuid FROM venta))"),
            0);
  EXPECT_EQ(entero(*b, "SELECT COUNT(DISTINCT consecutivo) FROM venta"), res.ventas);
  EXPECT_EQ(entero(*b, "SELECT COUNT(*) FROM venta WHERE consecutivo IS NULL"), 0);

  // Stock and sales counters are exactly what the surviving lines imply.
  std::map<std::int64_t, std::pair<double, std::int64_t>> esperado;
  for (int i = 1; i <= kProductos; ++i) esperado[i] = {kExistenciaInicial, 0};
  {
    auto s = b->preparar("SELECT id_producto, cantidad FROM venta_item");
    EXPECT_TRUE(s);
    while (s && s->paso().value_or(false)) {
      auto& e = esperado[s->entero(0)];
      e.first -= s->real(1);
      e.second += std::max<std::int64_t>(redondear(s->real(1)), 0);
    }
  }
  auto s = b->preparar("SELECT id, existencia, ventas FROM producto ORDER BY id");
  EXPECT_TRUE(s);
  while (s && s->paso().value_or(false)) {
    EXPECT_EQ(s->real(1), esperado[s->entero(0)].first) << "existencia de " << s->entero(0);
    EXPECT_EQ(s->entero(2), esperado[s->entero(0)].second) << "ventas de " << s->entero(0);
  }
  return res;
}

TEST(GuardarVentaChoque, MatarElProcesoNuncaDejaVentasAMedias) {
  CarpetaTemporal carpeta;
  preparar_tienda(carpeta);
  if (HasFatalFailure()) return;

  std::mt19937 azar(std::random_device{}());
  const auto fin = std::chrono::steady_clock::now() + kPresupuesto;
  int muertes = 0, terminados_solos = 0;
  std::int64_t ventas = 0;
  while (muertes < kMuertesBuscadas && std::chrono::steady_clock::now() < fin) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const pid_t hijo = ::fork();
    ASSERT_NE(hijo, -1);
    if (hijo == 0) {
      ::close(tubo[0]);
      vender_hasta_morir(carpeta, static_cast<std::uint32_t>(azar()), tubo[1]);
    }
    ::close(tubo[1]);
    if (azar() % 4 == 0) {
      // Anywhere, opening and recovering the store included.
      std::this_thread::sleep_for(std::chrono::microseconds(azar() % 40'000));
    } else {
      // Mostly while it saves: once the store is open and a first sale is in.
      char c[2];
      for (std::size_t leidos = 0; leidos < sizeof c;) {
        const auto r = ::read(tubo[0], c + leidos, sizeof c - leidos);
        if (r <= 0) break;
        leidos += static_cast<std::size_t>(r);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(azar() % 15'000));
    }
    ::close(tubo[0]);
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    if (WIFSIGNALED(estado)) ++muertes;
    else {
      // It ran out of time on its own: fine, but a failure to open or save is not.
      ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "el hijo terminó con " << estado;
      ++terminados_solos;
    }
    const auto r = revisar(carpeta);
    ASSERT_FALSE(HasFailure()) << "tras " << muertes << " muertes";
    EXPECT_GE(r.ventas, ventas);
    ventas = r.ventas;
  }
  std::cout << "[ choque ] " << muertes << " procesos matados, " << ventas << " ventas sobrevivientes\n";
  RecordProperty("muertes", muertes);
  RecordProperty("ventas", static_cast<int>(ventas));
  EXPECT_GE(muertes, 50);
  // The kills must have hit a process that was saving, not only one starting up.
  EXPECT_GT(ventas, muertes / 4);
}

}  // namespace
}  // namespace tindali::pruebas
