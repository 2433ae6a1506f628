#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer tree and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/build.sh" test
cd "$top/build/test"
ctest --output-on-failure -j "$(nproc)" "$@"
