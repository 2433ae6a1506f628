#!/bin/sh
# scripts.sh <program> <folder of the test scripts>
# The program runs STARTUP scripts without a display: its first job, a script
# that leaves a thread running, scripts in folders whose names are not
# ASCII, and a Python that cannot start. Exits 77
# when the system has no Python 3 library.
set -u
program=$1
here=$2
. "$here/check.sh"

run() {
  name=$1
  shift
  "$program" DEBUG=1 "STARTUP=$here/$name.py $work/$name.txt" "$@" >"$work/$name.log" 2>&1
  echo $? >"$work/$name.status"
}

run job
if ! grep -q "getpythonfuncs ok" "$work/job.log"; then
  echo "no Python 3 library: skipped"
  exit 77
fi
check "the job exits 0" '[ "$(cat "$work/job.status")" = 0 ]'
check "start-up says so" 'grep -qx "InitScripting #1" "$work/job.log" && grep -qx "PlayExternal filename:$here/job.py" "$work/job.log"'
check "the job's answers" '[ "$(cat "$work/job.txt" 2>/dev/null)" = "1828800 Vellumet 7" ]'

run daemon
check "a thread left running does not hold the program" '[ "$(cat "$work/daemon.status")" = 0 ] && [ -f "$work/daemon.txt" ]'

# Any name the file system holds runs, under a locale that knows no
# characters beyond ASCII: the script, and the file it is given, in folders
# named in UTF-8 and in bytes that are no text at all.
for folder in "$(printf 'caf\303\251')" "$(printf 'raw\377')"; do
  mkdir "$work/$folder"
  cp "$here/job.py" "$work/$folder/job.py"
  LC_ALL=C "$program" DEBUG=1 "STARTUP=$work/$folder/job.py $work/$folder/job.txt" >"$work/locale.log" 2>&1
  check "a script in $folder runs under the C locale" '[ "$(cat "$work/$folder/job.txt" 2>/dev/null)" = "1828800 Vellumet 7" ]'
done

# Without its script the program runs until a quit signal ends it.
rm -f "$work/job.txt"
PYTHONHOME=/nonexistent sh "$here/startstop.sh" "$program" DEBUG=1 "STARTUP=$here/job.py $work/job.txt" >"$work/nopython.log" 2>&1
echo $? >"$work/nopython.status"
check "a Python that cannot start is passed over" '[ "$(cat "$work/nopython.status")" = 0 ] && [ ! -f "$work/job.txt" ]'

[ $failed -eq 0 ] || cat "$work"/*.log
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
