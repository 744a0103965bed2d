// Printing through a real CUPS: a private cupsd started and stopped by this test, with a raw queue whose
// device is a test-only backend that copies each job's spool file into a folder.
#include <gtest/gtest.h>

#include "integration/cups/cups_privado.hpp"

#include "db/config.hpp"
#include "impresion/imprimir.hpp"
#include "impresion/reunir_tiquete.hpp"
#include "impresion/spooler.hpp"
#include "comandos/comandos.hpp"
#include "unit/impresion_prueba.hpp"

namespace tindali {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prueba::base_en_memoria;
using prueba::CupsPrivado;
using prueba::sql;

// Prints the same sale through a real cupsd and compares the bytes its backend captured with what
// the layout code yields for the same data. SetUp starts the daemon and seeds an in-memory base
// with sale v-1 and a config that names the queue Termica. The daemon starts with no queues, so
// each test adds the ones it needs before printing. A job goes from the spooler through the socket
// to the backend's output folder, where trabajos() polls for it. The last two tests freeze or stop
// the daemon to check the error text and how long the failure takes.
class ImpresionCups : public ::testing::Test {
protected:
  void SetUp() override {
    // Skipping here leaves cups_ null, but a skip in SetUp also keeps the test body from running,
    // so the bodies can use cups_ without a check.
    if (geteuid() != 0) GTEST_SKIP() << "the capture backend must be owned by root";
    cups_ = std::make_unique<CupsPrivado>();
    // The constructor gives up after about ten seconds (200 tries of 50 ms) without reporting it,
    // so this is where a daemon that never came up is noticed.
    ASSERT_TRUE(cups_->listo());
    // The figures agree with each other: 36000 + 7500 = 43500, and 50000 in cash leaves 6500
    // change.
    sql(*n_->base(), R"(
INSERT INTO monedero (id, nombre, tipo) VALUES (1, 'Caja', 'MENOR'), (2, 'Banco', 'BANCO');
INSERT INTO venta (uuid, consecutivo, fecha, total, cambio) VALUES ('v-1', 12, '2024-05-01T14:03:22-05:00', 43500, 6500);
INSERT INTO venta_item (uuid_venta, id_producto, nombre, cantidad, precio, total) VALUES
 ('v-1', 1, 'Café de Nariño 500 g', 2, 18000, 36000), ('v-1', 2, 'Pan', 5, 1500, 7500);
INSERT INTO venta_pago (uuid_venta, forma, valor, id_monedero) VALUES ('v-1', 'EFECTIVO', 50000, 1);
INSERT INTO config (clave, valor) VALUES ('impresion', '{"impresora":"Termica","ancho_mm":58}');
)");
  }

  std::shared_ptr<Nucleo> n_ = std::make_shared<Nucleo>(Ajustes{}, base_en_memoria(), Plataforma{});
  std::unique_ptr<CupsPrivado> cups_;
};

TEST_F(ImpresionCups, DosCopiasDeUnaVentaEnEfectivo) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  auto r = imprimir_venta(*n_, "v-1", 2, *spooler);
  ASSERT_TRUE(r) << r.error();

