#!/usr/bin/env bash
# Starts a private X server for the window tests: a free display number, a
# 1280x1024x24 screen (or the WxH given second), ready when it answers, and the
# toolkit's fonts present. Writes the display name to DIR/display and the
# server's pid to DIR/pid. The server ends by itself soon after the process of the
# pid given third is gone (by default the one that started this script: ctest),
# stopped or not.
set -euo pipefail
dir=$1
size=${2:-1280x1024}
run=${3:-$PPID}
mkdir -p "$dir"
bash "$(dirname "$0")/xvfb-stop.sh" "$dir"
rm -f "$dir/display" "$dir/number"

# -displayfd picks a free display number and writes it once the server listens.
# -noreset: without it the server resets when its last client leaves, and a test
# that connects meanwhile fails.
setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/number" \
    >"$dir/xvfb.log" 2>&1 </dev/null &
xvfb=$!
echo "$xvfb" >"$dir/pid"
# A run killed before its cleanup leaves no server: this watch ends it within a
# second of that run, and ends with the server otherwise.
setsid bash -c 'while kill -0 "$1" && kill -0 "$2"; do sleep 0.5; done 2>/dev/null
                [ "$(cat "/proc/$2/comm" 2>/dev/null)" = Xvfb ] && kill "$2"' \
    xvfb-watch "$run" "$xvfb" </dev/null >/dev/null 2>&1 &

n=
for _ in $(seq 1 200); do
    n=$(tr -dc 0-9 <"$dir/number" 2>/dev/null || true)
    if [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then break; fi
    if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        echo "xvfb-start: Xvfb ended before it answered:" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
    n=
    sleep 0.1
done
if [ -z "$n" ]; then
    echo "xvfb-start: Xvfb did not answer within 20 s" >&2
    exit 1
fi

# The toolkit's default font and the fonts the programs ask for; without them text
# has no width and the designer refuses to start.
missing=0
for font in "-*-${GWXFONT:-courier}-bold-r-*-*-18-*-*-*-*-*-*-*" \
            "-*-lucidatypewriter-bold-r-*-*-18-*-*-*-*-*-*-*" \
            "-*-lucidatypewriter-bold-r-*-*-14-*-*-*-*-*-*-*" \
            "-*-lucidatypewriter-medium-r-*-*-11-*-*-*-*-*-*-*"; do
    if [ -z "$(xlsfonts -display ":$n" -fn "$font" 2>/dev/null)" ]; then
        echo "xvfb-start: font missing on the X server: $font (install xfonts-75dpi and xfonts-100dpi)" >&2
        missing=1
    fi
done
if [ "$missing" -ne 0 ]; then
    bash "$(dirname "$0")/xvfb-stop.sh" "$dir"
    exit 1
fi
echo ":$n" >"$dir/display"
echo "xvfb-start: Xvfb on :$n (pid $(cat "$dir/pid"))"
