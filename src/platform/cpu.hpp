// Which vector instructions the CPU that runs the program offers.
#pragma once

namespace matchcount::platform {

// The instruction sets that code is compiled for, each wider than the one before.
enum class VectorSet { portable, sse2, avx2 };

// The widest set that this build has code for and this CPU (and its system) can run.
VectorSet best_vector_set();

}  // namespace matchcount::platform
