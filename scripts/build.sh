#!/usr/bin/env bash
# build.sh release|test [build-root]
#   release: optimised tree for running, with the benchmarks (build/release)
#   test:    AddressSanitizer + UndefinedBehaviorSanitizer tree with the tests (build/test)
# Both treat compiler warnings as errors; CI (.ci/run) builds both.
# TALVENOR_UNITY=ON in the environment compiles the test tree's unity
# groups (cmake/unity-groups.cmake), TALVENOR_RELEASE_UNITY=ON the release
# tree's. CI sets both: each tree's build from nothing with the groups
# passed with warnings as errors, and the test tree's whole suite with
# them. Day-to-day builds keep a unit a file, so that an edit recompiles
# its file alone. TALVENOR_RELEASE_BENCH=OFF leaves the benchmarks out of
# the release tree, TALVENOR_RELEASE_LANGUAGE_DATA=OFF its conversion of
# every language's data (CI's: no test runs either).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
# The compilers and the linker take their heap on huge pages where the
# system lets a program ask for them (transparent huge pages in madvise
# mode): a test group's compile then faults in a quarter fewer pages and
# the program tests' link half as many, some 4 % and a third less
# processor time. Elsewhere the setting changes nothing.
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}
root=${2:-$top/build}
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DTALVENOR_SANITIZE=OFF -DTALVENOR_TESTS=OFF
                 -DTALVENOR_BENCH="${TALVENOR_RELEASE_BENCH:-ON}"
                 -DTALVENOR_LANGUAGE_DATA="${TALVENOR_RELEASE_LANGUAGE_DATA:-ON}" -DTALVENOR_WERROR=ON) ;;
  test)    args=(-DCMAKE_BUILD_TYPE=Debug -DTALVENOR_SANITIZE=ON -DTALVENOR_TESTS=ON -DTALVENOR_WERROR=ON) ;;
  *) echo "usage: build.sh release|test [build-root]" >&2; exit 2 ;;
esac
if [[ $kind == test ]]; then
  args+=(-DTALVENOR_UNITY="${TALVENOR_UNITY:-OFF}")
else
  args+=(-DTALVENOR_UNITY="${TALVENOR_RELEASE_UNITY:-OFF}")
fi
cmake -S "$top" -B "$root/$kind" -G Ninja "${args[@]}" >/dev/null
cmake --build "$root/$kind"
