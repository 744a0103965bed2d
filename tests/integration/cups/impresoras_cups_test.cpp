// Receipt printers set up from the till, against a private cupsd whose only device is a stand-in USB
// receipt printer (a backend that lists itself and copies each job it gets).
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "comandos/comandos.hpp"
#include "impresion/agregar_impresora.hpp"
#include "impresion/conexion_cups.hpp"
#include "impresion/dispositivos_cups.hpp"
#include "impresion/imprimir.hpp"
#include "impresion/tiquete_prueba.hpp"
#include "integration/cups/cups_privado.hpp"
#include "nucleo/despachador.hpp"
#include "unit/caja_prueba.hpp"
#include "unit/impresion_prueba.hpp"

namespace tindali {
namespace {

using namespace std::chrono_literals;
using prueba::CupsPrivado;

class ImpresorasCups : public ::testing::Test {
protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the stand-in backends must be owned by root";
    cups_ = std::make_unique<CupsPrivado>(admin_ajeno());
    ASSERT_TRUE(cups_->listo());
    reloj_->utc = pruebas::instante_prueba();
    Plataforma p;
    p.reloj = reloj_;
    n_ = std::make_shared<Nucleo>(Ajustes{}, prueba::base_en_memoria(), p);
    despachador_ = std::make_unique<Despachador>(tabla_comandos(), 2);
    despachador_->registrar(n_);
  }
  virtual bool admin_ajeno() const { return false; }

  // Through the command table, as the page calls it (CUPS_SERVER points at the private cupsd).
  Respuesta llamar(std::string_view nombre, const Json& args = nullptr) {
    std::promise<Respuesta> p;
    auto f = p.get_future();
    despachador_->despachar(nombre, args, [&p](Respuesta r) { p.set_value(std::move(r)); });
    return f.get();
  }

  // Every queue with the device it prints to.
  std::vector<std::pair<std::string, std::string>> colas() {
    cups::Conexion c;
    cups::conectar(c, cups_->socket(), {});
    std::vector<cups::Cola> lista;
    ipp_status_t estado = IPP_STATUS_OK;
    EXPECT_TRUE(c && cups::leer_colas(c, lista, estado)) << ippErrorString(estado);
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& q : lista) r.emplace_back(q.nombre, q.dispositivo);
    std::sort(r.begin(), r.end());
    return r;
  }

  std::shared_ptr<pruebas::RelojPrueba> reloj_ = std::make_shared<pruebas::RelojPrueba>();
  std::unique_ptr<CupsPrivado> cups_;
  std::shared_ptr<Nucleo> n_;
  std::unique_ptr<Despachador> despachador_;
};

TEST_F(ImpresorasCups, EncontradaAgregadaYLaPruebaLlegaIntacta) {
  const std::string uri(CupsPrivado::kUriUsb);
  auto vista = llamar("detectar_impresoras");
  ASSERT_TRUE(vista) << vista.error();
  EXPECT_EQ(*vista, Json::parse(R"([{"uri":"usb://Tindali/Termica%2080?serial=T1","modelo":"Tindali Termica 80",
                                     "tipo":"usb","ya_agregada":false}])"));

  auto r = llamar("agregar_impresora", {{"uri", uri}, {"nombre", "Caja principal"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json::parse(R"({"nombre":"Caja_principal","impresoras":["Caja_principal"]})"));
  EXPECT_EQ(*llamar("impresoras"), Json::parse(R"(["Caja_principal"])"));
  auto otra_vez = llamar("detectar_impresoras");
  ASSERT_TRUE(otra_vez) << otra_vez.error();
  EXPECT_EQ((*otra_vez)[0]["ya_agregada"], true);

  // The new queue prints: the test receipt reaches the device byte for byte.
  ASSERT_TRUE(llamar("guardar_config_impresion", {{"config", {{"impresora", "Caja_principal"}, {"ancho_mm", 58}}}}));
  auto prueba = llamar("imprimir_prueba");
  ASSERT_TRUE(prueba) << prueba.error();
  Config c;
  c.impresora = "Caja_principal";
  c.ancho_mm = 58;
  const Bytes esperado = maquetar_tiquete(tiquete_prueba({}, reloj_->utc), c, false);
  const auto t = cups_->trabajos(1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], esperado) << prueba::ver(t[0], esperado, 32);
}

