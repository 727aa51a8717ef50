#!/usr/bin/env bash
# Builds the program and runs it on the sample drawing.
# With a display (DISPLAY or WAYLAND_DISPLAY set) it starts the desktop program on
# examples/sample.dxf. Without one it runs the main job with the command-line front end:
# examples/sample.dxf is imported and ordered, saved as pvn text, and turned into a Basic program
# and Bin data (outputs in build/out/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cmake -S . -B build -G Ninja -DPLOTVANE_GUI=ON >/dev/null
  cmake --build build -j "$(nproc)" --target plotvane
  exec ./build/plotvane examples/sample.dxf
fi
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target plotvane-cli
mkdir -p build/out
cli=./build/plotvane-cli
"$cli" convert examples/sample.dxf -o build/out/sample.pvn
"$cli" info build/out/sample.pvn
(cd build/out && ../plotvane-cli export sample.pvn -o sample.bas --origin corner &&
  ../plotvane-cli export sample.pvn -o sample.bin --origin corner)
echo "--- build/out/sample.bas"
cat build/out/sample.bas
echo "--- written: $(ls build/out | tr '\n' ' ')"
