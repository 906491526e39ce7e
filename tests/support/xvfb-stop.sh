#!/usr/bin/env bash
# Stops the X server that xvfb-start.sh started for DIR, and only that one.
set -uo pipefail
dir=$1
[ -f "$dir/pid" ] || exit 0
pid=$(cat "$dir/pid")
if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "Xvfb" ]; then
    kill "$pid"
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
fi
rm -f "$dir/pid" "$dir/display" "$dir/number"
exit 0
