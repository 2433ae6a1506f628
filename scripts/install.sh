#!/usr/bin/env bash
# install.sh [package-list]
# Installs the Debian packages of scripts/packages.txt (or of the list given,
# as scripts/fuzz.sh does with its own) that are missing; does nothing when
# every one is present, so it is cheap to run before each build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/packages.txt}
# Several builds may start at once on one machine (CI builds the fuzzing
# tree beside the others): apt and localedef take one at a time.
exec 9>"${TMPDIR:-/tmp}/talvenor-install.lock"
flock 9
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < "$list"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
  # New language data: the next build converts it again.
  rm -f "$here"/../build/*/src/Engines/common/language-data.stamp
fi
# The tests check that a locale with a decimal comma changes none of the
# system's own number formatting, so one must exist.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
