#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with the desktop program (warnings are
# errors; the Qt tests run on the offscreen platform, the window test on an X server of its own),
# then the unit tests again under the address and undefined-behaviour sanitizers (core only: Qt's
# own libraries are not built for them). The normal build is also packaged and the package's
# contents checked.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DPLOTVANE_WERROR=ON -DPLOTVANE_GUI=ON >/dev/null
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
# The Debian package of that build: its files and control fields (nothing is installed).
rm -f build/plotvane_*.deb
(cd build && cpack -G DEB >/dev/null)
bash scripts/check-package.sh build/plotvane_*.deb >/dev/null

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLOTVANE_WERROR=ON -DPLOTVANE_GUI=OFF \
  -DPLOTVANE_SANITIZE=ON -DPLOTVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
