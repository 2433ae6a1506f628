#!/usr/bin/env bash
# fuzz.sh build [build options...] | list | run <target> [seconds] [libFuzzer options...] | merge <target> | ci
#   build: installs clang 14 and its libFuzzer runtime and builds the fuzzing
#          tree in build/fuzz (every library and plug-in instrumented; the
#          targets are build/fuzz/fuzz/fuzz_<target>); options go to the
#          build (--target fuzz_tiff -j2 builds one target on two cores)
#   list:  names the targets
#   run:   fuzzes one target (default 600 seconds; 0 runs until stopped) in
#          a working corpus build/fuzz/corpus/<target>, seeded from
#          fuzz/corpus/<target> and fuzz/regressions/<target>; findings land
#          in build/fuzz/findings/<target>/ and the run's log beside them
#   merge: adds what the working corpus covers beyond fuzz/corpus/<target>
#          to it, minimised
#   ci:    what CI asks of the fuzzing tree, kept small: builds the targets
#          of the native filters (plug-ins g++ alone never compiles with
#          clang) and of the libraries' readers that need no program, and
#          replays their seeds and regressions once each under
#          clang's sanitizers, which see what g++'s do not (calls through a
#          pointer of another function type); unoptimised and without the
#          fuzzer's coverage counters, in a tree of its own (build/fuzz-ci),
#          since one replay repays neither the optimiser's third of the
#          compile nor the counters', with the libraries' unity groups
#          (cmake/unity-groups.cmake)
# The test tree replays fuzz/corpus and fuzz/regressions without clang:
#   build/test/fuzz/fuzz_<target> [--sweep | --once] file-or-folder...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tree=$top/build/fuzz
command=${1:-}
# The compilers and the linker take their heap on huge pages where the
# system lets a program ask for them (transparent huge pages in madvise
# mode): a test group's compile then faults in a quarter fewer pages and
# the program tests' link half as many, some 4 % and a third less
# processor time. Elsewhere the setting changes nothing.
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}
shift || true

# Per target: input size cap and a time limit per input, so that a slow but
# correct parser is noticed without stalling the run.
max_len() {
  case "$1" in
    rsrc|csets|prefs|settings|macro) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

# The targets that start the program pay its start-up in their first input.
time_limit() {
  case "$1" in
    # pyargs: its first input starts Python, whose trial start in a child
    # took over 12 s on a machine loaded eight times over.
    progdoc|tagfile|colorlib|coloredit|exportpdf|typing|pyargs|formula) echo 60 ;;
    *) echo 10 ;;
  esac
}

options() {
  local target=$1
  local dict=$top/fuzz/dict/$target.dict
  echo "-max_len=$(max_len "$target") -timeout=$(time_limit "$target") -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1"
  [[ -f $dict ]] && echo "-dict=$dict"
  return 0
}

# configure [build type [cmake options...]]: the fuzzing tree $tree,
# optimised unless told.
configure() {
  "$top/scripts/install.sh"
  "$top/scripts/install.sh" "$top/scripts/fuzz-packages.txt"
  CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE="${1:-RelWithDebInfo}" \
    -DTALVENOR_FUZZ=ON -DTALVENOR_SANITIZE=OFF -DTALVENOR_TESTS=OFF "${@:2}" >/dev/null
}

build() {
  configure
  cmake --build "$tree" "$@"
}

# The native filters' targets, and the targets of the libraries' readers
# that need no program: every seed and regression run once.
ci() {
  local targets=(ilus iffdoc textversion ctxt facename fontkeys fontcache textshape pyargs tiff gif bmp pcx macpaint pict ilbm) status=0
  local target input
  tree=$top/build/fuzz-ci
  # Debug: unoptimised; the fuzzing flags keep line tables only. Built
  # once from nothing, the libraries compile their unity groups, as CI's
  # other trees do: the build takes a third less processor time. A replay
  # needs no coverage counters, which cost a share of every compile.
  configure Debug -DTALVENOR_UNITY=ON -DTALVENOR_FUZZ_COVERAGE=OFF
  cmake --build "$tree" --target "${targets[@]/#/fuzz_}"
  for target in "${targets[@]}"; do
    local inputs=()
    # Files only: an input still being mended waits in a pending folder.
    for input in "$top/fuzz/corpus/$target"/* "$top/fuzz/regressions/$target"/*; do
      [[ -f $input ]] && inputs+=("$input")
    done
    # shellcheck disable=SC2046
    TALVENOR_RESOURCES=$tree/run "$tree/fuzz/fuzz_$target" $(options "$target") -runs=0 "${inputs[@]}" \
      >"$tree/ci-$target.log" 2>&1 || { cat "$tree/ci-$target.log" >&2; status=1; }
  done
  return $status
}

target_binary() {
  local binary=$tree/fuzz/fuzz_$1
  if [[ ! -x $binary ]]; then
    echo "no target $1 (build first; targets: $(ls "$top/fuzz/targets" | sed 's/\.cpp$//' | tr '\n' ' '))" >&2
    exit 2
  fi
  echo "$binary"
}

case "$command" in
  build)
    build "$@"
    ;;
  ci)
    ci
    ;;
  list)
    ls "$top/fuzz/targets" | sed 's/\.cpp$//'
    ;;
  run)
    target=${1:?target}; seconds=${2:-600}; shift 2 || shift $#
    binary=$(target_binary "$target")
    work=$tree/corpus/$target; findings=$tree/findings/$target
    mkdir -p "$work" "$findings"
    seeds=()
    for folder in "$top/fuzz/corpus/$target" "$top/fuzz/regressions/$target"; do
      [[ -d $folder ]] && seeds+=("$folder")
    done
    # shellcheck disable=SC2046
    exec "$binary" $(options "$target") -max_total_time="$seconds" -artifact_prefix="$findings/" "$@" \
      "$work" "${seeds[@]}"
    ;;
  merge)
    target=${1:?target}
    binary=$(target_binary "$target")
    mkdir -p "$top/fuzz/corpus/$target"
    # shellcheck disable=SC2046
    "$binary" $(options "$target") -merge=1 "$top/fuzz/corpus/$target" "$tree/corpus/$target"
    ;;
  *)
    sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
