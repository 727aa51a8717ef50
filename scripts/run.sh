#!/usr/bin/env bash
# Builds the program and runs its main job on the sample drawing with the command-line front end:
# examples/sample.dxf is imported and ordered, saved as pvn text, and turned into a Basic program
# and Bin data (outputs in build/out/). Until the desktop program exists this is the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DPLOTVANE_GUI=OFF >/dev/null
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
