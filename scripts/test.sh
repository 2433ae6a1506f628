#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer tree and runs every test
# (arguments go to ctest), then builds the release tree (benchmarks included
# unless TALVENOR_RELEASE_BENCH=OFF, as in CI) with warnings as errors,
# since some warnings come only from the optimiser,
# and checks that its program starts and quits saying nothing. Both halves
# run whatever the other's result, so that one run reports both; CI
# (.ci/run) is this command.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh" || exit 1
jobs=$(nproc)
status=0
# The release tree builds at low priority beside the tests, whose last slow
# cases leave cores idle; its messages follow the tests' report.
release_log=$(mktemp)
trap 'rm -f "$release_log"' EXIT
release_built() {
  wait "$release_pid"
  local built=$?
  cat "$release_log"
  return $built
}
if "$top/scripts/build.sh" test; then
  nice -n 10 "$top/scripts/build.sh" release >"$release_log" 2>&1 &
  release_pid=$!
  (cd "$top/build/test" && ctest --output-on-failure -j "$jobs" "$@") || status=1
else
  status=1
  "$top/scripts/build.sh" release >"$release_log" 2>&1 &
  release_pid=$!
fi
if release_built; then
  said=$(env -u DISPLAY sh "$top/src/program/tests/startstop.sh" --quiet "$top/build/release/run/Vellumet5" 2>&1) ||
    { printf '%s\nthe release program did not start and quit quietly\n' "$said" >&2; status=1; }
else
  status=1
fi
exit $status
