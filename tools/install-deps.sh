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
  python3 python3-pyftpdlib faketime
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

# A fresh machine often runs its own package updates at boot, holding the package
# manager's locks meanwhile: wait for them up to lock_wait seconds in all, then say why.
lock_wait=600
deadline=$(($(date +%s) + lock_wait))

# apt-get with its arguments, waiting for a lock while the deadline allows: told
# once, then apt waits itself for the dpkg lock and the lock it does not wait for
# (its lists') is tried again here.
apt_waiting() {
  local err rc lock wait=0 told=""
  err=$(mktemp)
  while :; do
    rc=0
    apt-get -o DPkg::Lock::Timeout="$wait" "$@" 2>"$err" || rc=$?
    lock=$(sed -n -e 's/^E: Could not get lock \([^ ]*\)\. .*/\1/p' \
      -e 's/^E: Unable to acquire the dpkg frontend lock (\([^)]*\)).*/\1/p' "$err" | sed -n 1p)
    wait=$((deadline - $(date +%s)))
    if [ "$rc" -eq 0 ] || [ -z "$lock" ] || [ "$wait" -le 0 ]; then
      cat "$err" >&2
      rm -f "$err"
      if [ "$rc" -ne 0 ] && [ -n "$lock" ]; then
        echo "install-deps: gave up after $((lock_wait / 60)) minutes: another program still holds the" \
          "package manager's lock $lock (most often the machine's own updates at boot, apt-get or" \
          "unattended-upgrades); let it end, then run this command again" >&2
      fi
      return "$rc"
    fi
    if [ -z "$told" ]; then
      sed -n '/It is held by/p' "$err" >&2
      echo "install-deps: waiting for the package manager's lock $lock, at most $((lock_wait / 60)) minutes in all" >&2
      told=1
    fi
    sleep 5
  done
}

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
