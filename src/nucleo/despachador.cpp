/*
 * Looks a command up by name, validates and decodes its arguments, and only then asks for the open
 * store, so a malformed call gets its own error even before start-up ends. The command's kind
 * decides whether the job runs here or on the pool.
 */
#include "nucleo/despachador.hpp"

namespace tindali {

Despachador::Despachador(std::span<const Comando> tabla, unsigned hilos) : tabla_(tabla), pool_(hilos) {}

const Comando* Despachador::buscar(std::string_view nombre) const {
  for (const auto& c : tabla_)
    if (c.nombre.size() == nombre.size() && c.nombre == nombre) return &c;
  return nullptr;
}

void Despachador::despachar(std::string_view nombre, const Json& args, Responder responder) {
  const Comando* c = buscar(nombre);
  if (!c) return responder(std::unexpected("comando desconocido: " + std::string(nombre)));
  Argumentos a(c->nombre, args);
  if (auto v = a.validar(); !v) return responder(std::unexpected(v.error()));
  auto tarea = c->preparar(a);
  if (!tarea) return responder(std::unexpected(tarea.error()));
  auto nucleo = this->nucleo();
  if (!nucleo) return responder(std::unexpected(std::string("la base de datos todavía no está abierta")));
  if (c->tipo == Tipo::T) return responder((*tarea)(*nucleo));
  // The job owns its shared pointer to the core, which keeps the store alive until the answer is
  // given.
  pool_.encolar([nucleo = std::move(nucleo), t = std::move(*tarea), r = std::move(responder)]() mutable {
    r(t(*nucleo));
  });
}

}  // namespace tindali
