#!/usr/bin/env bash
# The window tests' X server ends with the run that started it: killed with the
# process whose pid xvfb-start.sh was given, or with the one that started it
# (ctest, for the shared server); stopped as usual, it leaves no watch behind.
# Usage: serverwatch.sh SUPPORT_DIR SCRATCH
set -uo pipefail
support=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
gone() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -z "$state" ] || [[ $state == Z* ]]
}
# Waits up to 20 s for a process to end; says which when it gives up.
await_end() {
  for _ in $(seq 1 200); do
    gone "$1" && return 0
    sleep 0.1
  done
  fail "gave up after 20 s waiting for $2 (pid $1) to end"
  return 1
}
watch_of() { pgrep -f "xvfb-watch $1 $2\$"; }

# How the run is given, and how the server is ended.
for row in "pid kill" "parent kill" "pid stop"; do
  read -r given ending <<<"$row"
  dir="$work/$given-$ending"
  if [ "$given" = pid ]; then
    sleep 300 &
    run=$!
    bash "$support/xvfb-start.sh" "$dir" 640x480 "$run" >/dev/null || fail "$row: no server"
  else
    bash -c 'bash "$1/xvfb-start.sh" "$2" 640x480 >/dev/null; exec sleep 300' starter "$support" "$dir" &
    run=$!
    for _ in $(seq 1 200); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || fail "$row: gave up after 20 s waiting for the server's display"
  fi
  server=$(cat "$dir/pid" 2>/dev/null)
  if [ -z "$server" ]; then
    kill -KILL "$run"
    continue
  fi
  watch=$(watch_of "$run" "$server")
  if [ "$ending" = kill ]; then
    kill -KILL "$run"
    await_end "$server" "the server of a run killed ($row)"
  else
    bash "$support/xvfb-stop.sh" "$dir"
    kill -KILL "$run"
  fi
  if [ -z "$watch" ]; then
    fail "$row: the server has no watch"
  else
    await_end "$watch" "the server's watch ($row)"
  fi
  # Whatever happened above, nothing of this row stays.
  [ "$(cat "/proc/$server/comm" 2>/dev/null)" != Xvfb ] || kill -KILL "$server"
  wait "$run" 2>/dev/null
done
exit "$failed"
