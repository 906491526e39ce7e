#!/bin/sh
# Runs korvath on one bundled sample in a fresh folder and checks what it wrote.
# The BRISA sample asks the telescope question, so every run gets "yes".
prog=$1 stem=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
echo yes | "$prog" -s "$stem" > out.txt 2>&1
status=$?
cat out.txt
[ "$status" -eq 0 ] || { echo "korvath ended with status $status"; exit 1; }
[ -s "$stem.SMF" ] && [ -s "$stem.obw" ] || { echo "no $stem.SMF or $stem.obw"; exit 1; }
head -n 1 "$stem.SMF" | grep -qx "NAME $stem" || { echo "$stem.SMF does not name $stem"; exit 1; }
