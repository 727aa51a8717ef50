#!/usr/bin/env bash
# Checks a Plotvane .deb without installing it: its control fields and dependencies, the files it
# holds, their places and modes, the desktop entries and the stripped binaries.
#   bash scripts/check-package.sh [--installed] PACKAGE.deb
# --installed also asks that the desktop program look for its language files and help pages in the
# installed folders (a package made by scripts/package.sh; a package of a development build points
# at its source tree instead).
set -euo pipefail
installed=0
if [ "${1:-}" = "--installed" ]; then installed=1; shift; fi
deb=${1:?usage: check-package.sh [--installed] PACKAGE.deb}
fail=0
problem() { echo "check-package: $*" >&2; fail=1; }

info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
field() { dpkg-deb --field "$deb" "$1"; }

[ "$(field Package)" = plotvane ] || problem "Package is not plotvane"
[ -n "$(field Version)" ] || problem "no Version"
[ -n "$(field Maintainer)" ] || problem "no Maintainer"
[ -n "$(field Description)" ] || problem "no Description"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || problem "wrong Architecture"
depends=$(field Depends)
for d in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libxml2 'libqpdf' \
         qt6-qpa-plugins fonts-wqy-zenhei xdg-utils; do
  echo "$depends" | grep -q "$d" || problem "Depends lacks $d: $depends"
done

files=$(echo "$contents" | awk '{print $6}')
# Nodrix is built with the desktop program, so a package of the desktop program holds it too.
for f in ./usr/bin/plotvane ./usr/bin/plotvane-cli ./usr/bin/ctrlsim ./usr/bin/nodrix \
         ./usr/share/plotvane/lang/en.ini ./usr/share/plotvane/lang/zh_CN.ini \
         ./usr/share/plotvane/help/user-guide.html ./usr/share/plotvane/help/pvn-format.html \
         ./usr/share/plotvane/examples/sample.dxf ./usr/share/plotvane/examples/sample.pvn \
         ./usr/share/applications/plotvane.desktop \
         ./usr/share/applications/nodrix.desktop \
         ./usr/share/icons/hicolor/scalable/apps/plotvane.svg \
         ./usr/share/icons/hicolor/scalable/apps/nodrix.svg; do
  echo "$files" | grep -qx "$f" || problem "missing $f"
done
echo "$files" | grep -v '^\./$' | grep -v '^\./usr/' && problem "files outside /usr"
echo "$files" | grep -q '^\./usr/local/' && problem "files in /usr/local"
# Owned by root, nothing writable by others.
echo "$contents" | awk '$2 != "root/root" {print}' | grep . && problem "files not owned by root"
echo "$contents" | awk 'substr($1, 9, 1) == "w" {print}' | grep . && problem "files writable by all"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
for b in plotvane plotvane-cli ctrlsim nodrix; do
  p="$tmp/usr/bin/$b"
  [ -e "$p" ] || continue
  [ -x "$p" ] || problem "$b is not executable"
  file -b "$p" | grep -q 'not stripped' && problem "$b is not stripped"
  if readelf -d "$p" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -q .; then
    problem "$b carries a run path: $(readelf -d "$p" | grep -E 'R(UN)?PATH')"
  fi
  # The desktop program is the one that reads the language files and opens the help pages.
  if [ $installed = 1 ] && [ "$b" = plotvane ]; then
    for dir in /usr/share/plotvane/lang /usr/share/plotvane/help; do
      grep -aq "$dir" "$p" || problem "$b does not look in $dir"
    done
  fi
done
# Every desktop entry starts a program of the package and names an icon it holds.
for d in "$tmp"/usr/share/applications/*.desktop; do
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$d")
  icon=$(sed -n 's/^Icon=//p' "$d")
  [ -x "$tmp/usr/bin/$exe" ] || problem "$(basename "$d"): Exec $exe is not in the package"
  ls "$tmp"/usr/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1 ||
    problem "$(basename "$d"): Icon $icon is not in the package"
  grep -q '^Type=Application' "$d" || problem "$(basename "$d"): no Type=Application"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$d" || problem "$(basename "$d") does not validate"
  fi
done
if [ $fail = 0 ]; then
  echo "$contents" | awk '{print $6}' | grep -v '/$'
  echo "check-package: $deb is fine"
fi
exit $fail
