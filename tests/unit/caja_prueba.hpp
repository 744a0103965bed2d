#pragma once
// A till on a temporary data folder, with a clock the test sets, for the sale-recording tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "comun/tienda_prueba.hpp"
#include "db/config.hpp"
#include "comandos/comandos.hpp"
#include "nucleo/despachador.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali::pruebas {

// UTC fixed by the test; the monotonic clock advances `paso_ms` on every reading, so a save
// that reads it twice takes exactly `paso_ms`.
class RelojPrueba final : public Reloj {
public:
  std::chrono::system_clock::time_point ahora_utc() const override { return utc; }
  std::chrono::steady_clock::time_point monotono() const override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(lecturas_.fetch_add(1) * paso_ms));
  }
  std::chrono::system_clock::time_point utc{};
  std::int64_t paso_ms = 0;

private:
  mutable std::atomic<std::int64_t> lecturas_{0};
};

// 2026-03-01T23:30:00-05:00 in Colombia, already 2026-03-02 in UTC.
inline std::chrono::system_clock::time_point instante_prueba() {
  using namespace std::chrono;
  return sys_days{year{2026} / 3 / 2} + hours(4) + minutes(30);
}

inline std::shared_ptr<Nucleo> abrir_tienda(const CarpetaTemporal& carpeta, std::shared_ptr<Reloj> reloj) {
  Plataforma p;
  p.reloj = std::move(reloj);
  auto n = iniciar_nucleo(ajustes_en(carpeta.ruta()), std::move(p));
  if (!n) {
    ADD_FAILURE() << n.error();
    return nullptr;
  }
  return *n;
}

// Runs SQL that the test needs for its setup; any failure fails the test.
inline void sql(Base& b, const std::string& texto) {
  auto r = b.lote(texto.c_str());
  ASSERT_TRUE(r) << texto << ": " << r.error();
}

// The first column of the first row as an integer, or as text ("NULL" for null); `p` are bound
// to ?1, ?2, ... in order.
template <class... P>
Sentencia consulta_con(Base& b, const std::string& consulta, const P&... p) {
  auto s = b.preparar(consulta);
  EXPECT_TRUE(s) << consulta << ": " << (s ? "" : s.error());
  if (!s) return {};
  int i = 0;
  (s->enlazar(++i, p), ...);
  return std::move(*s);
}

template <class... P>
std::int64_t entero(Base& b, const std::string& consulta, const P&... p) {
  auto s = consulta_con(b, consulta, p...);
  if (!s.crudo()) return -1;
  auto f = s.paso();
  EXPECT_TRUE(f && *f) << consulta;
  return f && *f ? s.entero(0) : -1;
}

template <class... P>
std::string texto(Base& b, const std::string& consulta, const P&... p) {
  auto s = consulta_con(b, consulta, p...);
  if (!s.crudo()) return "?";
  auto f = s.paso();
  EXPECT_TRUE(f && *f) << consulta;
  if (!(f && *f)) return "?";
  return s.nulo(0) ? "NULL" : std::string(s.texto(0));
}

class CajaPrueba : public ::testing::Test {
protected:
  void SetUp() override { abrir(); }

  // A new, empty till in a new folder, signed in (user 41, branch 3, no shift).
  void abrir() {
    despachador_.reset();
    nucleo_.reset();
    carpeta_ = std::make_unique<CarpetaTemporal>();
    reloj_ = std::make_shared<RelojPrueba>();
    reloj_->utc = instante_prueba();
    nucleo_ = abrir_tienda(*carpeta_, reloj_);
    ASSERT_TRUE(nucleo_);
    despachador_ = std::make_unique<Despachador>(tabla_comandos(), 1);
    despachador_->registrar(nucleo_);
    auto b = nucleo_->base();
    ASSERT_TRUE(config_guardar_json(*b, "sesion", Json::parse(R"({"api":"https://x/v1/api","token":"t",
        "usuario":{"id":41,"nombre":"Ana","pedir_base":"NO"},"id_empresa":9,
        "sucursales":[{"id":3,"nombre":"Centro"}],"sucursal":{"id":3,"nombre":"Centro"}})")));
  }

  void TearDown() override {
    despachador_.reset();
    nucleo_.reset();
    carpeta_.reset();
  }

public:
  Respuesta invocar(std::string_view comando, const Json& args = Json::object()) {
    Respuesta salida = std::unexpected(std::string("sin respuesta"));
    despachador_->despachar(comando, args, [&](Respuesta r) { salida = std::move(r); });
    return salida;
  }

  std::unique_ptr<CarpetaTemporal> carpeta_;
  std::shared_ptr<RelojPrueba> reloj_;
  std::shared_ptr<Nucleo> nucleo_;
  std::unique_ptr<Despachador> despachador_;
};

}  // namespace tindali::pruebas