  Bytes primera, segunda;
  {
    auto base = n_->base();
    const DatosTiquete d = *reunir_tiquete(*base, "v-1", {});
    const Config c = leer_config_impresion(*base);
    // The last argument is true for the first copy only; the pulse checks below show the
    // difference it makes.
    primera = maquetar_tiquete(d, c, true);
    segunda = maquetar_tiquete(d, c, false);
  }
  // Results are sorted by job number, so t[0] is the first copy even if the files landed in
  // another order.
  const auto t = cups_->trabajos(2);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], primera) << prueba::ver(t[0], primera, 32);
  EXPECT_EQ(t[1], segunda) << prueba::ver(t[1], segunda, 32);
  const Bytes pulso{0x1B, 0x70, 0x00, 0x19, 0xFA};
  EXPECT_TRUE(std::equal(pulso.begin(), pulso.end(), t[0].end() - 5));
  EXPECT_EQ(std::search(t[1].begin(), t[1].end(), pulso.begin(), pulso.end()), t[1].end());

  // Each copy is its own raw job named for the program.
  http_t* http = httpConnect2(cups_->socket().c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, 5000, nullptr);
  ASSERT_TRUE(http);
  cups_job_t* trabajos = nullptr;
  // Jobs of every user and state are asked for, since both may already have completed by now.
  const int cuantos = cupsGetJobs2(http, &trabajos, "Termica", 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(cuantos, 2);
  for (int i = 0; i < cuantos; ++i) {
    EXPECT_STREQ(trabajos[i].title, "Tindali POS");
    EXPECT_STREQ(trabajos[i].format, "application/vnd.cups-raw");
  }
  cupsFreeJobs(cuantos, trabajos);
  httpClose(http);
}

TEST_F(ImpresionCups, ListaSoloLasColasDeEsteCups) {
  auto spooler = spooler_cups(cups_->socket());
  auto vacia = spooler->impresoras();
  ASSERT_TRUE(vacia) << vacia.error();
  EXPECT_TRUE(vacia->empty());
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  ASSERT_TRUE(cups_->agregar_cola("Bodega"));
  auto dos = spooler->impresoras();
  ASSERT_TRUE(dos) << dos.error();
  std::vector<std::string> nombres = *dos;
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"Bodega", "Termica"}));

  // The command, through libcups' default server (CUPS_SERVER points here).
  const Comando* c = nullptr;
  for (const auto& k : tabla_comandos())
    if (k.nombre == "impresoras") c = &k;
  ASSERT_TRUE(c);
  Json nada;
  auto tarea = c->preparar(Argumentos("impresoras", nada));
  ASSERT_TRUE(tarea);
  auto r = (*tarea)(*n_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 2u);
}

TEST_F(ImpresionCups, ColaInexistenteOQueRechaza) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  const Bytes b{'x', '\n'};
  auto r = spooler->enviar("NoExiste", b);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se encontró la impresora \"NoExiste\"");

  // The queue still exists but refuses new jobs, so the error differs from the one for an unknown
  // name.
  ASSERT_TRUE(cups_->rechazar("Termica"));
  auto rechazo = imprimir_venta(*n_, "v-1", 1, *spooler);
  ASSERT_FALSE(rechazo);
  EXPECT_EQ(rechazo.error(), "La impresora no aceptó el trabajo");
  // Nothing should arrive, so the wait is cut to 300 ms instead of the default 15 s.
  EXPECT_TRUE(cups_->trabajos(1, 300ms).empty());
}

TEST_F(ImpresionCups, CupsColgadoFallaEnPocosSegundos) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  cups_->pausar();  // accepts connections (the kernel does) but never answers
  const auto t0 = std::chrono::steady_clock::now();
  // Three copies share one 7 s bound, so a full wait for each copy would not fit.
  auto r = imprimir_venta(*n_, "v-1", 3, *spooler);
  const auto tardo = std::chrono::steady_clock::now() - t0;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La impresora no aceptó el trabajo");
  EXPECT_LT(tardo, 7s);
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_FALSE(spooler->impresoras());
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 7s);
  cups_->reanudar();
}

TEST_F(ImpresionCups, CupsDetenidoFallaAlInstante) {
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  auto spooler = spooler_cups(cups_->socket());
  // The process is reaped and its PID cleared here, so the destructor's own call returns at once.
  cups_->detener();
  const auto t0 = std::chrono::steady_clock::now();
  auto r = imprimir_venta(*n_, "v-1", 1, *spooler);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se encontró la impresora \"Termica\"");
  auto l = spooler->impresoras();
  ASSERT_FALSE(l);
  EXPECT_TRUE(l.error().starts_with("No se pudo consultar las impresoras")) << l.error();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
}

}  // namespace
}  // namespace tindali
