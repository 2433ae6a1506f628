#!/bin/sh
# pathbool.sh <program> <folder of pathbool.py>
# Without a display a STARTUP script runs the path Boolean commands on two
# overlapping and two separate squares (pathbool.py): each result's corners,
# its undo, and the failure with one target. Exits 77 when the system has no
# Python 3 library.
set -u
program=$1
here=$2
. "$here/check.sh"

guard=
command -v timeout >/dev/null 2>&1 && guard="timeout -k 10 300"
$guard "$program" DEBUG=1 "STARTUP=$here/pathbool.py $work/report.txt" >"$work/program.log" 2>&1
status=$?
if ! grep -q "getpythonfuncs ok" "$work/program.log"; then
  echo "no Python 3 library: skipped"
  exit 77
fi
check "the program exits 0" '[ $status = 0 ]'
for name in OrPaths PathMath PathMath-UNION AndPaths PathMath-INTERSECTION SubPaths PathMath-SUBTRACTION XorPaths \
  PathMath-XOR PathMath-UNCROSS apart-AndPaths apart-OrPaths; do
  check "$name gives its corners and is undone" 'grep -q "^$name ok undone " "$work/report.txt"'
done
check "OrPaths with one target fails with 1010" 'grep -q "^one-OrPaths ok 1010" "$work/report.txt"'

[ $failed -eq 0 ] || cat "$work/report.txt" "$work/program.log" 2>/dev/null | tail -60
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
