#!/usr/bin/env bash
# Installs what is needed, builds the suite and runs its main job in a scratch folder:
# the designer refreshes a copy of every bundled sample observation, the mask
# generator turns each into a mask, headless, then the mask cutter cuts the masks.
# JOBS=N builds with N compilers at once (default: one for each processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. tools/jobs.sh
take_jobs demo.sh
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

out="$top/$build/demo"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# The designer rewrites a copy of each sample observation in place (refresh mode,
# no window); the generator then takes the rewritten file, which it finds in the
# current folder before the bundled data, and writes every mask into this folder.
# BRISA asks whether its telescope is intended (it is), so every run gets "yes".
export OPTICDEF="$top/data" CUTDEF="$top/data" VQPATH="$out:$top/data"
status=0
for obs in voran01 voran02 telk301 telk201 brisa01 quill01; do
  cp "$top/data/$obs.obs" "$out/$obs.obs"
  echo "== plenor -r $obs"
  "$top/$build/plenor/plenor" -r "$obs" </dev/null || status=$?
  echo "== korvath -s $obs"
  echo yes | "$top/$build/korvath/korvath" -s "$obs" || status=$?
done

echo
echo "== brenlow on the masks written"
smdfs=("$out"/*.SMF)
"$top/$build/brenlow/brenlow" "${smdfs[@]}" </dev/null || status=$?

echo
echo "Written to $out:"
ls -1 "$out"
echo
echo "Cutting time of each G-code file:"
for nc in "$out"/*.nc; do
  printf '  %-14s %s\n' "$(basename "$nc")" "$(grep -a -o 'Estimated cutting time[^)]*' "$nc" | tail -n 1)"
done
exit "$status"
