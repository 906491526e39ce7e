#!/usr/bin/env bash
# Installs what is needed, builds the suite and runs its main job in a scratch folder:
# the mask generator on every bundled sample observation, headless, then the mask
# cutter on the masks it wrote.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

out="$top/$build/demo"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# The generator finds its data files and the sample observations in data/ and
# writes every mask into the current folder. BRISA asks whether its telescope is
# intended (it is), so every run gets "yes" on its input.
export OPTICDEF="$top/data" CUTDEF="$top/data" VQPATH="$top/data"
status=0
for obs in voran01 voran02 telk301 telk201 brisa01 quill01; do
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
