#!/usr/bin/env bash
# The real program on a real (virtual) X display, clicked with the mouse: with the library
# beside it, and as a copy in a folder without the library, where it must stay up and say
# what it looked for.
#   bash xvfb_click.sh PROGRAM OUT_DIR
set -euo pipefail

program="$1"
out="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$out"

VORMAPP="$program" bash "$here/screenshot.sh" "$out/with-library.png" 2> "$out/with-library.log"
[ -s "$out/with-library.png" ] || { echo "no picture was saved" >&2; exit 1; }

alone="$(mktemp -d)"
trap 'rm -rf "$alone"' EXIT
cp "$program" "$alone/VORMAPP"
VORMA32_LIBRARY= LD_LIBRARY_PATH= VORMAPP="$alone/VORMAPP" \
  bash "$here/screenshot.sh" "$out/without-library.png" 2> "$out/without-library.log"
if ! grep -q "could not load its expression library, libVORMA32.so" "$out/without-library.log" ||
   ! grep -qF "$alone/libVORMA32.so (no such file)" "$out/without-library.log"; then
  echo "the copy without its library did not report what it looked for:" >&2
  cat "$out/without-library.log" >&2
  exit 1
fi
echo "VORMAPP answered the click with and without its library; pictures in $out"
