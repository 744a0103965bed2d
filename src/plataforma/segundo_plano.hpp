#pragma once
// Work that must not take the processor from the window: run on a thread of its own at a lower
// scheduling priority, so searches and sales on the window's thread go first.
#include <functional>

namespace tindali {

// Runs `trabajo` on a new thread whose priority is lowered (nice +10) and waits for it. When the
// priority cannot be lowered the work runs all the same.
void en_segundo_plano(const std::function<void()>& trabajo);

}  // namespace tindali
