#pragma once
// The uploads of sales in flight in this process: one attempt per sale at a time, and the outcome of
// an attempt handed to whoever waits for it.
#include <memory>
#include <string>
#include <string_view>

#include "lib/json_seguro.hpp"
#include "db/base.hpp"

namespace tindali {

// What one attempt ended in: the upload outcome, or the command's failure text.
struct DesenlaceSubida {
  Resultado<Json> resultado;
  // No answer came, or the cloud said it is overloaded or unreachable behind its gateway (502, 503,
  // 504, 429): the rest of a walk would meet the same.
  bool detener_recorrido = false;
};

class IntentoSubida;

// Entered and left only under the store's lock, so that a reader holding the lock sees every attempt
// that has started and not yet recorded its outcome.
class IntentosSubida {
public:
  // The attempt in flight for this sale, if any.
  std::shared_ptr<IntentoSubida> en_curso(std::string_view uuid);
  // Registers a new attempt; the caller has checked that none is in flight.
  std::shared_ptr<IntentoSubida> iniciar(const std::string& uuid);
  // Records the outcome, wakes whoever waits, and forgets the attempt.
  void terminar(const std::string& uuid, const std::shared_ptr<IntentoSubida>& intento, DesenlaceSubida desenlace);

  // Blocks until the attempt has an outcome. Never call it holding the store's lock.
  static DesenlaceSubida esperar(IntentoSubida& intento);
  // How many callers wait for the attempt in flight for this sale (what a test watches).
  static std::size_t esperando(std::string_view uuid);
};

// The one registry of this process (sale ids are unique, so one registry serves every store).
IntentosSubida& intentos_subida();

}  // namespace tindali
