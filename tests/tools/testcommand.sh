#!/usr/bin/env bash
# The test command (tools/test.sh) and the main job (tools/demo.sh) run from a
# scratch copy with stand-ins for the installer, cmake and ctest: the job count each
# hands on, the values of JOBS each refuses before anything is installed or built,
# and a stop of the test command (SIGTERM to bash alone as a time limit sends it,
# SIGINT to its process group as Ctrl-C sends it, SIGHUP) that ends whatever the
# tests had running.
# Usage: testcommand.sh TOOLS SCRATCH
set -uo pipefail
tools=$1
work=$2
rm -rf "$work"
mkdir -p "$work/top/tools" "$work/bin"
cp "$tools/test.sh" "$tools/demo.sh" "$tools/jobs.sh" "$work/top/tools/"
echo 'echo install-deps >>"$CALLS"' >"$work/top/tools/install-deps.sh"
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

# The tool, JOBS as given, what the build (and ctest, for the test command) is
# given; empty: refused. The main job goes on past its build to the masks, which
# the scratch copy has no data for: only its build is looked at.
while IFS='|' read -r tool given jobs; do
  calls="$work/calls"
  : >"$calls"
  if [ "$given" = "(unset)" ]; then
    out=$(env -u JOBS CALLS="$calls" bash "$work/top/tools/$tool" 2>&1)
  else
    out=$(JOBS="$given" CALLS="$calls" bash "$work/top/tools/$tool" 2>&1)
  fi
  status=$?
  if [ -n "$jobs" ]; then
    grep -qx "cmake --build b -j $jobs" "$calls" || fail "$tool JOBS=$given: the build was not given -j $jobs: $(cat "$calls")"
    [ "$tool" = test.sh ] || continue
    [ "$status" -eq 0 ] || fail "$tool JOBS=$given: status $status: $out"
    grep -q "^ctest .* -j $jobs " "$calls" || fail "$tool JOBS=$given: ctest was not given -j $jobs: $(cat "$calls")"
  else
    [ "$status" -eq 2 ] || fail "$tool JOBS=$given: status $status, not 2"
    [ "$out" = "$tool: JOBS must be a whole number from 1 to 9999, not \"$given\"" ] ||
      fail "$tool JOBS=$given: said: $out"
    [ ! -s "$calls" ] || fail "$tool JOBS=$given: ran despite the refusal: $(cat "$calls")"
  fi
done <<CASES
test.sh|(unset)|$(nproc)
test.sh|3|3
test.sh|1|1
test.sh|0|
test.sh|-2|
test.sh|abc|
test.sh|1.5|
test.sh|3 |
test.sh|12345|
test.sh|07|
demo.sh|(unset)|$(nproc)
demo.sh|3|3
demo.sh|9999|9999
demo.sh|0|
demo.sh|abc|
demo.sh| 3|
demo.sh|10000|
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
