#!/usr/bin/env bash
# Takes a picture of VORMAPP after a click on its button, as a person would see it:
#   bash testapp/screenshot.sh OUT.png [BUILD_DIR]
# Starts a virtual X server (Xvfb) on a free display, opens the window there, clicks
# "Test dll file" with xdotool and saves the window's part of the screen as a PNG.
# Set VORMAPP to use another copy of the program (e.g. one without its library beside it),
# and SCREENSHOT_CROP=0 to keep the whole screen (a report of a missing library is a window
# of its own).
set -euo pipefail

out="${1:?usage: screenshot.sh OUT.png [BUILD_DIR]}"
build="${2:-build}"
program="${VORMAPP:-$build/testapp/VORMAPP}"
[ -x "$program" ] || { echo "screenshot: no program at $program (build it first)" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" > /dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 640x480x24 -dpi 96 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A window manager, where one is installed, draws the caption and the border: IceWM with its
# Windows 95 theme and no task bar, else openbox or twm.
if command -v icewm > /dev/null; then
  export ICEWM_PRIVCFG="$work/icewm"
  mkdir -p "$ICEWM_PRIVCFG"
  echo 'Theme="win95/default.theme"' > "$ICEWM_PRIVCFG/theme"
  printf '%s\n' ShowTaskBar=0 TaskBarAutoHide=0 ShowWorkspaceStatus=0 > "$ICEWM_PRIVCFG/preferences"
  icewm > "$work/wm.log" 2>&1 &
  pids+=($!)
else
  for wm in openbox twm; do
    command -v "$wm" > /dev/null || continue
    "$wm" > "$work/wm.log" 2>&1 &
    pids+=($!)
    break
  done
fi
sleep 1

"$program" > "$work/vormapp.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^VORMA Test$' 2> /dev/null | head -n1)" || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot: the window did not appear" >&2; cat "$work/vormapp.log" >&2; exit 1; }
sleep 0.5

# Command2 sits at 96,288 with size 97 x 25 in the window's client area; click its middle.
xdotool mousemove --window "$window" 144 300 click 1
sleep 1
xdotool mousemove 639 479  # out of the picture, so the button shows no hover
if ! kill -0 "$program_pid" 2> /dev/null; then
  echo "screenshot: VORMAPP ended after the click" >&2
  cat "$work/vormapp.log" >&2
  exit 1
fi

eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$work/screen.png"
# A window manager's frame, if there is one, lies just outside the client area.
left=0 right=0 top=0 bottom=0
if command -v xprop > /dev/null; then
  extents="$(xprop -id "$window" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= *//p' | tr -d ',')"
  [ -n "$extents" ] && read -r left right top bottom <<< "$extents"
fi
if [ "${SCREENSHOT_CROP:-1}" = 0 ]; then
  cp "$work/screen.png" "$out"
else
  convert "$work/screen.png" -crop "$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))" \
    +repage "$out"
fi
echo "screenshot: saved $out (client area ${WIDTH}x${HEIGHT})"
cat "$work/vormapp.log" >&2
