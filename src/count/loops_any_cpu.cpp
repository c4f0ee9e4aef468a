// The engine's loops over arrays compiled for any CPU the build targets.
#include "count/loops.hpp"
#include "count/loops_body.hpp"

namespace matchcount {
namespace {

struct AnyCpu {};

}  // namespace

extern const LoopKernels kAnyCpuLoops;
const LoopKernels kAnyCpuLoops{"any CPU", 0, Loops<AnyCpu>::keys_between,
                               Loops<AnyCpu>::smaller_counts};

}  // namespace matchcount
