#!/bin/sh
# quit.sh <program> <folder of quit.py and data/>
# Without a display nobody answers a question: Quit with a changed document
# fails with the reason instead of leaving the script believing the program
# ends, Quit FORCE ends it, a document naming a missing font opens with the
# default substitution, a text, a choice, a point or a region asked of
# nobody is cancelled at once, and a STARTUP script that ends leaving
# documents open ends the program, and a start after the first maps none
# of the drawing and font libraries. Each run must end by itself, with
# status 0, within 20 seconds. Exits 77 when the system has no Python 3 library.
set -u
program=$1
here=$2
. "$here/check.sh"

# run <mode> [file]: the program with quit.py; its status in $status, or
# "hung" when it was still running after 20 seconds (then killed).
run() {
  mode=$1
  shift
  "$program" DEBUG=1 "STARTUP=$here/quit.py $work/$mode.txt $mode $*" >"$work/$mode.log" 2>&1 &
  pid=$!
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid"
    status=hung
  else
    wait "$pid"
    status=$?
  fi
}

run plain
if ! grep -q "getpythonfuncs ok" "$work/plain.log"; then
  echo "no Python 3 library: skipped"
  exit 77
fi
check "Quit with a changed document fails as Document Changed" 'grep -qx "QUIT 0 1013" "$work/plain.txt"'
check "the script's end ends the program, status 0 (was $status)" '[ "$status" = 0 ]'

# The first start asked fontconfig for its font folders and kept them;
# this one, like every later start, needs none of the drawing and font
# libraries until something is drawn or shaped. Only x86-64 binds them late.
run libraries
check "the later start's script ran to its end" 'grep -qx "LIBRARIES" "$work/libraries.txt"'
if [ "$(uname -m)" = x86_64 ]; then
  check "a later start maps no drawing or font library: $(grep MAPPED "$work/libraries.txt" 2>/dev/null | tr '\n' ' ')" \
    '! grep -q "^MAPPED" "$work/libraries.txt"'
fi
check "the program ends after the script, status 0 (was $status)" '[ "$status" = 0 ]'

run force
check "Quit FORCE is reached" 'grep -qx "FORCE" "$work/force.txt"'
check "Quit FORCE ends the program, status 0 (was $status)" '[ "$status" = 0 ]'

run dialogs
for asked in GETSTRING GETCHOICE GETCOORD GETREGION; do
  check "$asked asked of nobody is cancelled at once, without an error" 'grep -qx "$asked 0 0" "$work/dialogs.txt"'
done
check "the program asked by nobody ends, status 0 (was $status)" '[ "$status" = 0 ]'

cp "$here/data/missing-font.vlm" "$work/missing-font.vlm"
run font "$work/missing-font.vlm"
check "a missing font does not hold the opening" 'grep -qx "OPEN 1 0" "$work/font.txt"'
check "nor with NOSTATUS" 'grep -qx "OPENQUIET 1 0" "$work/font.txt"'
check "the missing font is named in the debug output" 'grep -q "^font .* is missing: drawn with " "$work/font.log"'
check "the program ends after the script, status 0 (was $status)" '[ "$status" = 0 ]'

if [ $failed -ne 0 ]; then
  for mode in plain libraries force dialogs font; do
    echo "--- $mode"
    cat "$work/$mode.txt" 2>/dev/null
    grep -v "^Duplicate font" "$work/$mode.log" 2>/dev/null | tail -20
  done
fi
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
