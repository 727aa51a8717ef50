#!/bin/bash
# `plotvane-cli convert` of the 100,000-entity benchmark drawing (24 MB) to pvn, best of three,
# against python3-ezdxf's readfile of the same file in the same run. Prints wall and processor
# seconds (user + system) of each, the peak resident memory of the convert and its ratio to the
# file size.
#
#   bash bench/convert_run.sh [BUILD-DIR] [DXF]
# Without DXF the drawing is generated first (build/bench/import_bench writes it).
set -u
build=${1:-build}
dxf=${2:-}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ -z "$dxf" ]; then
    dxf=$dir/bench.dxf
    "$build/bench/import_bench" 100000 "$dxf" >/dev/null || exit 2
fi
bytes=$(stat -c %s "$dxf")
runs=""
for run in 1 2 3; do
    /usr/bin/time -f '%e %U %S %M' -o "$dir/time" "$build/plotvane-cli" convert "$dxf" -o "$dir/out.pvn" || exit 2
    runs="$runs$(tail -n1 "$dir/time")
"
done
/usr/bin/time -f '%e %U %S' -o "$dir/ez" /usr/bin/python3 -c 'import ezdxf, sys; ezdxf.readfile(sys.argv[1])' "$dxf" || exit 2
printf '%s' "$runs" | awk -v bytes="$bytes" -v ez="$(tail -n1 "$dir/ez")" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
    { w = $1; c = $2 + $3; if (NR == 1 || w < bw) bw = w; if (NR == 1 || c < bc) bc = c; if ($4 > pk) pk = $4 }
    END {
        split(ez, e, " "); ew = e[1]; ec = e[2] + e[3]
        printf "file: %d bytes\n", bytes
        printf "convert, best of 3: %.2f s wall, %.2f s processor; peak %d KiB = %.1f x the file\n", bw, bc, pk, pk * 1024 / bytes
        printf "ezdxf.readfile: %.2f s wall, %.2f s processor\n", ew, ec
        printf "ezdxf / convert: %.1f x (wall), %.1f x (processor); load average %s\n", ew / bw, ec / bc, load
    }'
