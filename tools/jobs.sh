# The number of compilers (and tests) a tool runs at once, sourced by the tools that
# build: JOBS when set, else one for each processor. take_jobs NAME sets $jobs, or
# says what JOBS must be, in NAME's words, and ends the script with 2.
take_jobs() {
  jobs=${JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]{0,3}$ ]]; then
    echo "$1: JOBS must be a whole number from 1 to 9999, not \"$jobs\"" >&2
    exit 2
  fi
}
