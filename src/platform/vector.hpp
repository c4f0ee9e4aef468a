// Compiling a loop once more for wider vector instructions, chosen at run time by what the CPU
// offers, where the system's loader can choose.
#pragma once

// The loader calls a resolver to choose, before a sanitizer's runtime is ready for instrumented
// code, so sanitized builds compile such functions once.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MATCHCOUNT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MATCHCOUNT_SANITIZED 1
#endif
#endif

// Marks a function to be compiled for AVX2 as well as for the baseline: the loader picks the
// AVX2 copy on a CPU that has it. Elsewhere the function is compiled once, for the baseline.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(MATCHCOUNT_SANITIZED)
#define MATCHCOUNT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MATCHCOUNT_VECTOR_CLONES
#endif
