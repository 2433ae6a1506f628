#!/usr/bin/env bash
# Installs what is needed, builds the release tree and runs the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/build.sh" release
exec "$top/build/release/run/Vellumet5" "$@"
