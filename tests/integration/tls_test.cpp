// Certificates are always checked: a cloud whose certificate does not verify is no network.
#include <gtest/gtest.h>

#include "api/llamar_api.hpp"
#include "nube_demo.hpp"

namespace tindali {
namespace {

// The paths below append "/servidor.pem" and the like, so the macro names a folder without a
// trailing slash.
const std::string kCertificados = TINDALI_CERTIFICADOS;

class Tls : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so each starts with its own cloud and an empty
  // request log.
  nube::NubeDemo nube{nube::OpcionesNube{0, kCertificados + "/servidor.pem", kCertificados + "/servidor.key"}};
  void SetUp() override { ASSERT_TRUE(nube.iniciar()); }

  // An empty `ca` adds no extra authority. The token goes empty as well, because these tests are
  // about the handshake and not the session.
  ResultadoApi pedir(const std::filesystem::path& ca, const std::string& base) {
    Ajustes a;
    a.ca_extra = ca;
    return llamar_api(a, {base, "GET", "auth/verify", "", std::nullopt});
  }
};

TEST_F(Tls, SinLaCaDePruebaEsSinRed) {
  ASSERT_TRUE(nube.api().starts_with("https://127.0.0.1:"));
  auto r = pedir({}, nube.api());
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(r));
  EXPECT_EQ(std::get<api::SinRed>(r).mensaje, "Sin conexión con Tindali");
  EXPECT_TRUE(nube.registro().empty());  // nothing was sent over the unverified channel
}

TEST_F(Tls, ConLaCaDePruebaSeAcepta) {
  auto r = pedir(kCertificados + "/ca.pem", nube.api());
  ASSERT_TRUE(std::holds_alternative<api::SesionCerrada>(r)) << r.index();  // the cloud answered: no such token
  ASSERT_EQ(nube.registro().size(), 1u);
  EXPECT_EQ(nube.registro()[0].autorizacion.value_or("?").substr(0, 6), "Bearer");
}

// Runs outside the fixture because it needs a server with a different certificate. The client gets
// the same ca.pem that makes ConLaCaDePruebaSeAcepta pass, so a missing CA is not what causes the
// refusal.
TEST(TlsNombre, UnCertificadoDeOtroNombreEsSinRed) {
  nube::NubeDemo ajena{nube::OpcionesNube{0, kCertificados + "/ajeno.pem", kCertificados + "/ajeno.key"}};
  ASSERT_TRUE(ajena.iniciar());
  Ajustes a;
  a.ca_extra = kCertificados + "/ca.pem";
  auto r = llamar_api(a, {ajena.api(), "GET", "auth/verify", "", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(r));
  EXPECT_EQ(std::get<api::SinRed>(r).mensaje, "Sin conexión con Tindali");
  EXPECT_TRUE(ajena.registro().empty());
}

TEST_F(Tls, UnaCaIlegibleEsSinRed) {
  // A CA file that cannot be read ends as SinRed before any request reaches the cloud.
  auto r = pedir(kCertificados + "/no-existe.pem", nube.api());
  ASSERT_TRUE(std::holds_alternative<api::SinRed>(r));
  EXPECT_TRUE(nube.registro().empty());
}

}  // namespace
}  // namespace tindali
