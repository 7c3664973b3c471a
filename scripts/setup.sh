#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need; does nothing when all are present.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libhwy-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  console-setup-linux
  tmux xvfb xdotool imagemagick x11-utils locales libx11-dev
  dpkg-dev lintian mandoc groff-base man-db file
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
