#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run.
# Safe to run again: when everything is present it does nothing at all.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libgmock-dev
  libx11-dev
  libcurl4-openssl-dev
  libssl-dev openssl
  libxmlrpc-core-c3-dev
  xvfb xfonts-base x11-utils twm
  xfonts-75dpi xfonts-100dpi xdotool x11-apps imagemagick
  python3 python3-pyftpdlib
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
