#!/usr/bin/env bash
# Runs one golden case of the command line (see cases.txt) and compares what it gives with
# expected/NAME/; with --update writes expected/NAME/ anew instead.
#   run.sh CLI NAME [--update]
set -uo pipefail
cli=$1 name=$2 update=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)

line=$(grep -E "^$name[[:space:]]" "$here/cases.txt") || { echo "no case $name"; exit 1; }
read -r -a args <<<"${line#"$name"}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/home/config" "$work/got"
cp "$here"/inputs/* "$src/tests/cad/svg/fixtures/shapes.dxf" "$src/tests/cad/svg/fixtures/shapes.svg" \
   "$src/tests/cad/dxf/fixtures/inserts_and_curves.dxf" "$src/examples/sample.pvn" "$work/run/"
ls "$work/run" >"$work/inputs"
# A case named *-stored starts with the settings store of store/, the others with none.
mkdir -p "$work/home/config/Dezavaduvu"
case $name in *-stored) cp "$here/store/registry.ini" "$work/home/config/Dezavaduvu/" ;; esac

(cd "$work/run" && env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
   XDG_DATA_HOME="$work/home/data" LC_ALL=C.UTF-8 "$cli" "${args[@]}" \
   >"$work/got/stdout" 2>"$work/got/stderr" </dev/null)
echo $? >"$work/got/status"
[ -s "$work/got/stderr" ] || rm "$work/got/stderr"
# The case's folder is a new one each run: messages name it as <RUN>.
for f in stdout stderr; do
  [ -f "$work/got/$f" ] && sed -i "s|$work/run|<RUN>|g" "$work/got/$f"
done
for f in "$work/run"/*; do
  b=$(basename "$f")
  grep -qxF "$b" "$work/inputs" || cp -r "$f" "$work/got/$b"
done
for f in "$work/home/config/Dezavaduvu"/*; do
  [ -e "$f" ] && ! cmp -s "$f" "$here/store/registry.ini" && cp "$f" "$work/got/store-$(basename "$f")"
done

want="$here/expected/$name"
if [ "$update" = --update ]; then
  rm -rf "$want" && cp -r "$work/got" "$want"
  echo "wrote $want"
  exit 0
fi
if diff -r "$want" "$work/got" >"$work/diff" 2>&1; then
  echo "$name: same"
  exit 0
fi
echo "$name: differs from $want"
head -c 4000 "$work/diff"
exit 1
