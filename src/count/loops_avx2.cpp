// The engine's loops over arrays compiled for AVX2.
#include "count/loops.hpp"
#include "count/loops_body.hpp"
#include "platform/cpu.hpp"

namespace matchcount {
namespace {

struct Avx2 {};

}  // namespace

extern const LoopKernels kAvx2Loops;
const LoopKernels kAvx2Loops{"avx2", platform::kAvx2, Loops<Avx2>::keys_between,
                             Loops<Avx2>::smaller_counts};

}  // namespace matchcount
