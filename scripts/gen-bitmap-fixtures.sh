#!/usr/bin/env bash
# Makes the bitmap filters' fixtures: 64 x 48 images written by libtiff's,
# ImageMagick's, netpbm's and giflib's tools in each form the readers take
# (and the forms they refuse), with the pixels netpbm or ImageMagick read
# from each: the TIFF filter's into src/Filters/TIFF/tests/fixtures/, the
# GIF, BMP, PCX, Mac paint and PICT filters' into src/Filters/bitmap-common/tests/fixtures/.
# VERSIONS in each names the tools. The EPS filter's fixtures go to
# src/Filters/EPS/tests/fixtures/: Ghostscript's and ImageMagick's EPS files
# (plain, and DOS EPS with a TIFF preview), macutils' MacBinary, and a FORM
# AEPS and a DOS EPS whose TIFF section is cut, both wrapped here; their
# dates are taken out so that they come out the same each time.
#
#   scripts/gen-bitmap-fixtures.sh           writes the fixtures
#   scripts/gen-bitmap-fixtures.sh --check   makes them again in a scratch
#                                            folder and compares (exit 1 when
#                                            they differ, 77 when a tool is
#                                            missing)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
target=$top/src/Filters/TIFF/tests/fixtures
target2=$top/src/Filters/bitmap-common/tests/fixtures
epstarget=$top/src/Filters/EPS/tests/fixtures
check=0
[[ ${1:-} == --check ]] && check=1

