#pragma once
// A call into a system service that may hang (the Windows spooler has no time-outs of its own) run on a
// thread of its own: the caller waits at most `plazo` and then goes on without the answer. The call
// owns everything it uses (capture by value): an abandoned call may finish long after the caller left.
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace tindali {

template <class F>
std::optional<std::invoke_result_t<F&>> con_plazo(std::chrono::milliseconds plazo, F llamada) {
  using R = std::invoke_result_t<F&>;
  auto tarea = std::make_shared<std::packaged_task<R()>>(std::move(llamada));
  auto futuro = tarea->get_future();
  std::thread([tarea] { (*tarea)(); }).detach();
  if (futuro.wait_for(plazo) != std::future_status::ready) return std::nullopt;
  return futuro.get();
}

}  // namespace tindali
