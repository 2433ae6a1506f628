#!/bin/sh
# startstop.sh [--quiet] <program> <words...>
# The program starts with its settings and command port in a folder of its
# own, runs until a quit signal asks it to end, ends with status 0 and
# leaves nothing running. --quiet: it also prints nothing on its standard
# output or error, as a user who asked for nothing sees it.
set -u
quiet=0
if [ "$1" = --quiet ]; then
  quiet=1
  shift
fi
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work"
"$program" "$@" >"$work/log" 2>&1 &
pid=$!
# The command port opens with the quit signals caught: from then on a quit
# signal is the user's wish to quit, not the end of the process.
waited=0
while [ ! -S "$work/talvenor/Vellumet.sock" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAILED: the program ended (status $?) before it was asked to"
    cat "$work/log"
    exit 1
  fi
  waited=$((waited + 1))
  if [ "$waited" -gt 1200 ]; then
    kill -KILL "$pid"
    echo "FAILED: the command port never opened"
    cat "$work/log"
    exit 1
  fi
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
status=$?
cat "$work/log"
if [ "$status" -ne 0 ]; then
  echo "FAILED: status $status after the quit signal"
  exit 1
fi
if [ "$quiet" -eq 1 ] && [ -s "$work/log" ]; then
  echo "FAILED: the program printed the lines above unasked"
  exit 1
fi
echo "1 passed, 0 failed"
