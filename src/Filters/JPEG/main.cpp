// JPEG: a save-only encoder plug-in. It writes the image of the call, read
// row by row through the call's table, as a baseline JPEG stream of the
// QUALITY word's quality; PDF export opens it by its name for DCT images.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "Encoder.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1); }
void quiet(j_common_ptr, int) {}
void noMessage(j_common_ptr) {}

// The rows compressed into `out`; false when a row cannot be read or the
// library reports an error. Nothing here may need a destructor: the
// library's errors come back through longjmp.
bool compress(talvenor::bitmap::EncoderImage &image, std::vector<uint8_t> &row, std::vector<uint8_t> &samples,
              unsigned char **out, unsigned long *size) {
  jpeg_compress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = errorExit;
  errors.base.emit_message = quiet;
  errors.base.output_message = noMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = image.channels;
  info.in_color_space = image.channels == 3 ? JCS_RGB : image.channels == 4 ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, image.quality, TRUE);
  info.density_unit = 1;
  info.X_density = image.xres;
  info.Y_density = image.yres;
  jpeg_start_compress(&info, TRUE);
  // CMYK goes out inverted, as the Adobe marker libjpeg writes says.
  const bool invert = image.channels == 4;
  // A row without alpha that stays as it is goes to the library as read.
  const bool asRead = !image.alpha && !invert;
  while (info.next_scanline < info.image_height) {
    if (!image.row(info.next_scanline, row)) {
      jpeg_destroy_compress(&info);
      return false;
    }
    if (!asRead)
      talvenor::bitmap::colourSamples(row.data(), samples.data(), image.width, image.channels, image.alpha, invert);
    JSAMPROW rows[1] = {asRead ? row.data() : samples.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

uintptr_t save(apphandle app, const TagItem *tags) {
  talvenor::bitmap::EncoderImage image;
  if (!image.open(tags)) return 0;
  std::vector<uint8_t> row, samples(size_t{image.width} * image.channels);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  const bool made = compress(image, row, samples, &out, &size);
  const bool written = made && TV_WriteFile(image.file, out, static_cast<uint32_t>(size)) != 0;
  std::free(out);
  if (!written) TV_dprintf(app, "JPEG: the image could not be encoded\n");
  return written ? 1 : 0;
}

uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

}  // namespace

TALVENOR_ENCODER_MODULE("JPEG", "JPEG", "JPG")
