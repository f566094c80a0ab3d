#!/usr/bin/env bash
# Generates the named UTF-8 locales (de_DE.UTF-8 ...) when they are missing, by enabling their
# lines in /etc/locale.gen and running locale-gen. That needs root; otherwise it says what to
# run and succeeds, and the tests that need the locales skip with the same advice.
set -euo pipefail

installed() {  # locale -a spells de_DE.UTF-8 as de_DE.utf8
  local spelled
  spelled="$(echo "$1" | sed -E 's/\.UTF-8$/.utf8/I')"
  locale -a 2>/dev/null | grep -qix -- "$spelled"
}

missing=()
for name in "$@"; do
  installed "$name" || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "generate_locales: missing ${missing[*]}; the locale tests will skip." >&2
  echo "  as root: add '<name> UTF-8' lines to /etc/locale.gen for them and run locale-gen" >&2
  exit 0
fi

command -v locale-gen > /dev/null || {
  echo "generate_locales: locale-gen not found (Debian package 'locales')" >&2
  exit 1
}

# Several build trees may run their suites at once; one locale-gen at a time.
exec 9> /run/lock/vorma32-locale-gen.lock
flock 9
for name in "${missing[@]}"; do
  installed "$name" && continue
  line="$name ${name##*.}"
  if grep -qE "^#[[:space:]]*${line//./\\.}[[:space:]]*$" /etc/locale.gen; then
    sed -i -E "s/^#[[:space:]]*(${line//./\\.})[[:space:]]*$/\1/" /etc/locale.gen
  elif ! grep -qxF "$line" /etc/locale.gen; then
    echo "$line" >> /etc/locale.gen
  fi
done
locale-gen > /dev/null

for name in "${missing[@]}"; do
  installed "$name" || { echo "generate_locales: $name still missing after locale-gen" >&2; exit 1; }
done
echo "generate_locales: generated ${missing[*]}"
