#!/bin/sh
# firstrun.sh <program> <folder of check.sh> <folder of first-run.py>
# What scripts/run.sh does on a machine without a display: the sample
# script makes a two-page document with linked text frames and a box, saves
# it and exports it to PDF, says where both files are, and the program
# ends. Then the program started with neither a display nor a script says
# what it can be given to do instead of sitting silent. Exits 77 when the
# system has no Python 3 library.
set -u
program=$1
here=$2
scripts=$3
. "$here/check.sh"

guard=
command -v timeout >/dev/null 2>&1 && guard="timeout -k 10 300"
$guard "$program" DEBUG=1 "STARTUP=$scripts/first-run.py $work/out" >"$work/program.log" 2>&1
status=$?
if ! grep -q "getpythonfuncs ok" "$work/program.log"; then
  echo "no Python 3 library: skipped"
  exit 77
fi
check "the program exits 0" '[ $status = 0 ]'
check "no step failed" '! grep -q "^first-run: .* failed" "$work/program.log"'
check "it says where the document is" 'grep -qx "first-run: the document is $work/out/first-run.vlm" "$work/program.log"'
check "it says where the PDF is" 'grep -qx "first-run: its PDF is $work/out/first-run.pdf" "$work/program.log"'
check "the document is a FORM \"DOC \"" '[ "$(head -c 4 "$work/out/first-run.vlm")" = FORM ] &&
  [ "$(dd if="$work/out/first-run.vlm" bs=1 skip=8 count=4 2>/dev/null)" = "DOC " ]'
check "the PDF starts as one" '[ "$(head -c 5 "$work/out/first-run.pdf")" = "%PDF-" ]'
if command -v pdfinfo >/dev/null 2>&1; then
  check "the PDF has two pages" 'pdfinfo "$work/out/first-run.pdf" 2>/dev/null | grep -q "^Pages: *2$"'
else
  echo "skipped: pdfinfo (poppler-utils) is not installed"
fi
if command -v pdftotext >/dev/null 2>&1; then
  # The text runs on from the frame of the first page into that of the
  # second, which is linked to it.
  check "the text runs on to the second page" \
    'pdftotext -f 2 -l 2 "$work/out/first-run.pdf" - 2>/dev/null | grep -q "Vellumet5 sets text in frames"'
else
  echo "skipped: pdftotext (poppler-utils) is not installed"
fi

# Neither a display nor a script: someone at a terminal is told what to do
# on standard error, then the program waits for commands; it is ended by
# its signal. script(1) gives it the terminal; with its output kept it
# says nothing (the quiet start-up test).
if command -v script >/dev/null 2>&1 && script -qfec true /dev/null >/dev/null 2>&1; then
  script -qfec "\"$program\"" /dev/null >"$work/idle.log" 2>&1 &
  pid=$!
  waited=0
  while ! grep -q "STARTUP" "$work/idle.log" && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 1200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  check "without display and script it says so at a terminal" 'grep -q "no display" "$work/idle.log"'
  check "and tells how to give it a script" 'grep -q "STARTUP=<script file>" "$work/idle.log"'
  check "and where it listens for commands" 'grep -q "listens on " "$work/idle.log"'
  pkill -TERM -P "$pid" 2>/dev/null
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
else
  echo "skipped: no terminal can be opened here (script(1) of util-linux)"
fi

[ $failed -eq 0 ] || cat "$work/program.log" "$work/idle.log" 2>/dev/null | grep -v "^Duplicate font" | tail -60
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
