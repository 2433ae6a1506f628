#!/usr/bin/env bash
# check-format.sh [--summary] [path...]
#   Lists the tracked C and C++ files under the paths (default: the whole
#   tree) whose layout differs from .clang-format, each with its number of
#   sites (the places clang-format would change), then the totals; exits 1
#   when a file differs. --summary gives the totals by folder instead of by
#   file. Nothing is rewritten: `clang-format-14 -i <file>` does that.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

by_folder=0
if [[ ${1:-} == --summary ]]; then
  by_folder=1
  shift
fi

# Another version lays some constructs out otherwise; Debian 12's 14 is the
# one scripts/install.sh installs.
format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [[ -z $format ]]; then
  echo "check-format.sh: clang-format is missing (scripts/install.sh installs it)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- "${@:-.}" | grep -zE '\.(c|cc|cpp|h|hpp)$' || true)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check-format.sh: no C or C++ files under ${*:-.}" >&2
  exit 2
fi

# One line per site: the file's name. clang-format names each site once, on
# a line of its own, followed by the source line and a caret.
sites=$(printf '%s\0' "${files[@]}" | xargs -0 -n 64 "$format" --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p')

if [[ -z $sites ]]; then
  echo "${#files[@]} files, none deviates from .clang-format"
  exit 0
fi
if [[ $by_folder -eq 1 ]]; then
  awk '{ folder = $0; sub(/\/[^\/]*$/, "", folder); sites[folder]++; if (!seen[$0]++) files[folder]++ }
       END { for (folder in sites) printf "%6d sites %4d files  %s\n", sites[folder], files[folder], folder }' \
    <<<"$sites" | sort -rn
else
  sort <<<"$sites" | uniq -c | sort -rn | awk '{ printf "%6d sites  %s\n", $1, $2 }'
fi
deviating=$(sort -u <<<"$sites" | wc -l)
echo "$deviating of ${#files[@]} files deviate from .clang-format at $(wc -l <<<"$sites") sites"
exit 1
