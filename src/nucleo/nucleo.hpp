#pragma once
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include "db/base.hpp"
#include "nucleo/ajustes.hpp"
#include "plataforma/azar.hpp"
#include "plataforma/bloqueo_carpeta.hpp"
#include "plataforma/reloj.hpp"

namespace tindali {

// The platform seams, injectable so tests can fix the clock or the randomness.
struct Plataforma {
  std::shared_ptr<Reloj> reloj = std::make_shared<RelojSistema>();
  std::shared_ptr<Azar> azar = std::make_shared<AzarSistema>();
  // Ends the process once an update installer is running (tests observe it instead).
  std::function<void()> terminar = [] { std::_Exit(0); };
};

// The core's single shared state: one connection behind one mutex, plus the built-in settings.
class Nucleo {
public:
  // Holds the lock for as long as it lives: the only way to reach the connection.
  class Acceso {
  public:
    Base& operator*() const { return base_; }
    Base* operator->() const { return &base_; }

  private:
    friend class Nucleo;
    Acceso(std::mutex& m, Base& b) : guarda_(m), base_(b) {}
    std::unique_lock<std::mutex> guarda_;
    Base& base_;
  };

  Nucleo(Ajustes ajustes, Base base, Plataforma plataforma, BloqueoCarpeta bloqueo = {})
      : bloqueo_(std::move(bloqueo)),
        ajustes_(std::move(ajustes)),
        base_(std::move(base)),
        plataforma_(std::move(plataforma)) {}

  Acceso base() { return Acceso(mutex_, base_); }
  const Ajustes& ajustes() const { return ajustes_; }
  const Reloj& reloj() const { return *plataforma_.reloj; }
  Azar& azar() { return *plataforma_.azar; }
  void terminar() const { plataforma_.terminar(); }

private:
  BloqueoCarpeta bloqueo_;  // first: destroyed last, so the folder stays taken until the store is closed
  Ajustes ajustes_;
  std::mutex mutex_;
  Base base_;
  Plataforma plataforma_;
};

// The start-up step: resolves the folders, takes the data folder for this process (a second start on
// it fails with kCajaYaAbierta), opens the store. The error is the text to stop with.
Resultado<std::shared_ptr<Nucleo>> iniciar_nucleo(Ajustes ajustes, Plataforma plataforma = {});

}  // namespace tindali
