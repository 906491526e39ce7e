#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UBSan, and runs every test.
# JOBS=N runs N compilers and N tests at once (default: one for each processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

. tools/jobs.sh
take_jobs test.sh

bash tools/install-deps.sh

# Each step runs in a session of its own, which a stop of this script ends whole: a
# time limit signals bash alone, which would wait for the step to finish first.
step=
live() { ps -o pid=,stat= -s "$step" 2>/dev/null | awk '$2 !~ /^Z/ { print $1 }'; }
stop() {
  trap '' INT TERM HUP
  if [ -n "$step" ]; then
    local left
    for _ in $(seq 1 50); do
      left=$(live)
      [ -n "$left" ] || break
      kill -TERM $left 2>/dev/null || true
      sleep 0.1
    done
    left=$(live)
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
  fi
  echo "test.sh: stopped by signal $1; what it had started is ended" >&2
  exit $((128 + $1))
}
trap 'stop 1' HUP
trap 'stop 2' INT
trap 'stop 15' TERM
run() {
  setsid "$@" &
  step=$!
  local status=0
  wait "$step" || status=$?
  step=
  return "$status"
}

build=${BUILD_DIR:-build-test}
# -O1 with line tables only: sanitizer reports keep their file and line, and the
# build stays quick on a small machine.
run cmake -S . -B "$build" -DVQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" >/dev/null
run cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
