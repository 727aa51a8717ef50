#!/usr/bin/env bash
# Builds the program and runs its main job on the sample drawing: the command-line front end
# reads examples/sample.dxf and writes its pvn text and Basic program beside it in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DPLOTVANE_GUI=OFF >/dev/null
cmake --build build -j "$(nproc)" --target plotvane-cli
./build/plotvane-cli info examples/sample.pvn
