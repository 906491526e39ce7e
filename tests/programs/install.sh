#!/bin/sh
# Installs the built programs under a prefix of their own, then runs korvath on a
# bundled sample and brenlow on its mask there, with an empty environment: both
# must find their data files in the prefix's folders.
set -eu
cmake=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.txt"
cd "$work/prefix/share/korvath/samples"
if ! env -i "$work/prefix/bin/korvath" -s voran01 >korvath.txt 2>&1; then
    cat korvath.txt
    exit 1
fi
if ! env -i "$work/prefix/bin/brenlow" voran01.SMF >brenlow.txt 2>&1; then
    cat brenlow.txt
    exit 1
fi
test -s Vvoran01.nc
rm -rf "$work"
