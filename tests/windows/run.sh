#!/usr/bin/env bash
# Cross-builds VORMA32.dll and its Windows test clients with MinGW-w64, then runs the Windows
# tests under Wine. Called by `make test-windows`; fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${VORMA32_WINDOWS_BUILD:-build-win}
jobs=${JOBS:-$(nproc)}  # make passes its own
bash cmake/install-deps.sh base windows

# In the cross build, tests/ holds only the Windows tests.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release \
  -DVORMA32_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L windows
