#!/usr/bin/env bash
# bench.sh <name> [benchmark arguments...]
#   Installs what is needed, builds the release tree and runs one benchmark of
#   bench/<name>; with no name, lists them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/build.sh" release
dir="$top/build/release/bench"
if [[ $# -eq 0 ]]; then
  ls "$dir" 2>/dev/null | sed -n 's/^bench_//p'
  exit 0
fi
name=$1; shift
exec "$dir/bench_$name" "$@"
