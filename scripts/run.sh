#!/usr/bin/env bash
# run.sh [words...]: installs what is needed, builds the release tree and
# runs the program with the words given.
# On a machine without a display and without words it runs the sample script
# scripts/first-run.py instead: a two-page document with linked text frames
# and a box, saved and exported to PDF into build/first-run, and says where
# the files are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/build.sh" release
program=$top/build/release/run/Vellumet5
if [ -n "${DISPLAY:-}" ] || [ $# -gt 0 ]; then
  exec "$program" "$@"
fi
out=$top/build/first-run
mkdir -p "$out"
echo "No display: running the sample script scripts/first-run.py (files go to $out)."
guard=
command -v timeout >/dev/null 2>&1 && guard="timeout -k 10 300"
$guard "$program" "STARTUP=$top/scripts/first-run.py $out"
