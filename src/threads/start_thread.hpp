// Starting a thread, where the system lets us: the one fallback for a thread that will not start.
#pragma once

#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/threads.hpp"

namespace matchcount {

// A thread running function, or nothing where none can be started, for want of threads or of
// memory: the caller then does its work itself.
template <class Function>
std::optional<platform::Thread> start_thread(Function&& function) {
  try {
    return platform::Thread(std::forward<Function>(function));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

}  // namespace matchcount
