// Power cuts under the store (tests/unit/vfs_corte_luz.hpp). The till starts through its ordinary
// start-up, sells, and the power goes at a random write; after the reboot the next start must find
// every sale whose guardar_venta answered, whole (lines, payments, queue entry, stock and counters),
// no sale in part, and a sound file. The same run with synchronous NORMAL must lose answered sales:
// that is what shows the test can see the fault it guards against.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <chrono>
#include <map>
#include <random>

#include "db/config.hpp"
#include "db/guardar_venta.hpp"
#include "lib/dinero.hpp"
#include "caja_prueba.hpp"
#include "vfs_corte_luz.hpp"

namespace tindali::pruebas {
namespace {

constexpr int kProductos = 12;
constexpr double kExistenciaInicial = 1000;

struct Respondida {
  std::int64_t total = 0, cambio = 0;
  std::string forma;  // "lines/payments", also stored as the sale's remark
};

struct Recuento {
  int cortes = 0;
  std::int64_t respondidas = 0, encontradas = 0, perdidas = 0;
};

void preparar_tienda(const CarpetaTemporal& carpeta) {
  auto n = abrir_tienda(carpeta, std::make_shared<RelojSistema>());
  ASSERT_TRUE(n);
  auto b = n->base();
  for (int i = 1; i <= kProductos; ++i)
    sql(*b, fmt::format("INSERT INTO producto (id, nombre, precio, existencia) VALUES ({0}, 'P{0}', {1}, {2})", i,
                        700 * i, kExistenciaInicial));
  sql(*b, "INSERT INTO lista_precio (id, id_inventario, nombre, cantidad, precio) VALUES (101, 1, 'Paca', 6, 916.67)");
  ASSERT_TRUE(config_guardar_json(*b, "sesion", Json::parse(R"({"usuario":{"id":1},"sucursal":{"id":2}})")));
}

// Checks the store as this start found it. Answered sales that are missing are counted (and fail the
// test unless `perder` allows it). Returns false when the power went during the check itself.
bool revisar(Nucleo& n, const VfsCorteLuz& vfs, std::map<std::string, Respondida>& respondidas, Recuento& r,
             bool perder) {
  auto b = n.base();
  const auto integridad = texto(*b, "PRAGMA integrity_check");
  const auto huerfanas = entero(*b, "SELECT COUNT(*) FROM pragma_foreign_key_check");
  // A sale with other lines or payments than it was saved with, or without its queue entry.
  const auto partidas = entero(*b,
      "SELECT COUNT(*) FROM venta v "
      "LEFT JOIN (SELECT uuid_venta, COUNT(*) n FROM venta_item GROUP BY uuid_venta) i ON i.uuid_venta = v.uuid "
      "LEFT JOIN (SELECT uuid_venta, COUNT(*) n FROM venta_pago GROUP BY uuid_venta) p ON p.uuid_venta = v.uuid "
      "LEFT JOIN cola_sync c ON c.uuid = v.uuid AND c.creado = v.fecha "
      "WHERE v.observacion IS NOT ifnull(i.n, 0) || '/' || ifnull(p.n, 0) OR c.id IS NULL");
  const auto sueltas = entero(*b,
      "SELECT (SELECT COUNT(*) FROM venta_item WHERE uuid_venta NOT IN (SELECT uuid FROM venta)) + "
      "(SELECT COUNT(*) FROM venta_pago WHERE uuid_venta NOT IN (SELECT uuid FROM venta)) + "
      "(SELECT COUNT(*) FROM cola_sync WHERE uuid NOT IN (SELECT uuid FROM venta))");
  const auto repetidos = entero(*b, "SELECT COUNT(*) - COUNT(DISTINCT consecutivo) FROM venta");
  std::map<std::string, Respondida> halladas;
  {
    auto s = b->preparar("SELECT uuid, total, cambio, observacion FROM venta");
    while (s && s->paso().value_or(false))
      halladas[std::string(s->texto(0))] = {s->entero(1), s->entero(2), std::string(s->texto(3))};
  }
  std::map<std::int64_t, std::pair<double, std::int64_t>> esperado, hallado;
  for (int i = 1; i <= kProductos; ++i) esperado[i] = {kExistenciaInicial, 0};
  {
    auto s = b->preparar("SELECT id_producto, cantidad FROM venta_item");
    while (s && s->paso().value_or(false)) {
      auto& e = esperado[s->entero(0)];
      e.first -= s->real(1);
      e.second += std::max<std::int64_t>(redondear(s->real(1)), 0);
    }
    s = b->preparar("SELECT id, existencia, ventas FROM producto");
    while (s && s->paso().value_or(false)) hallado[s->entero(0)] = {s->real(1), s->entero(2)};
  }
  if (vfs.cortado()) return false;

  EXPECT_EQ(integridad, "ok");
  EXPECT_EQ(huerfanas, 0);
  EXPECT_EQ(partidas, 0) << "ventas a medias";
  EXPECT_EQ(sueltas, 0) << "líneas, pagos o cola sin su venta";
  EXPECT_EQ(repetidos, 0);
  EXPECT_EQ(hallado, esperado) << "existencias o contadores que no cuadran con las líneas guardadas";
  for (auto it = respondidas.begin(); it != respondidas.end();) {
    auto h = halladas.find(it->first);
    if (h == halladas.end()) {
      ++r.perdidas;
      if (!perder) ADD_FAILURE() << "venta respondida y perdida: " << it->first;
      it = respondidas.erase(it);
      continue;
    }
    EXPECT_EQ(h->second.total, it->second.total) << it->first;
    EXPECT_EQ(h->second.cambio, it->second.cambio) << it->first;
    EXPECT_EQ(h->second.forma, it->second.forma) << it->first;
    ++it;
  }
  r.encontradas = static_cast<std::int64_t>(halladas.size());
  return true;
}

// Sells until the power goes, start after start, `cortes` times; then starts once more with the
// power on and checks.
Recuento cortar(int cortes, bool sincrono_normal, std::uint32_t semilla) {
  Recuento r;
  CarpetaTemporal carpeta;
  preparar_tienda(carpeta);
  if (::testing::Test::HasFatalFailure()) return r;
  VfsCorteLuz vfs(semilla);
  std::mt19937 azar(semilla);
  std::map<std::string, Respondida> respondidas;
  const double cantidades[] = {1, 2, 3, 0.5, 1.5};
  for (int vida = 0; vida <= cortes; ++vida) {
    const bool ultima = vida == cortes;
    vfs.cortar_en(ultima ? 0 : 1 + static_cast<std::int64_t>(azar() % 400));
    {
      auto n = iniciar_nucleo(ajustes_en(carpeta.ruta()));
      if (!n) {
        if (!vfs.cortado()) ADD_FAILURE() << "la caja no arrancó sin corte de luz: " << n.error();
      } else {
        if (sincrono_normal) (void)(*n)->base()->lote("PRAGMA synchronous = NORMAL");
        if (!vfs.cortado() && revisar(**n, vfs, respondidas, r, sincrono_normal) && ultima) break;
        if (::testing::Test::HasFailure() || (sincrono_normal && r.perdidas > 0)) return r;
        for (int k = 0; !vfs.cortado() && k < 1000; ++k) {
          std::vector<ItemNuevo> items(1 + azar() % 4);
          for (auto& i : items) {
            i.id_producto = 1 + static_cast<std::int64_t>(azar() % kProductos);
            i.cantidad = cantidades[azar() % 5];
            if (i.id_producto == 1 && azar() % 2) i.id_lista = 101;
          }
          std::vector<PagoNuevo> pagos(1 + azar() % 2);
          for (std::size_t p = 0; p < pagos.size(); ++p) pagos[p] = {"EFECTIVO", p == 0 ? 1'000'000 : 0, std::nullopt};
          DatosVenta d;
          d.observacion = fmt::format("{}/{}", items.size(), pagos.size());
          auto b = (*n)->base();
          auto v = guardar_venta(*b, (*n)->reloj(), (*n)->azar(), items, pagos, d);
          if (v) {
            respondidas[v->uuid] = {v->total, v->cambio, *d.observacion};
            ++r.respondidas;
          } else if (!vfs.cortado()) {
            ADD_FAILURE() << "venta fallida sin corte de luz: " << v.error();
            return r;
          }
          // Checkpoints inside the window too (the till's own run on a quiet moment).
          if (azar() % 8 == 0) sqlite3_wal_checkpoint_v2(b->crudo(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
      }
    }
    if (ultima) break;
    vfs.reiniciar(carpeta.ruta() / "datos");
    ++r.cortes;
  }
  return r;
}

TEST(CorteDeLuz, CadaVentaRespondidaSigueEnteraTrasElCorte) {
  const auto semilla = std::random_device{}();
  SCOPED_TRACE(fmt::format("semilla {}", semilla));
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = cortar(500, false, semilla);
  const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  std::cout << fmt::format("[ corte de luz ] {} cortes, {} ventas respondidas, {} ventas encontradas, {:.1f} s\n",
                           r.cortes, r.respondidas, r.encontradas, segundos);
  RecordProperty("cortes", r.cortes);
  RecordProperty("respondidas", static_cast<int>(r.respondidas));
  RecordProperty("encontradas", static_cast<int>(r.encontradas));
  EXPECT_EQ(r.cortes, 500);
  EXPECT_EQ(r.perdidas, 0);
  EXPECT_GE(r.encontradas, r.respondidas);
  EXPECT_GT(r.respondidas, r.cortes);  // the cuts fell while selling, not only while starting
}

TEST(CorteDeLuz, ConSincronoNormalSePierdenVentasRespondidas) {
  const auto semilla = std::random_device{}();
  SCOPED_TRACE(fmt::format("semilla {}", semilla));
  const auto r = cortar(200, true, semilla);
  std::cout << fmt::format("[ corte de luz, NORMAL ] {} cortes hasta perder {} ventas respondidas\n", r.cortes, r.perdidas);
  EXPECT_GT(r.perdidas, 0);
}

}  // namespace
}  // namespace tindali::pruebas
