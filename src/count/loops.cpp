// The registry of the engine's loops over arrays: compiled for each instruction set, and the
// ones this CPU runs.
#include "count/loops.hpp"

#include <array>

#include "platform/cpu.hpp"

namespace matchcount {

// Each compiled in a file of its own, for its own instruction set.
extern const LoopKernels kAnyCpuLoops;
#if MATCHCOUNT_X86_LOOPS
extern const LoopKernels kAvx2Loops;
#endif

std::span<const LoopKernels> loop_kernels() {
#if MATCHCOUNT_X86_LOOPS
  static const std::array kLoops{kAvx2Loops, kAnyCpuLoops};
#else
  static const std::array kLoops{kAnyCpuLoops};
#endif
  return kLoops;
}

const LoopKernels& best_loops() {
  static const LoopKernels& best = platform::best_for_cpu(loop_kernels());
  return best;
}

}  // namespace matchcount
