#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it uses apt-get; otherwise it prints the command to run and fails.
set -euo pipefail

groups="${*:-base}"
packages=()
for group in $groups; do
  case "$group" in
    # locales: the locale tests generate theirs with locale-gen when run as root.
    base) packages+=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev locales) ;;
    testapp) packages+=(qt6-base-dev xvfb xdotool x11-utils imagemagick fonts-dejavu-core fonts-liberation) ;;
    cli) packages+=(libedit-dev python3) ;;
    memcheck) packages+=(valgrind) ;;
    fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    windows) packages+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386) ;;
    bench) packages+=(libbenchmark-dev libfparser-dev libmuparser-dev libmatheval-dev) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

needs_i386=0
for p in "${missing[@]}"; do [[ "$p" == *:i386 ]] && needs_i386=1; done

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  [ $needs_i386 -eq 1 ] && echo "  sudo dpkg --add-architecture i386" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
if [ $needs_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
