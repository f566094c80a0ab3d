#!/usr/bin/env bash
# Builds VORMA32.dll and the Windows timing program in the cross build, and runs the program
# under Wine, in the Wine prefix of that build; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${VORMA32_WINDOWS_BUILD:-build-win}
bash cmake/install-deps.sh base windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorma_bench_windows >/dev/null
export WINEPREFIX="$PWD/$build/wine-prefix" WINEARCH=win32 WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
[[ -d $WINEPREFIX ]] || wineboot --init
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
cd "$build/library"
exec wine vorma_bench_windows.exe "$@"