// Hostile or stale input reaches neither the spooler's queue list nor a shell.
TEST_F(ImpresorasCups, NombresYDireccionesQueSeRechazan) {
  const std::string uri(CupsPrivado::kUriUsb);
  struct Caso {
    std::string uri, nombre, error;
  };
  const std::string invalido = "Nombre de impresora inválido";
  const std::vector<Caso> casos = {
      {uri, "", invalido},
      {uri, "a/b", invalido},
      {uri, "Caja'; rm -rf /", invalido},
      {uri, "x\ny", invalido},
      {uri, std::string(128, 'x'), invalido},
      {"file:///etc/passwd", "Archivo", std::string(kDispositivoNoEncontrado)},
      {"capture:/tmp", "Captura", std::string(kDispositivoNoEncontrado)},
      {"usb://Tindali/Otra?serial=T2", "Otra", std::string(kDispositivoNoEncontrado)},
      {"", "Vacia", std::string(kDispositivoNoEncontrado)},
  };
  for (const auto& c : casos) {
    auto r = llamar("agregar_impresora", {{"uri", c.uri}, {"nombre", c.nombre}});
    ASSERT_FALSE(r) << c.nombre;
    EXPECT_EQ(r.error(), c.error) << c.nombre;
  }
  EXPECT_EQ(*llamar("impresoras"), Json::array());

  // A name already in use is not silently taken over, whatever its case: CUPS's names ignore it, and
  // "CAJA2" would have re-pointed the queue "Caja2" to this device.
  ASSERT_TRUE(cups_->agregar_cola("Termica"));
  ASSERT_TRUE(cups_->agregar_cola("Caja2"));
  const auto colas_antes = colas();
  for (const auto& [nombre, existente] : std::vector<std::pair<std::string, std::string>>{
           {"Termica", "Termica"}, {"CAJA2", "Caja2"}, {"caja2", "Caja2"}, {"tErMiCa", "Termica"}}) {
    auto r = llamar("agregar_impresora", {{"uri", uri}, {"nombre", nombre}});
    ASSERT_FALSE(r) << nombre;
    EXPECT_EQ(r.error(), "Ya hay una impresora llamada " + existente + ". Escribe otro nombre.");
  }
  EXPECT_EQ(colas(), colas_antes) << "an existing queue was changed";
}

TEST_F(ImpresorasCups, UnCupsColgadoFallaDentroDeSuLimite) {
  LimitesCups l;
  l.busqueda = 2s;
  cups_->pausar();
  const auto t0 = std::chrono::steady_clock::now();
  auto r = detectar_impresoras(cups_->socket(), l);
  const auto tardo = std::chrono::steady_clock::now() - t0;
  cups_->reanudar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kBusquedaSinRespuesta);
  // The search's own bound, plus one wait for the connection to open.
  EXPECT_LT(tardo, l.busqueda + l.conexion);
  auto a = agregar_impresora(cups_->socket(), l, std::string(CupsPrivado::kUriUsb), "Caja");
  ASSERT_TRUE(a) << a.error();  // answered again once it is back
}

class ImpresorasCupsSinPermiso : public ImpresorasCups {
  bool admin_ajeno() const override { return true; }
};

TEST_F(ImpresorasCupsSinPermiso, SeDiceEnPalabrasQueFaltaElGrupo) {
  auto vista = llamar("detectar_impresoras");
  ASSERT_FALSE(vista);
  EXPECT_EQ(vista.error(), kSinPermisoImpresoras);
  auto r = llamar("agregar_impresora", {{"uri", std::string(CupsPrivado::kUriUsb)}, {"nombre", "Caja"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kSinPermisoImpresoras);
  EXPECT_EQ(*llamar("impresoras"), Json::array());
  // The queue itself, when the search is allowed but making queues is not.
  auto cola = crear_cola_cruda(cups_->socket(), {}, "Caja", std::string(CupsPrivado::kUriUsb));
  ASSERT_FALSE(cola);
  EXPECT_EQ(cola.error(), kSinPermisoImpresoras);
}

}  // namespace
}  // namespace tindali
