#!/usr/bin/env bash
# Writes every expected output anew from the given plotvane-cli (a deliberate output change).
#   update-all.sh build/plotvane-cli
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "$1")
grep -Ev '^(#|$)' "$here/cases.txt" | while read -r name _; do "$here/run.sh" "$cli" "$name" --update; done