# ImageMagick's own convert: another one earlier on the PATH may be a stand-in.
convert=/usr/bin/convert
[[ -x $convert ]] || convert=$(command -v convert || true)
profile=
for candidate in /usr/share/color/icc/ghostscript/default_cmyk.icc /usr/share/ghostscript/*/iccprofiles/default_cmyk.icc; do
  [[ -f $candidate ]] && profile=$candidate && break
done
for tool in tiffcp tifftopnm pnmtotiff ppmquant pamtopnm pgmtopbm cc python3 giftopnm bmptopnm pcxtoppm ppmtopcx \
  gifbuild pbmtomacp macptopbm macstream gs ppmtopict ppmtoilbm ilbmtoppm; do
  command -v "$tool" >/dev/null || { echo "gen-bitmap-fixtures: $tool is missing" >&2; exit 77; }
done
if [[ -z $convert || -z $profile ]] || ! pkg-config --exists libtiff-4; then
  echo "gen-bitmap-fixtures: ImageMagick, Ghostscript's default_cmyk.icc or libtiff-dev is missing" >&2
  exit 77
fi

# A version manager's python3 on the PATH may be a shim that starts a dozen
# shells at each call, and the script calls it some fifty times: the
# interpreter it stands for is found once and called directly.
python=$(command python3 -c 'import sys; print(sys.executable)')
python3() { "$python" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/fixtures
out2=$work/bitmaps
epsout=$work/eps
mkdir -p "$out" "$out2" "$epsout"
cd "$work"

# The source: a 64 x 48 RGB image of ramps and a few flat areas.
python3 - <<'EOF'
w, h = 64, 48
rows = bytearray()
for y in range(h):
    for x in range(w):
        if 20 <= x < 30 and 10 <= y < 20:
            rows += bytes((255, 255, 255))
        elif 40 <= x < 50 and 30 <= y < 40:
            rows += bytes((0, 0, 0))
        else:
            rows += bytes(((x * 4) & 255, (y * 5) & 255, ((x + y) * 3) & 255))
open("rgb.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + rows)
alpha = bytearray()
for y in range(h):
    for x in range(w):
        alpha.append((x * 4 + y) & 255)
open("alpha.pgm", "wb").write(b"P5\n%d %d\n255\n" % (w, h) + alpha)
EOF
ppmtopgm rgb.ppm >grey.pgm
pgmtopbm -threshold grey.pgm >bw.pbm
ppmquant 16 rgb.ppm >palette.ppm 2>/dev/null

# Plain forms through tiffcp's four compressions.
pnmtotiff -color rgb.ppm >rgb.tif 2>/dev/null
pnmtotiff grey.pgm >grey.tif 2>/dev/null
pnmtotiff -palette palette.ppm >palette.tif 2>/dev/null || pnmtotiff palette.ppm >palette.tif 2>/dev/null
pnmtotiff -miniswhite bw.pbm >bw-whiteiszero.tif 2>/dev/null
pnmtotiff -minisblack bw.pbm >bw-blackiszero.tif 2>/dev/null
for image in rgb grey palette bw-whiteiszero bw-blackiszero; do
  for compression in none packbits lzw:1 lzw:2; do
    name=${compression/:/-}
    [[ $image == bw-* && $compression == lzw:2 ]] && continue
    tiffcp -c "$compression" "$image.tif" "$out/$image-$name.tif"
  done
done

# ImageMagick's forms: big-endian, CMYK, alpha, an embedded profile.
"$convert" rgb.ppm -define tiff:endian=msb -compress none +set date:create +set date:modify "$out/rgb-msb.tif"
"$convert" rgb.ppm -colorspace CMYK -compress lzw "$out/cmyk-lzw.tif"
"$convert" rgb.ppm alpha.pgm -alpha off -compose CopyOpacity -composite -compress RLE "$out/rgba-packbits.tif"
"$convert" rgb.ppm -colorspace CMYK -profile "$profile" -compress none "$out/cmyk-profile.tif"

# CCITT modified Huffman, which tiffcp cannot write: libtiff's own encoder.
cat >mh.c <<'EOF'
#include <stdio.h>
#include <string.h>
#include <tiffio.h>
int main(int argc, char **argv) {
  FILE *in = fopen(argv[1], "rb");
  int w, h;
  if (!in || fscanf(in, "P4 %d %d", &w, &h) != 2) return 1;
  fgetc(in);
  TIFF *out = TIFFOpen(argv[2], "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 16);
  unsigned char row[256];
  for (int y = 0; y < h; ++y) {
    if (fread(row, 1, (w + 7) / 8, in) != (size_t)(w + 7) / 8 || TIFFWriteScanline(out, row, y, 0) < 0) return 1;
  }
  TIFFClose(out);
  return 0;
}
EOF
cc -o mh mh.c $(pkg-config --cflags --libs libtiff-4)
./mh bw.pbm "$out/bw-ccitt.tif"

# Wrappers: a DOS EPS with a TIFF preview, a MacBinary file of type TIFF.
"$convert" grey.pgm -compress none +set date:create +set date:modify EPT2:grey.eps
python3 - "$out/grey-none.tif" <<'EOF'
import struct, sys
eps = open("grey.eps", "rb").read()
data = open(sys.argv[1], "rb").read()
# The DOS EPS preview is ImageMagick's; its PostScript carries a date, so
# the fixture keeps the preview and a PostScript line of its own.
offset, length = struct.unpack("<II", eps[20:28])
ps = b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 48\n"
tiff = eps[offset:offset + length]
header = b"\xc5\xd0\xd3\xc6" + struct.pack("<IIIIII", 30, len(ps), 0, 0, 30 + len(ps), len(tiff)) + b"\xff\xff"
open("preview.tif", "wb").write(tiff)
name = b"grey.tif"
mac = bytearray(128)
mac[1] = len(name)
mac[2:2 + len(name)] = name
mac[65:69] = b"TIFF"
mac[69:73] = b"VLM5"
mac[83:87] = struct.pack(">I", len(data))
open(sys.argv[1].replace("grey-none.tif", "grey-macbinary.bin"), "wb").write(bytes(mac) + data + bytes(-len(data) % 128))
open(sys.argv[1].replace("grey-none.tif", "grey-dosepsf.eps"), "wb").write(header + ps + tiff)
EOF

# Forms the reader refuses with its alert.
tiffcp -c g3 bw-whiteiszero.tif "$out/refused-g3.tif"
tiffcp -c g4 bw-whiteiszero.tif "$out/refused-g4.tif"
tiffcp -c zip rgb.tif "$out/refused-zip.tif"
tiffcp -t rgb.tif "$out/refused-tiled.tif"
tiffcp -p separate rgb.tif "$out/refused-separate.tif"
"$convert" rgb.ppm -depth 16 -compress none "$out/refused-16bit.tif"

# What each readable fixture holds, as netpbm reads it (ImageMagick for
# CMYK and alpha): raw bytes, a pixel after the other; 1-bit images a byte
# a pixel, 1 for black.
# netpbm.py reads a netpbm file's header for both converters.
cat >netpbm.py <<'EOF'
def fields_and_body(data):
    fields, at = [], 2
    while len(fields) < (2 if data[:2] == b"P4" else 3):
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    return fields, data[at + 1:]
EOF
cat >pixels.py <<'EOF'
import sys
from netpbm import fields_and_body
def pixels(data):
    fields, body = fields_and_body(data)
    if data[:2] == b"P4":
        w, h = fields
        stride = (w + 7) // 8
        body = bytes((body[y * stride + x // 8] >> (7 - x % 8)) & 1 for y in range(h) for x in range(w))
    return body
# Each line of the list: a netpbm file and the pixels file made of it.
for line in open(sys.argv[1]):
    source, target = line.rstrip("\n").split("\t")
    open(target, "wb").write(pixels(open(source, "rb").read()))
EOF
# The readers' netpbm files are gathered, and one interpreter writes the
# pixels of all of them rather than one a file.
mkdir -p pnm
: >pixels.list
netpbm() {  # the tool's output, the pixels file made of it
  printf '%s\t%s\n' "$1" "$2" >>pixels.list
}
for file in "$out"/*.tif "$out/grey-macbinary.bin" "$out/grey-dosepsf.eps"; do
  base=$(basename "$file")
  pnm=pnm/${base%.*}.pnm
  case $base in
    refused-*) continue ;;
    cmyk-*) "$convert" "$file" -depth 8 "cmyk:$out/${base%.*}.pixels" ;;
    rgba-*) "$convert" "$file" -depth 8 "rgba:$out/${base%.*}.pixels" ;;
    grey-macbinary.bin) tifftopnm "$out/grey-none.tif" 2>/dev/null >"$pnm"; netpbm "$pnm" "$out/${base%.*}.pixels" ;;
    grey-dosepsf.eps) tifftopnm preview.tif 2>/dev/null >"$pnm"; netpbm "$pnm" "$out/${base%.*}.pixels" ;;
    *) tifftopnm "$file" 2>/dev/null >"$pnm"; netpbm "$pnm" "$out/${base%.*}.pixels" ;;
  esac
done

# EPS files. A one-page drawing through Ghostscript's EPS writer; the grey
# image through ImageMagick as plain EPS and as DOS EPS with a TIFF preview.
cat >drawing.ps <<'EOF'
%!PS
0.2 setgray 72 72 moveto 288 72 lineto 180 260 lineto closepath fill
0 0 1 setrgbcolor 4 setlinewidth 100 300 moveto 400 500 lineto stroke
showpage
EOF
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=eps2write -sOutputFile=gs.eps drawing.ps
grep -av '^%%CreationDate\|^%%Title' gs.eps >"$epsout/plain-gs.eps"
"$convert" grey.pgm +set date:create +set date:modify EPS3:im.eps
grep -av '^%%CreationDate\|^%%Title' im.eps >"$epsout/plain-im.eps"
"$convert" grey.pgm -compress none +set date:create +set date:modify EPT2:ept.eps
python3 - "$epsout" <<'EOF'
import struct, sys
out = sys.argv[1]
eps = open("ept.eps", "rb").read()
ps_at, ps_len = struct.unpack("<II", eps[4:12])
tiff_at, tiff_len = struct.unpack("<II", eps[20:28])
ps = b"".join(l for l in eps[ps_at:ps_at + ps_len].splitlines(True) if not l.startswith((b"%%CreationDate", b"%%Title")))
tiff = eps[tiff_at:tiff_at + tiff_len]
open("ept-preview.tif", "wb").write(tiff)
def dos(ps, tiff, tiff_len):
    head = struct.pack("<IIIIII", 30, len(ps), 0, 0, 30 + len(ps), tiff_len)
    return b"\xc5\xd0\xd3\xc6" + head + b"\xff\xff" + ps + tiff
open(out + "/dos-im.eps", "wb").write(dos(ps, tiff, len(tiff)))
# The TIFF section cut after its header: the DOS header still names its
# whole length.
open(out + "/dos-cut.eps", "wb").write(dos(ps, tiff[:24], len(tiff)))
# FORM AEPS of ImageMagick's plain file: PSHD (the box in points), BODY.
plain = open(out + "/plain-im.eps", "rb").read()
box = [0, 0, 0, 0]
for line in plain.splitlines():
    if line.startswith(b"%%BoundingBox:") and b"atend" not in line:
        box = [int(float(v)) for v in line.split()[1:5]]
        break
pshd = struct.pack(">hhhh", box[0], box[1], box[2] - box[0], box[3] - box[1])
body = plain + (b"\0" if len(plain) % 2 else b"")
chunks = b"PSHD" + struct.pack(">I", 8) + pshd + b"BODY" + struct.pack(">I", len(plain)) + body
open(out + "/form-aeps.eps", "wb").write(b"FORM" + struct.pack(">I", 4 + len(chunks)) + b"AEPS" + chunks)
EOF
tifftopnm ept-preview.tif 2>/dev/null >pnm/ept-preview.pnm
netpbm pnm/ept-preview.pnm "$epsout/dos-im.pixels"
python3 pixels.py pixels.list
# MacBinary by macutils of ImageMagick's plain file, its dates (bytes 91 to
# 98) cleared.
cp "$epsout/plain-im.eps" mac.eps
macstream -d -t EPSF -c VLM5 mac.eps >mac.bin
python3 -c 'import sys; b = bytearray(open("mac.bin", "rb").read()); b[91:99] = bytes(8); sys.stdout.buffer.write(b)' >"$epsout/macbinary.bin"

{
  echo "Made by scripts/gen-bitmap-fixtures.sh with:"
  gs --version | sed 's/^/Ghostscript /'
  "$convert" -version | head -1
  echo "macutils $(dpkg-query -W -f='${Version}' macutils 2>/dev/null || echo unknown)"
} >"$epsout/VERSIONS"

{
  echo "Made by scripts/gen-bitmap-fixtures.sh with:"
  echo "libtiff $(pkg-config --modversion libtiff-4)"
  "$convert" -version | head -1
  echo "netpbm $(dpkg-query -W -f='${Version}' netpbm 2>/dev/null || echo unknown)"
} >"$out/VERSIONS"

# GIF, BMP, PCX, PICT and IFF ILBM: the forms ImageMagick, netpbm and giflib write, and
# copies the script changes by a byte or a header. Each readable file's
# pixels are RGB triples (rgb.py) from netpbm's reader of its format.
"$convert" palette.ppm gif87:"$out2/gif87.gif"
"$convert" palette.ppm -delay 10 "$out2/gif89-control.gif"
"$convert" palette.ppm -interlace GIF "$out2/gif-interlaced.gif"
"$convert" palette.ppm grey.pgm -colors 16 "$out2/gif-two-images.gif"
gifbuild -d "$out2/gif87.gif" >gif.txt
gifbuild gif.txt >"$out2/gif-gifbuild.gif"
"$convert" bw.pbm -type bilevel -compress None BMP3:"$out2/bmp-1.bmp"
"$convert" palette.ppm -type palette -compress None BMP3:"$out2/bmp-4.bmp"
"$convert" rgb.ppm -colors 200 -compress None BMP3:"$out2/bmp-8.bmp"
"$convert" rgb.ppm BMP3:"$out2/bmp-24.bmp"
"$convert" rgb.ppm -alpha set BMP:"$out2/bmp-32.bmp"
"$convert" rgb.ppm -define bmp:subtype=RGB565 BMP:"$out2/bmp-565.bmp"
"$convert" rgb.ppm -colors 200 -compress RLE BMP3:"$out2/refused-rle8.bmp"
ppmtopcx bw.pbm >"$out2/pcx-1.pcx" 2>/dev/null
ppmtopcx -planes 4 palette.ppm >"$out2/pcx-planes4.pcx" 2>/dev/null
ppmtopcx -8bit palette.ppm >"$out2/pcx-8bit.pcx" 2>/dev/null
ppmtopcx -24bit rgb.ppm >"$out2/pcx-24bit.pcx" 2>/dev/null
# IFF ILBM: netpbm's pictures of 1, 4, 5 and 8 planes with a CMAP, 24
# planes and HAM6 and HAM8, ByteRun1-packed and plain; the 8-plane one as
# the first frame of a FORM ANIM and the 24-plane one first in a CAT, both
# wrapped here.
ppmquant 32 rgb.ppm >palette32.ppm 2>/dev/null
ppmquant 200 rgb.ppm >palette200.ppm 2>/dev/null
for packing in compress nocompress; do
  suffix=
  [[ $packing == nocompress ]] && suffix=-plain
  ppmtoilbm -$packing bw.pbm >"$out2/ilbm-1$suffix.iff" 2>/dev/null
  ppmtoilbm -$packing palette.ppm >"$out2/ilbm-4$suffix.iff" 2>/dev/null
  ppmtoilbm -$packing palette32.ppm >"$out2/ilbm-5$suffix.iff" 2>/dev/null
  ppmtoilbm -$packing -maxplanes 8 palette200.ppm >"$out2/ilbm-8$suffix.iff" 2>/dev/null
  ppmtoilbm -$packing -24force rgb.ppm >"$out2/ilbm-24$suffix.iff" 2>/dev/null
done
ppmtoilbm -hamforce -hamplanes 6 rgb.ppm >"$out2/ilbm-ham6.iff" 2>/dev/null
ppmtoilbm -hamforce -hamplanes 8 rgb.ppm >"$out2/ilbm-ham8.iff" 2>/dev/null
python3 - "$out2" <<'PY'
import struct, sys
out = sys.argv[1]
def container(kind, kind_type, parts):
    body = kind_type + b"".join(p + (b"\0" if len(p) % 2 else b"") for p in parts)
    return kind + struct.pack(">I", len(body)) + body
first = open(out + "/ilbm-8.iff", "rb").read()
second = open(out + "/ilbm-4.iff", "rb").read()
delta = container(b"FORM", b"ILBM", [b"ANHD" + struct.pack(">I", 4) + bytes(4)])
open(out + "/ilbm-anim.iff", "wb").write(container(b"FORM", b"ANIM", [first, second, delta]))
open(out + "/ilbm-cat.iff", "wb").write(container(b"CAT ", b"ILBM", [open(out + "/ilbm-24.iff", "rb").read(), second]))
PY
# PICT: netpbm's 8-bit indexed picture, ImageMagick's 8-bit indexed and
# 32-bit direct ones (three planes, and four with alpha first). Debian's
# netpbm leaves picttoppm out: their pixels are ImageMagick's reading.
ppmtopict palette.ppm >"$out2/pict-ppmtopict.pict" 2>/dev/null
"$convert" palette.ppm -type palette PICT:"$out2/pict-8.pict"
"$convert" rgb.ppm PICT:"$out2/pict-32.pict"
"$convert" rgb.ppm -alpha set -channel A -evaluate set 50% +channel PICT:"$out2/pict-32-alpha.pict"
# Mac paint, plain and in macutils' MacBinary wrapper. The wrapper's dates
# would change from run to run: its modification date comes from the file's,
# fixed here, and its creation date (the clock's) is made the same.
pbmtomacp bw.pbm >"$out2/macpaint.mac" 2>/dev/null
cp "$out2/macpaint.mac" paint.mac
touch -d '2000-01-01 00:00:00 UTC' paint.mac
TZ=UTC macstream -d -t PNTG -c MPNT paint.mac >wrapped.bin
python3 - wrapped.bin "$out2/macpaint-wrapped.bin" <<'PY'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
d[91:95] = d[95:99]
open(sys.argv[2], "wb").write(bytes(d))
PY
python3 - "$out2" <<'PY'
import struct, sys
out = sys.argv[1]
# A top-down copy of the 24-bit BMP: the height negated, the rows turned.
d = open(out + "/bmp-24.bmp", "rb").read()
offset = struct.unpack("<I", d[10:14])[0]
width, height = struct.unpack("<ii", d[18:26])
stride = (width * 3 + 3) // 4 * 4
rows = [d[offset + i * stride:offset + (i + 1) * stride] for i in range(height)]
open(out + "/bmp-topdown.bmp", "wb").write(d[:22] + struct.pack("<i", -height) + d[26:offset] + b"".join(reversed(rows)))
# The 8-bit file without its file header, as the clipboard carries it.
open(out + "/bmp-headerless.dib", "wb").write(open(out + "/bmp-8.bmp", "rb").read()[14:])
# The 1-bit PCX file as versions 0, 2 and 3.
d = open(out + "/pcx-1.pcx", "rb").read()
for version in (0, 2, 3):
    open(out + "/pcx-1-v%d.pcx" % version, "wb").write(d[:1] + bytes((version,)) + d[2:])
PY
cat >rgb.py <<'PY'
import sys
from netpbm import fields_and_body
def rgb(data, invert):
    fields, body = fields_and_body(data)
    w, h = fields[0], fields[1]
    top = 1 if data[:2] == b"P4" else fields[2]
    out = bytearray()
    if data[:2] == b"P4":
        stride = (w + 7) // 8
        for y in range(h):
            for x in range(w):
                black = (body[y * stride + x // 8] >> (7 - x % 8)) & 1
                out += bytes((0 if black != invert else 255,)) * 3
    elif data[:2] == b"P5":
        for v in body[:w * h]:
            out += bytes((v * 255 // top,)) * 3
    else:
        for v in body[:w * h * 3]:
            out.append(v * 255 // top)
    return bytes(out)
# Each line of the list: a netpbm file, the pixels file made of it and, for
# a 1-bit file whose set bit is white, "--invert".
for line in open(sys.argv[1]):
    source, target, *invert = line.rstrip("\n").split("\t")
    open(target, "wb").write(rgb(open(source, "rb").read(), invert == ["--invert"]))
PY
# As for the TIFF fixtures, one interpreter writes every file's pixels.
: >rgb.list
rgb() {  # the netpbm file, the pixels file, --invert for a set bit white
  printf '%s\t%s%s\n' "$1" "$2" "${3:+	$3}" >>rgb.list
}
for file in "$out2"/*; do
  base=$(basename "$file")
  pnm=pnm/${base%.*}.pnm
  pixels=$out2/${base%.*}.pixels
  case $base in
    refused-*) continue ;;
    gif-*|gif87.gif|gif89-*) giftopnm "$file" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    bmp-headerless.dib) bmptopnm "$out2/bmp-8.bmp" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    bmp-*) bmptopnm "$file" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    # Version 0 reads a set bit as black, version 3 a clear one; version 2
    # takes the header's palette as netpbm does.
    pcx-1-v0.pcx) rgb bw.pbm "$pixels" --invert ;;
    pcx-1-v3.pcx) rgb bw.pbm "$pixels" ;;
    pcx-*) pcxtoppm "$file" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    pict-*) "$convert" PICT:"$file" -alpha off ppm:- >"$pnm"; rgb "$pnm" "$pixels" ;;
    ilbm-anim.iff) ilbmtoppm "$out2/ilbm-8.iff" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    ilbm-cat.iff) ilbmtoppm "$out2/ilbm-24.iff" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    ilbm-*) ilbmtoppm "$file" 2>/dev/null >"$pnm"; rgb "$pnm" "$pixels" ;;
    # 576 x 720 pixels: the reference stays a PBM file.
    macpaint.mac) macptopbm "$file" >"$out2/macpaint.pbm" 2>/dev/null ;;
  esac
done
python3 rgb.py rgb.list
{
  echo "Made by scripts/gen-bitmap-fixtures.sh with:"
  "$convert" -version | head -1
  echo "netpbm $(dpkg-query -W -f='${Version}' netpbm 2>/dev/null || echo unknown)"
  echo "giflib-tools $(dpkg-query -W -f='${Version}' giflib-tools 2>/dev/null || echo unknown)"
} >"$out2/VERSIONS"

if ((check)); then
  if diff -r "$target" "$out" >"$work/diff" 2>&1 && diff -r "$target2" "$out2" >>"$work/diff" 2>&1 &&
    diff -r "$epstarget" "$epsout" >>"$work/diff" 2>&1; then
    echo "gen-bitmap-fixtures: the fixtures are as the tools make them"
    exit 0
  fi
  cat "$work/diff" >&2
  exit 1
fi
rm -rf "$target" "$target2" "$epstarget"
cp -r "$out" "$target"
cp -r "$out2" "$target2"
mkdir -p "$(dirname "$epstarget")"
cp -r "$epsout" "$epstarget"
echo "gen-bitmap-fixtures: $(ls "$target" | wc -l) files in $target, $(ls "$target2" | wc -l) in $target2, $(ls "$epstarget" | wc -l) in $epstarget"
