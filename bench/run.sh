#!/usr/bin/env bash
# Builds the benchmark in Release and prints its report; extra arguments go to the program
# (for instance --benchmark_min_time=0.5 or --benchmark_repetitions=5).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORMA32_BUILD_BENCH=ON \
  -DVORMA32_BUILD_TESTAPP=OFF > /dev/null
cmake --build "$build" --target vorma_bench -j "$(nproc)" > /dev/null
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs, $(uname -sr), g++ $(g++ -dumpversion)"
exec "$build/bench/vorma_bench" "$@"
