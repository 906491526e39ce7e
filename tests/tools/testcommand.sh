#!/usr/bin/env bash
# The test command (tools/test.sh) run from a scratch copy with stand-ins for
# cmake and ctest: the job count it hands on, the values of JOBS it refuses, and a
# stop (SIGTERM to bash alone as a time limit sends it, SIGINT to its process group
# as Ctrl-C sends it, SIGHUP) that ends whatever the tests had running.
# Usage: testcommand.sh TEST_SH SCRATCH
set -uo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/top/tools" "$work/bin"
cp "$src" "$work/top/tools/test.sh"
echo 'exit 0' >"$work/top/tools/install-deps.sh"
# Each stand-in notes its arguments; ctest, when HOLD names a file, leaves a
# process running there (as a window test's server would be) and waits.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
STUB
cat >"$work/bin/ctest" <<'STUB'
#!/bin/sh
echo "ctest $*" >>"$CALLS"
[ -n "${HOLD:-}" ] || exit 0
sleep 300 &
echo "$$ $!" >"$HOLD.tmp" && mv "$HOLD.tmp" "$HOLD"
wait
STUB
chmod +x "$work/bin/cmake" "$work/bin/ctest"
export PATH="$work/bin:$PATH" BUILD_DIR=b
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# JOBS as given, what the build and ctest are given (empty: refused).
while IFS='|' read -r given jobs; do
  calls="$work/calls"
  : >"$calls"
  if [ "$given" = "(unset)" ]; then
    out=$(env -u JOBS CALLS="$calls" bash "$work/top/tools/test.sh" 2>&1)
  else
    out=$(JOBS="$given" CALLS="$calls" bash "$work/top/tools/test.sh" 2>&1)
  fi
  status=$?
  if [ -n "$jobs" ]; then
    [ "$status" -eq 0 ] || fail "JOBS=$given: status $status: $out"
    grep -qx "cmake --build b -j $jobs" "$calls" || fail "JOBS=$given: the build was not given -j $jobs: $(cat "$calls")"
    grep -q "^ctest .* -j $jobs " "$calls" || fail "JOBS=$given: ctest was not given -j $jobs: $(cat "$calls")"
  else
    [ "$status" -eq 2 ] || fail "JOBS=$given: status $status, not 2"
    [ "$out" = "test.sh: JOBS must be a whole number from 1 to 9999, not \"$given\"" ] ||
      fail "JOBS=$given: said: $out"
    [ ! -s "$calls" ] || fail "JOBS=$given: ran despite the refusal: $(cat "$calls")"
  fi
done <<CASES
(unset)|$(nproc)
3|3
1|1
0|
-2|
abc|
1.5|
3 |
12345|
07|
CASES

# Waits up to 20 s for a condition; says what it waited for when it gives up.
await() {
  local what=$1
  shift
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  fail "gave up after 20 s waiting for $what"
  return 1
}
# A process ended: none of that pid, or one that only waits to be reaped.
gone() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -z "$state" ] || [[ $state == Z* ]]
}

# Signal, and whom it is sent to: bash alone or its whole process group.
set -m
for row in "TERM bash" "INT group" "HUP bash"; do
  read -r sig to <<<"$row"
  hold="$work/hold.$sig"
  CALLS="$work/calls" HOLD="$hold" bash "$work/top/tools/test.sh" >"$work/out.$sig" 2>&1 &
  script=$!
  await "the stand-in ctest to start its process ($sig)" test -s "$hold" || { kill -KILL "$script"; continue; }
  read -r ctest held <"$hold"
  if [ "$to" = group ]; then kill "-$sig" -- "-$script"; else kill "-$sig" "$script"; fi
  if await "test.sh to end after SIG$sig" gone "$script"; then
    wait "$script"
    status=$?
    want=$((128 + $(kill -l "$sig")))
    [ "$status" -eq "$want" ] || fail "SIG$sig: test.sh ended with $status, not $want"
  fi
  gone "$ctest" || fail "SIG$sig: ctest is still running"
  gone "$held" || fail "SIG$sig: the process the tests started is still running"
  kill -KILL "$script" "$ctest" "$held" 2>/dev/null
done
exit "$failed"
