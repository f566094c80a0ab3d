#!/usr/bin/env bash
# Times the library of the working tree (B) against the library at a revision (A), both built
# in Release in the same way, with vorma_compare; options and a text file go to vorma_compare:
#   bash bench/compare.sh REV [--rounds=N] [--calls=N] [--setup=TEXT] [--idle-thread] [TEXT_FILE]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ $# -lt 1 || $1 == --* ]]; then
  echo "usage: bash bench/compare.sh REV [--rounds=N] [--calls=N] [--setup=TEXT] [--idle-thread]" \
    "[TEXT_FILE]" >&2
  exit 2
fi
rev="$1"
shift
options=()
texts=()
for argument in "$@"; do
  if [[ $argument == --* ]]; then options+=("$argument"); else texts+=("$(realpath "$argument")"); fi
done

base="$(mktemp -d)"
cleanup() {
  git -C "$root" worktree remove --force "$base/tree" > /dev/null 2>&1 || true
  rm -rf "$base"
}
trap cleanup EXIT
git -C "$root" worktree add --detach "$base/tree" "$rev" > /dev/null 2>&1
build() {  # source folder, build folder, targets
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORMA32_BUILD_TESTS=OFF \
    -DVORMA32_BUILD_TESTAPP=OFF > /dev/null
  cmake --build "$2" -j "$(nproc)" --target "${@:3}" > /dev/null
}
build "$base/tree" "$base/build" VORMA32
build "$root" "$root/build-compare" VORMA32 vorma_compare
echo "A: $rev ($(git -C "$root" rev-parse --short "$rev")), B: the working tree"
"$root/build-compare/bench/vorma_compare" "${options[@]}" "$base/build/library/libVORMA32.so" \
  "$root/build-compare/library/libVORMA32.so" "${texts[@]}"
