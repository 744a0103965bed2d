#include "sesion/intentos_subida.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace tindali {

class IntentoSubida {
public:
  std::mutex m;
  std::condition_variable cv;
  std::optional<DesenlaceSubida> desenlace;
  std::size_t esperando = 0;
};

namespace {

std::mutex registro_m;
std::map<std::string, std::shared_ptr<IntentoSubida>, std::less<>> registro;

}  // namespace

std::shared_ptr<IntentoSubida> IntentosSubida::en_curso(std::string_view uuid) {
  std::lock_guard g(registro_m);
  auto it = registro.find(uuid);
  return it == registro.end() ? nullptr : it->second;
}

std::shared_ptr<IntentoSubida> IntentosSubida::iniciar(const std::string& uuid) {
  auto i = std::make_shared<IntentoSubida>();
  std::lock_guard g(registro_m);
  registro[uuid] = i;
  return i;
}

void IntentosSubida::terminar(const std::string& uuid, const std::shared_ptr<IntentoSubida>& intento,
                              DesenlaceSubida desenlace) {
  {
    std::lock_guard g(registro_m);
    if (auto it = registro.find(uuid); it != registro.end() && it->second == intento) registro.erase(it);
  }
  {
    std::lock_guard g(intento->m);
    intento->desenlace = std::move(desenlace);
  }
  intento->cv.notify_all();
}

DesenlaceSubida IntentosSubida::esperar(IntentoSubida& intento) {
  std::unique_lock g(intento.m);
  ++intento.esperando;
  intento.cv.wait(g, [&] { return intento.desenlace.has_value(); });
  --intento.esperando;
  return *intento.desenlace;
}

std::size_t IntentosSubida::esperando(std::string_view uuid) {
  auto i = intentos_subida().en_curso(uuid);
  if (!i) return 0;
  std::lock_guard g(i->m);
  return i->esperando;
}

IntentosSubida& intentos_subida() {
  static IntentosSubida r;
  return r;
}

}  // namespace tindali
