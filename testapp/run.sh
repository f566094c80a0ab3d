#!/usr/bin/env bash
# `make run`: opens VORMAPP from BUILD_DIR when there is a display to show it on. Without
# one, prints the three rows the window would show for its sample texts (length, value,
# True/False), computed by the vorma command-line tool.
#   bash testapp/run.sh BUILD_DIR
set -euo pipefail

build="${1:-build}"
program="$build/testapp/VORMAPP"
vorma="$build/cli/vorma"
# The window's three sample texts (initial_texts in form1.cpp); the two lists stay alike.
texts=("sin(1.5 * pi) + 2 ^ 3"
       "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11"
       "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -x "$program" ]; then
    echo "Opening VORMAPP ($program); click \"Test dll file\", close the window to finish."
    exec "$program"
  fi
  echo "VORMAPP was not built (Qt 6 Widgets missing, or VORMA32_BUILD_TESTAPP=OFF)."
else
  echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set), so VORMAPP"
  echo "cannot open its window. The rows it would show after one click:"
fi

[ -x "$vorma" ] || { echo "run: no $vorma; build first" >&2; exit 1; }
# Each text is evaluated twice, value then verdict, in one process, as the window does.
exec "$vorma" --rows "${texts[@]}"
