// JPEG2000: a save-only encoder plug-in. It writes the image of the call,
// read row by row through the call's table, as a lossless JP2 file
// (reversible 5/3 wavelet) whose alpha, when there is one, is an opacity
// component; PDF export opens it by its name for JPX images.
#include <algorithm>
#include <vector>

#include <openjpeg.h>

#include "Encoder.h"

namespace {

// The JP2 file as it grows in memory, with the position the next write goes to. The three
// callbacks below share it, and each leaves `at` no larger than the size of `bytes`.
struct Output {
  std::vector<uint8_t> bytes;
  size_t at = 0;
};

OPJ_SIZE_T writeBytes(void *buffer, OPJ_SIZE_T count, void *data) {
  auto &out = *static_cast<Output *>(data);
  // Grows only when the write passes the end, so that going back to fill in a box length keeps
  // what follows: with 100 bytes held and `at` 40, a write of 8 replaces bytes 40 to 47 and the
  // size stays 100.
  if (out.at + count > out.bytes.size()) out.bytes.resize(out.at + count);
  std::copy_n(static_cast<const uint8_t *>(buffer), count, out.bytes.begin() + static_cast<std::ptrdiff_t>(out.at));
  out.at += count;
  return count;
}
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void *data) {
  auto &out = *static_cast<Output *>(data);
  // A step to before the start is refused with `at` unchanged: from 10, -10 gives 0 but -12
  // returns -1.
  if (count < 0 && static_cast<size_t>(-count) > out.at) return -1;
  out.at = static_cast<size_t>(static_cast<OPJ_OFF_T>(out.at) + count);
  if (out.at > out.bytes.size()) out.bytes.resize(out.at);
  return count;
}
OPJ_BOOL seekBytes(OPJ_OFF_T position, void *data) {
  auto &out = *static_cast<Output *>(data);
  if (position < 0) return OPJ_FALSE;
  out.at = static_cast<size_t>(position);
  if (out.at > out.bytes.size()) out.bytes.resize(out.at);
  return OPJ_TRUE;
}

// Frees whatever has been created so far on every return of encode(); members still null are
// passed over.
struct Owned {
  opj_image_t *image = nullptr;
  opj_codec_t *codec = nullptr;
  opj_stream_t *stream = nullptr;
  ~Owned() {
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    if (image) opj_image_destroy(image);
  }
};

bool encode(talvenor::bitmap::EncoderImage &source, Output &out) {
  // Alpha is an extra component after the colours: RGB with alpha makes 4, with alpha at index 3.
  const uint32_t count = source.channels + (source.alpha ? 1 : 0);
  std::vector<opj_image_cmptparm_t> parameters(count);
  for (auto &p : parameters) {
    p = {};
    p.dx = p.dy = 1;
    p.w = source.width;
    p.h = source.height;
    p.prec = 8;
    p.sgnd = 0;
  }
  const OPJ_COLOR_SPACE space = source.channels == 3   ? OPJ_CLRSPC_SRGB
                                : source.channels == 4 ? OPJ_CLRSPC_CMYK
                                                       : OPJ_CLRSPC_GRAY;
  Owned owned;
  owned.image = opj_image_create(count, parameters.data(), space);
  if (!owned.image) return false;
  owned.image->x0 = owned.image->y0 = 0;
  owned.image->x1 = source.width;
  owned.image->y1 = source.height;
  if (source.alpha) owned.image->comps[count - 1].alpha = 1;
  std::vector<uint8_t> row;
  // The row holds alpha before the colours, the image after them, so colour c is read from byte c
  // + 1 when there is alpha.
  const uint32_t skip = source.alpha ? 1 : 0;
  for (uint32_t y = 0; y < source.height; ++y) {
    if (!source.row(y, row)) return false;
    for (uint32_t x = 0; x < source.width; ++x) {
      const uint8_t *pixel = row.data() + size_t{x} * source.bytesPerPixel;
      // Each component is its own plane without row padding: at width 100, pixel 5 of row 2 is
      // sample 205.
      const size_t at = size_t{y} * source.width + x;
      for (uint32_t c = 0; c < source.channels; ++c) owned.image->comps[c].data[at] = pixel[skip + c];
      if (source.alpha) owned.image->comps[count - 1].data[at] = pixel[0];
    }
  }
  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.irreversible = 0;  // the 5/3 wavelet: lossless
  settings.tcp_numlayers = 1;
  // Rate 0 sets no size limit; a limit could drop data even with the reversible wavelet.
  settings.tcp_rates[0] = 0;
  settings.cp_disto_alloc = 1;
  // Fewer resolutions than the default for images too small for them.
  const uint32_t smaller = std::min(source.width, source.height);
  while (settings.numresolution > 1 && (1u << (settings.numresolution - 1)) > smaller) --settings.numresolution;
  owned.codec = opj_create_compress(OPJ_CODEC_JP2);
  if (!owned.codec || !opj_setup_encoder(owned.codec, &settings, owned.image)) return false;
  owned.stream = opj_stream_default_create(OPJ_FALSE);
  if (!owned.stream) return false;
  // No free function is given, since `out` belongs to save() and must outlive the stream.
  opj_stream_set_user_data(owned.stream, &out, nullptr);
  opj_stream_set_write_function(owned.stream, writeBytes);
  opj_stream_set_skip_function(owned.stream, skipBytes);
  opj_stream_set_seek_function(owned.stream, seekBytes);
  return opj_start_compress(owned.codec, owned.image, owned.stream) && opj_encode(owned.codec, owned.stream) &&
         opj_end_compress(owned.codec, owned.stream);
}

uintptr_t save(apphandle app, const TagItem *tags) {
  talvenor::bitmap::EncoderImage image;
  if (!image.open(tags)) return 0;
  Output out;
  // The file is written only once the whole stream is in memory, so a failed encode writes
  // nothing.
  if (!encode(image, out) || out.bytes.empty() ||
      !TV_WriteFile(image.file, out.bytes.data(), static_cast<uint32_t>(out.bytes.size()))) {
    TV_dprintf(app, "JPEG2000: the image could not be encoded\n");
    return 0;
  }
  return 1;
}

uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

}  // namespace

TALVENOR_ENCODER_MODULE("JPEG2000", "JPEG 2000", "JP2")
