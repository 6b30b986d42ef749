#!/usr/bin/env bash
# Installs every package the project needs from Debian's archive, and those
# named as arguments (what one command needs beyond that, e.g. the
# benchmark's nsis). Idempotent: packages that are already present are
# skipped, and apt is not touched at all when nothing is missing.
set -euo pipefail

packages=(
  cmake make g++ googletest
  libjsmn-dev
  lzma-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 fonts-wine fonts-dejavu-core
  xvfb x11-apps imagemagick
  python3 openssl ca-certificates
  debootstrap
  ccache
  osslsigncode
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  # wine32 is deliberately not installed: on a kernel without 32-bit support
  # it makes the wine launcher pick a loader that cannot run.
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q "install ok installed"; then
  echo "setup: warning: wine32 is installed; the project calls wine64 directly" >&2
fi
echo "setup: all packages present"
