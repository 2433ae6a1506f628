#!/bin/sh
# quit.sh <program> <folder of quit.py>
# Without a display a changed document cannot be asked about: QUIT fails
# instead of leaving the script believing the program ends, and a quit
# signal then ends the program, with status 0, as QUIT FORCE would. Exits 77
# when the system has no Python 3 library.
set -u
program=$1
here=$2
. "$here/check.sh"

"$program" DEBUG=1 "STARTUP=$here/quit.py $work/report.txt" >"$work/program.log" 2>&1 &
pid=$!
# The script has run when its report is there (or the program ended);
# 120 seconds at most.
waited=0
while [ ! -s "$work/report.txt" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 1200 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
if ! grep -q "getpythonfuncs ok" "$work/program.log"; then
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "no Python 3 library: skipped"
  exit 77
fi
check "QUIT with a changed document fails" 'grep -qx "QUIT 0" "$work/report.txt"'
check "the program is still running after the script" 'kill -0 "$pid" 2>/dev/null'

kill -TERM "$pid" 2>/dev/null
# A program that ignores the signal is killed after 60 seconds.
waited=0
while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
ended=yes
if kill -0 "$pid" 2>/dev/null; then
  ended=no
  kill -KILL "$pid"
fi
wait "$pid"
status=$?
check "SIGTERM ends the program" '[ $ended = yes ]'
check "the program exits 0" '[ $status = 0 ]'

[ $failed -eq 0 ] || cat "$work/report.txt" "$work/program.log" 2>/dev/null | grep -v "^Duplicate font" | tail -40
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
