#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need. Safe to run again.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libqpdf-dev
      python3-ezdxf
      # The desktop program: Qt 6 Widgets and SVG icons, a CJK font for the Chinese captions, and
      # a virtual X server for the tests that open a real window.
      qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins fonts-wqy-zenhei xvfb xauth
      xdg-utils imagemagick
      # SVG import: SVG++ (headers over Boost) and libxml2.
      libsvgpp-dev libxml2-dev libboost-dev
      # The Debian package and its check: dependencies from dpkg-shlibdeps, the binaries looked
      # at with file and readelf, the desktop entries validated.
      dpkg-dev file binutils desktop-file-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
