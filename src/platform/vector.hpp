// Compiling a loop once more for wider vector instructions, chosen at run time by what the CPU
// offers, where the system's loader can choose.
#pragma once

// Marks a function to be compiled for AVX2 as well as for the baseline: the loader picks the
// AVX2 copy on a CPU that has it. Elsewhere the function is compiled once, for the baseline.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define MATCHCOUNT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MATCHCOUNT_VECTOR_CLONES
#endif
