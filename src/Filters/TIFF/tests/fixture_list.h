/* fixture_list.h: the files scripts/gen-bitmap-fixtures.sh makes, those the
 * reader takes (each beside the tools' pixels of it) and those it refuses
 * with their alerts; read by the filter's tests and the program's. */
#ifndef TALVENOR_TIFF_FIXTURE_LIST_H
#define TALVENOR_TIFF_FIXTURE_LIST_H

namespace talvenor::tiff::fixtures {

inline const char *const kReadable[] = {
    "rgb-none.tif",
    "rgb-packbits.tif",
    "rgb-lzw-1.tif",
    "rgb-lzw-2.tif",
    "grey-none.tif",
    "grey-packbits.tif",
    "grey-lzw-1.tif",
    "grey-lzw-2.tif",
    "palette-none.tif",
    "palette-packbits.tif",
    "palette-lzw-1.tif",
    "palette-lzw-2.tif",
    "bw-whiteiszero-none.tif",
    "bw-whiteiszero-packbits.tif",
    "bw-whiteiszero-lzw-1.tif",
    "bw-blackiszero-none.tif",
    "bw-blackiszero-packbits.tif",
    "bw-blackiszero-lzw-1.tif",
    "bw-ccitt.tif",
    "rgb-msb.tif",
    "cmyk-lzw.tif",
    "cmyk-profile.tif",
    "rgba-packbits.tif",
    "grey-macbinary.bin",
    "grey-dosepsf.eps",
};

struct Refused {
  const char *name, *alert;
};
inline const Refused kRefused[] = {
    {"refused-g3.tif", "Unsupported compression type: 3"},
    {"refused-g4.tif", "Unsupported compression type: 4"},
    {"refused-zip.tif", "Unsupported compression type: 8"},
    {"refused-tiled.tif", "Missing STRIPOFFSET or STRIPBYTECOUNT tag required to read this file."},
    {"refused-separate.tif", "Unsupported planar type: 2"},
    {"refused-16bit.tif", "Unsupported bits per sample: 16"},
};

}  // namespace talvenor::tiff::fixtures

#endif
