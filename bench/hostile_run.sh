#!/bin/bash
# Feeds every hostile input of hostile_gen to `plotvane-cli convert` and prints, per input, the
# wall time, the peak resident memory above that of a run on an empty drawing, the bound
# max(10 x the file, 64 MiB), the exit status and the first line of the messages. The DXF
# inputs the fuzzer found troublesome (tests/cad/dxf/fixtures/*.fuzz) are measured too.
#
#   bash bench/hostile_run.sh [BUILD-DIR] [--big]
set -u
build=${1:-build}
big=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/hostile_gen" "$dir" $big >/dev/null || exit 2
# The inputs the fuzzer found troublesome go through the same measure.
src=$(dirname "$0")/..
for f in "$src"/tests/cad/dxf/fixtures/*.fuzz; do cp "$f" "$dir/fuzz_$(basename "$f" .fuzz).dxf"; done
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n' >"$dir/empty.dxf"
peak() { /usr/bin/time -f '%e %M' -o "$dir/time" "$build/plotvane-cli" --lang en convert "$1" -o "$dir/out.pvn" >/dev/null 2>"$dir/err"; echo "$? $(tail -n1 "$dir/time")"; }
read -r _ _ base <<<"$(peak "$dir/empty.dxf")"
printf '%-22s %9s %7s %9s %9s %4s  %s\n' input bytes secs 'peak KiB' 'bound' exit message
for f in "$dir"/*; do
    name=$(basename "$f")
    case $name in empty.dxf|time|err|out.pvn) continue ;; esac
    read -r rc secs kib <<<"$(peak "$f")"
    bytes=$(stat -c %s "$f")
    bound=$(( bytes * 10 / 1024 )); (( bound < 65536 )) && bound=65536
    above=$(( kib - base ))
    flag=""; (( above > bound )) && flag=" OVER"
    printf '%-22s %9d %7s %9d %9d %4s  %s%s\n' "$name" "$bytes" "$secs" "$above" "$bound" "$rc" \
        "$(tr '\n' '|' <"$dir/err" | cut -c1-90)" "$flag"
done
