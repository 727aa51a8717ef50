#!/usr/bin/env bash
# Builds the Debian package of Plotvane and checks it:
#   bash scripts/package.sh [BUILD_DIR]      (default build-deb)
# The build has the installed folders (/usr/share/plotvane/lang, the help pages) compiled in, so
# the program started from the desktop menu finds its language files. The package ends up as
# BUILD_DIR/plotvane_VERSION_ARCH.deb; its dependencies on libraries are computed by
# dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOTVANE_GUI=ON \
  -DPLOTVANE_TESTS=OFF -DPLOTVANE_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DPLOTVANE_LANG_DIR=/usr/share/plotvane/lang -DPLOTVANE_DOC_DIR=/usr/share/plotvane/help
cmake --build "$build"
rm -f "$build"/plotvane_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/plotvane_*.deb)
bash scripts/check-package.sh --installed "$deb"
echo "package: $deb"
