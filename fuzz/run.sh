#!/usr/bin/env bash
# Builds the fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# a whole run for the given number of seconds (60 by default), starting from fuzz/corpus. Sizes
# are shrunk (MATCHCOUNT_SMALL_SIZES), so that short inputs reach the second thread and refills.
#
#   bash fuzz/run.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATCHCOUNT_FUZZ=ON \
  -DMATCHCOUNT_STATIC_RUNTIME=OFF -DMATCHCOUNT_SMALL_SIZES=ON -DMATCHCOUNT_HARDENING=OFF -DBUILD_TESTING=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link" \
  >/dev/null
cmake --build "$build" -j --target fuzz_run >/dev/null
# New inputs go to a working corpus, so the committed seeds stay small.
work="$root/fuzz/corpus-run"
mkdir -p "$work"
exec "$build/fuzz/fuzz_run" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "$work" "$root/fuzz/corpus"
