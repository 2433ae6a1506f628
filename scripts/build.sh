#!/usr/bin/env bash
# build.sh release|test [build-root]
#   release: optimised tree for running, with the benchmarks (build/release)
#   test:    AddressSanitizer + UndefinedBehaviorSanitizer tree with the tests (build/test)
# Both treat compiler warnings as errors; CI (.ci/run) builds both.
# TALVENOR_UNITY=ON in the environment compiles the test tree's unity
# groups (cmake/unity-groups.cmake). The release tree compiles a unit a file: its
# optimiser's warnings could differ between the two, and the groups are
# checked against the test tree's compiler and options alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
root=${2:-$top/build}
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DTALVENOR_SANITIZE=OFF -DTALVENOR_TESTS=OFF -DTALVENOR_BENCH=ON -DTALVENOR_WERROR=ON) ;;
  test)    args=(-DCMAKE_BUILD_TYPE=Debug -DTALVENOR_SANITIZE=ON -DTALVENOR_TESTS=ON -DTALVENOR_WERROR=ON) ;;
  *) echo "usage: build.sh release|test [build-root]" >&2; exit 2 ;;
esac
[[ $kind == test ]] && args+=(-DTALVENOR_UNITY="${TALVENOR_UNITY:-OFF}")
cmake -S "$top" -B "$root/$kind" -G Ninja "${args[@]}" >/dev/null
cmake --build "$root/$kind"
