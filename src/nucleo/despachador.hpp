#pragma once
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib/argumentos.hpp"
#include "lib/json_seguro.hpp"
#include "nucleo/nucleo.hpp"
#include "lib/pool_trabajo.hpp"

namespace tindali {

// T: at once, on the caller's (the window's) thread. B: on the worker pool (waits for the cloud).
enum class Tipo { T, B };

using Respuesta = std::expected<Json, std::string>;
// A command whose arguments are already decoded: all that is left is to run it.
using Tarea = std::move_only_function<Respuesta(Nucleo&)>;
using Preparador = std::expected<Tarea, std::string> (*)(const Argumentos&);

struct Comando {
  std::string_view nombre;
  Tipo tipo;
  Preparador preparar;
};

class Despachador {
public:
  using Responder = std::move_only_function<void(Respuesta)>;

  explicit Despachador(std::span<const Comando> tabla, unsigned hilos = 4);

  // Start-up registers the open store; until then commands are refused.
  void registrar(std::shared_ptr<Nucleo> nucleo) { nucleo_.store(std::move(nucleo)); }
  std::shared_ptr<Nucleo> nucleo() const { return nucleo_.load(); }

  // Answers exactly once. Kind T answers before returning; kind B answers from a worker thread.
  // Takes no lock: each handler locks the store for what its job needs.
  void despachar(std::string_view nombre, const Json& args, Responder responder);

  const Comando* buscar(std::string_view nombre) const;

  // The window is gone and the process ends now: commands waiting on the cloud are not waited for
  // (what matters is already stored; an upload cut short is an unknown outcome, sent again later).
  void soltar() { pool_.abandonar(); }

private:
  std::span<const Comando> tabla_;
  std::atomic<std::shared_ptr<Nucleo>> nucleo_;
  PoolTrabajo pool_;  // last: joined first, while the rest still exists
};

}  // namespace tindali
