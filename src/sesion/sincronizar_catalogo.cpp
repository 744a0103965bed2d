#include "sesion/sincronizar_catalogo.hpp"

#include "api/sesion_api.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/segundo_plano.hpp"
#include "sesion/conversion_lectura.hpp"
#include "sesion/escritura_catalogo.hpp"
#include "db/sesion_guardada.hpp"

namespace tindali {
namespace {

Resultado<DestinoCatalogo> leer_destino(Nucleo& n) {
  auto base = n.base();
  auto acceso = sesion_api(*base, n.ajustes());
  if (!acceso) return std::unexpected(acceso.error());
  auto sesion = leer_sesion(*base);
  if (!sesion) return std::unexpected(std::string("Inicia sesión"));
  const auto empresa = lectura::entero(lectura::miembro(*sesion, "id_empresa"));
  if (!empresa) return std::unexpected(std::string("Sesión sin empresa"));
  const auto sucursal = id_sucursal_de(*sesion);
  if (!sucursal) return std::unexpected(std::string("Elige la sucursal"));
  return DestinoCatalogo{std::move(*acceso), std::move(*sesion), *empresa, *sucursal};
}

}  // namespace

Json ResumenSincronizacion::a_json() const {
  Json r = Json::object();
  r["productos"] = productos;
  r["clientes"] = clientes;
  r["monederos"] = monederos;
  return r;
}

Resultado<ResumenSincronizacion> sincronizar_catalogo(Nucleo& n, const LimitesCatalogo& limites) {
  auto destino = leer_destino(n);
  if (!destino) return std::unexpected(destino.error());

  const auto inicio = std::chrono::steady_clock::now();
  // Parsing 700 pages must not slow the searches that the window runs meanwhile.
  Resultado<DescargaCatalogo> descarga;
  en_segundo_plano([&] { descarga = descargar_catalogo(n, *destino, limites); });
  if (!descarga) return std::unexpected(descarga.error());
  ResumenSincronizacion r;
  r.descarga = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - inicio);
  r.clientes = static_cast<std::int64_t>(descarga->clientes.size());
  r.monederos = static_cast<std::int64_t>(descarga->monederos.size());
  r.catalogo_completo = descarga->catalogo_completo;
  r.clientes_completos = descarga->clientes_completos;

  auto escritura = escribir_catalogo(n, *descarga);
  if (!escritura) return std::unexpected(escritura.error());
  r.productos = escritura->productos;
  r.escritura = escritura->duracion;
  r.bloqueo_maximo = escritura->bloqueo_maximo;
  r.bloqueos = std::move(escritura->bloqueos);
  return r;
}

std::expected<Tarea, std::string> preparar_sincronizar_catalogo(const Argumentos&) {
  return sin_bloqueo([](Nucleo& n) -> Resultado<Json> {
    auto r = sincronizar_catalogo(n);
    if (!r) return std::unexpected(std::move(r.error()));
    return r->a_json();
  });
}

}  // namespace tindali
