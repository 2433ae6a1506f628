#!/bin/sh
# nostart.sh <program> <run tree>
# Without the colour profiles of its resources the program cannot open its
# special outputs: it says so in one line, ends with status 1 and leaves its
# settings file as it was.
set -u
program=$1
run=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
mkdir -p "$work/resources" "$work/config/Vellumet5"
for entry in "$run"/*; do
  [ "$(basename "$entry")" = Profiles ] || ln -s "$entry" "$work/resources/"
done
settings="$work/config/Vellumet5/Vellumet5.prefs"
printf 'PREFERENCE FILE\nSETUNDOLEVELS 7\n' >"$settings"
TALVENOR_RESOURCES="$work/resources" "$program" >"$work/log" 2>&1
status=$?
failed=0
if [ "$status" -ne 1 ]; then
  echo "FAILED: status $status, not 1"
  failed=1
fi
if [ "$(grep -c '^error:' "$work/log")" -ne 1 ] || ! grep -qx "error: could not create special output handle." "$work/log"; then
  echo "FAILED: not the one line of the special output"
  failed=1
fi
if [ "$(cat "$settings")" != "$(printf 'PREFERENCE FILE\nSETUNDOLEVELS 7')" ]; then
  echo "FAILED: the settings file changed"
  failed=1
fi
[ $failed -eq 0 ] || cat "$work/log"
echo "$((1 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
