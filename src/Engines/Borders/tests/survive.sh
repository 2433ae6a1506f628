#!/bin/sh
# survive.sh <program> <folder of survive.py> <folder of check.sh>
# Without a display two borders go through ExportPDF, a save in the native
# format, a close, an open and ExportPDF again (survive.py): both PDFs pass
# qpdf and render alike, every border comes back at the same place, and the
# borders' stored forms in the document saved before and after the reload
# are byte for byte the same. Exits 77 when the system has no Python 3
# library; a missing tool skips its checks with a reason.
set -u
program=$1
here=$2
. "$3/check.sh"

guard=
command -v timeout >/dev/null 2>&1 && guard="timeout -k 10 300"
$guard "$program" DEBUG=1 "STARTUP=$here/survive.py $work/report.txt" >"$work/program.log" 2>&1
if ! grep -q "getpythonfuncs ok" "$work/program.log"; then
  echo "no Python 3 library: skipped"
  exit 77
fi
for name in NewDocument NewMasterPage DrawBorder-turned DrawBorder-red SetBorderColor ExportPDF-a SaveDocument-a \
  CloseDocument OpenDocument ExportPDF-b SaveDocument-b; do
  check "$name answers as it should" 'grep -q "^$name ok " "$work/report.txt"'
done
check "two borders have positions before the save" '[ "$(grep -c "^position before " "$work/report.txt")" = 2 ]'
check "the reloaded borders have the same positions" \
  '[ "$(grep "^position before " "$work/report.txt" | cut -d" " -f3-)" = "$(grep "^position after " "$work/report.txt" | cut -d" " -f3-)" ]'

# The borders' stored forms: every run of chunks BOBJ, BCLR and PATH in the
# saved documents, by their sizes.
forms() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"BOBJ")
while at >= 0:
    end = at
    for name in (b"BOBJ", b"BCLR", b"PATH"):
        if data[end:end + 4] != name:
            break
        size = struct.unpack(">I", data[end + 4:end + 8])[0]
        end += 8 + size + (size & 1)
    sys.stdout.write(data[at:end].hex() + "\n")
    at = data.find(b"BOBJ", end)
PY
}
if command -v python3 >/dev/null 2>&1; then
  forms "$work/a.vlm" >"$work/a.forms"
  forms "$work/b.vlm" >"$work/b.forms"
  check "both documents hold two borders" '[ "$(wc -l <"$work/a.forms")" = 2 ] && [ "$(wc -l <"$work/b.forms")" = 2 ]'
  check "the stored forms are byte for byte the same after the reload" 'cmp -s "$work/a.forms" "$work/b.forms"'
else
  echo "skipped: no python3 to read the stored forms"
fi

if command -v qpdf >/dev/null 2>&1; then
  check "a.pdf passes qpdf" 'qpdf --check "$work/a.pdf" >/dev/null 2>&1'
  check "b.pdf passes qpdf" 'qpdf --check "$work/b.pdf" >/dev/null 2>&1'
else
  echo "skipped: no qpdf"
fi
if command -v pdftoppm >/dev/null 2>&1; then
  pdftoppm -r 100 "$work/a.pdf" "$work/a" && pdftoppm -r 100 "$work/b.pdf" "$work/b"
  check "the two PDFs render to the same pixels" 'cmp -s "$work/a-1.ppm" "$work/b-1.ppm"'
  # Black pieces of both borders, and the second layer of one in its red
  # (at the 50 % style tint a new border starts its secondary colour with).
  pixels() {
    python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
header = data.split(b"\n", 3)
width, height = map(int, header[1].split())
pixels = header[3][:width * height * 3]
black = red = 0
for i in range(0, len(pixels), 3):
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    black += r < 60 and g < 60 and b < 60
    red += r > 200 and g < 170 and b < 170
print(black, red)
PY
  }
  if command -v python3 >/dev/null 2>&1; then
    counts=$(pixels "$work/a-1.ppm")
    check "the borders are drawn in black" '[ "${counts% *}" -gt 1000 ]'
    check "the custom secondary colour is drawn red" '[ "${counts#* }" -gt 50 ]'
  fi
else
  echo "skipped: no pdftoppm"
fi

[ $failed -eq 0 ] || cat "$work/report.txt" "$work/program.log" 2>/dev/null | tail -40
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
