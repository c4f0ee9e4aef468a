// Runs the parts of a task at once, one thread a part.
#include "threads/parallel.hpp"

#include <exception>
#include <new>
#include <system_error>
#include <vector>

#include "platform/threads.hpp"

namespace matchcount {

void in_parallel(unsigned parts, const std::function<void(unsigned part)>& task) {
  if (parts <= 1) {
    if (parts == 1) task(0);
    return;
  }
  std::vector<std::exception_ptr> failures(parts);
  const auto run = [&](unsigned part) {
    try {
      task(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<platform::Thread> threads;
  std::vector<unsigned> left;
  threads.reserve(parts - 1);
  left.reserve(parts - 1);
  for (unsigned part = 1; part < parts; ++part) {
    // A thread that cannot be started, for want of threads or of memory, leaves its part to
    // this one; letting the failure out would leave the started threads unjoined.
    try {
      threads.emplace_back(run, part);
    } catch (const std::system_error&) {
      left.push_back(part);
    } catch (const std::bad_alloc&) {
      left.push_back(part);
    }
  }
  run(0);
  for (const unsigned part : left) run(part);
  for (platform::Thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace matchcount
