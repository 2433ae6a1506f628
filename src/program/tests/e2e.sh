#!/bin/sh
# e2e.sh <program> <folder of e2e.py>
# Without a display the program makes a document with one line of text,
# saves it as FORM "DOC ", opens it again and exports it as PDF (e2e.py).
# The PDF is then read by qpdf, pdftotext and pdffonts, each check skipped
# with a reason when its tool is missing. Exits 77 when the system has no
# Python 3 library.
set -u
program=$1
here=$2
. "$here/check.sh"

skip() { echo "skipped: $1"; }

# A program that does not quit (a question left open without a display)
# fails the test instead of holding it: 300 seconds, then it is killed.
guard=
command -v timeout >/dev/null 2>&1 && guard="timeout -k 10 300"
$guard "$program" DEBUG=1 "STARTUP=$here/e2e.py $work/report.txt" >"$work/program.log" 2>&1
status=$?
if ! grep -q "getpythonfuncs ok" "$work/program.log"; then
  echo "no Python 3 library: skipped"
  exit 77
fi
check "the program exits 0" '[ $status = 0 ]'
for name in NewDocument NewMasterPage DrawColumn SelectText SetFont Insert GetArticleOverset SaveDocument \
  CloseDocument OpenDocument ExportPDF; do
  check "$name answers as it should" 'grep -q "^$name ok " "$work/report.txt"'
done

# FORM, the size of what follows (the file less eight bytes), "DOC ".
check "e2e.vlm is a FORM \"DOC \"" '[ -f "$work/e2e.vlm" ] &&
  [ "$(head -c 4 "$work/e2e.vlm")" = FORM ] &&
  [ "$(od -An -tu1 -j4 -N4 "$work/e2e.vlm" | awk "{ print \$1 * 16777216 + \$2 * 65536 + \$3 * 256 + \$4 }")" = $(($(wc -c <"$work/e2e.vlm") - 8)) ] &&
  [ "$(dd if="$work/e2e.vlm" bs=1 skip=8 count=4 2>/dev/null)" = "DOC " ]'

pdf=$work/e2e.pdf
if command -v qpdf >/dev/null 2>&1; then
  check "qpdf finds no error" 'qpdf --check "$pdf" >"$work/qpdf.log" 2>&1'
else
  skip "qpdf is not installed"
fi
if command -v pdftotext >/dev/null 2>&1; then
  check "pdftotext reads the line" 'pdftotext "$pdf" - 2>/dev/null | grep -q "Hello, world\."'
else
  skip "pdftotext (poppler-utils) is not installed"
fi
if command -v pdffonts >/dev/null 2>&1; then
  check "pdffonts lists DejaVuSans embedded" 'pdffonts "$pdf" 2>/dev/null | grep "DejaVuSans" | grep -q " yes "'
else
  skip "pdffonts (poppler-utils) is not installed"
fi

[ $failed -eq 0 ] || cat "$work/report.txt" "$work/program.log" "$work/qpdf.log" 2>/dev/null | tail -60
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
