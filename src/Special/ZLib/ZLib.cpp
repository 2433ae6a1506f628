// ZLib: a write-only stream that compresses everything written to it in the
// zlib format (deflate with its header and checksum), which PDF's
// FlateDecode reads, and writes the result to the file beneath. Closing
// ends the compressed data.
//
// A compressor's state is a quarter of a megabyte, and an export closes one
// stream per page: a closed stream's record stays in the instance with its
// compressor reset, and the next stream takes it over rather than ask for
// fresh memory again.
//
// A picture's samples run to megabytes, far more than one core deflates
// quickly: past a megabyte a stream goes on in pieces deflated on every core
// the process may use, still as one zlib stream (see pieces.h), and the
// same bytes however many cores there are. Flushing
// such a stream waits for its pieces and says whether any failed, so that a
// caller learns of a failure before it closes the stream.
//
// A stream opened as "ZLib:differenced" carries samples a predictor has
// turned into differences: it goes into pieces from its first byte, each
// deflated for runs first (see pieces.h), at a fraction of the time.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "StreamFrame.h"
#include "pieces.h"

namespace stream = talvenor::stream;
namespace parallel = talvenor::zlib;

namespace {

// Greedy matching: on page contents about 40 % less time than zlib's
// default level for about a tenth more compressed bytes.
constexpr int kLevel = 3;
// Past a megabyte a stream is a picture's samples, where longer searches
// for matches find hardly any more (a photograph's noise repeats little):
// level 1 takes a third less time for a few bytes in a thousand more.
// Both levels match greedily, so the switch flushes nothing.
constexpr int kLargeLevel = 1;
constexpr uLong kLargeInput = uLong{1} << 20;
// A piece is four windows, so that priming each with the window before it
// costs little beside compressing it, and small, since every piece in
// memory holds its bytes twice (as given and compressed) beside each
// worker's quarter of a megabyte of compressor.
constexpr size_t kPieceSize = size_t{128} << 10;
// The exporting thread's own work on a picture (its rows, the file) takes
// less than half the time one core deflates it in: four workers keep
// ahead of it, and more would only hold memory.
constexpr unsigned kMostWorkers = 4;
// The text after "ZLib:" that marks differenced samples.
constexpr char kDifferenced[] = "differenced";

struct ZLibStream {
  stream::StreamRecord head;
  z_stream zip;
  bool started;                     // deflateInit succeeded: deflateEnd is owed
  bool idle;                        // closed and reset, waiting for the next stream
  bool large;                       // switched to kLargeLevel
  bool inPieces;                    // going on in pieces; the compressor is left behind
  bool differenced;                 // opened for differenced samples: in pieces, runs first
  parallel::PieceDeflater *pieces;  // made by the first stream that went on in pieces
  stream::OutputBuffer output;
};

void release(stream::StreamRecord &record) {
  auto &zlib = reinterpret_cast<ZLibStream &>(record);
  delete zlib.pieces;
  zlib.pieces = nullptr;
  if (zlib.started) deflateEnd(&zlib.zip);
  zlib.started = false;
}

bool isIdle(const stream::StreamRecord &record) { return reinterpret_cast<const ZLibStream &>(record).idle; }

bool isDifferenced(const TagItem *tags) {
  const auto *argument = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_FileName, 0));
  return argument && std::strcmp(argument, kDifferenced) == 0;
}

uintptr_t StreamOpen(apphandle, const TagItem *tags) {
  auto *zlib = reinterpret_cast<ZLibStream *>(stream::reuseRecord(tags, isIdle));
  if (zlib) {
    zlib->idle = false;
  } else {
    zlib = static_cast<ZLibStream *>(stream::openRecord(tags, sizeof(ZLibStream), release));
    if (!zlib) return 0;
    zlib->started = deflateInit(&zlib->zip, kLevel) == Z_OK;
    if (!zlib->started) {
      stream::freeRecord(&zlib->head);
      return 0;
    }
  }
  zlib->differenced = isDifferenced(tags);
  return reinterpret_cast<uintptr_t>(zlib);
}

// Runs the compressor over the pending input (finishing when asked) and
// writes what it makes beneath each time the buffer fills; false when a
// write beneath failed or the compressor refused.
bool deflateInto(ZLibStream &zlib, int flush) {
  for (;;) {
    zlib.zip.next_out = zlib.output.bytes + zlib.output.used;
    zlib.zip.avail_out = stream::kOutputSize - zlib.output.used;
    const int result = deflate(&zlib.zip, flush);
    zlib.output.used = stream::kOutputSize - zlib.zip.avail_out;
    if (result == Z_STREAM_ERROR) return false;
    if (zlib.output.used == stream::kOutputSize && !stream::drain(zlib.head, zlib.output)) return false;
    if (flush == Z_FINISH ? result == Z_STREAM_END : zlib.zip.avail_in == 0 && zlib.zip.avail_out > 0) return true;
  }
}

// Hands the rest of the stream to a piece deflater: the compressor's output
// is flushed to a byte boundary and written beneath first. Every core the
// process may use but the caller's gets a worker, and the caller deflates
// too when it would wait for them (alone, on one core). Even on one core
// the stream goes on in pieces, so that its bytes are the same on any
// machine: the pieces are cut and primed alike whoever deflates them.
// False when the stream has to go on alone, where memory ran out (nothing
// has been written then), or when the flush failed (`failed`).
bool goOnInPieces(ZLibStream &zlib, bool &failed) {
  const unsigned workers = std::min(parallel::usableCores() - 1, kMostWorkers);
  if (!zlib.pieces)
    zlib.pieces = new (std::nothrow)
        parallel::PieceDeflater({workers, kPieceSize, kLargeLevel}, [&zlib](const uint8_t *bytes, size_t length) {
          if (!stream::writeBelow(zlib.head, bytes, static_cast<uint32_t>(length))) zlib.output.failed = true;
          return !zlib.output.failed;
        });
  if (!zlib.pieces) return false;
  failed = !deflateInto(zlib, Z_SYNC_FLUSH) || !stream::drain(zlib.head, zlib.output);
  uint8_t window[parallel::kWindow];
  uInt windowLength = 0;
  const auto matching =
      zlib.differenced ? parallel::PieceDeflater::Matching::RunsFirst : parallel::PieceDeflater::Matching::Strings;
  zlib.inPieces = !failed && deflateGetDictionary(&zlib.zip, window, &windowLength) == Z_OK &&
                  zlib.pieces->start(zlib.zip.adler, window, windowLength, matching);
  return zlib.inPieces;
}

uintptr_t StreamWrite(apphandle, const TagItem *tags) {
  auto *zlib = stream::streamOf<ZLibStream>(tags);
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
  if (!zlib || !stream::writeArguments(tags, bytes, length)) return 0;
  if (length == 0) return zlib->output.failed ? 0 : 1;
  if (!zlib->large && !zlib->inPieces && (zlib->differenced || zlib->zip.total_in + length > kLargeInput)) {
    bool failed = false;
    if (!goOnInPieces(*zlib, failed)) {
      if (failed) return 0;
      zlib->zip.next_out = zlib->output.bytes + zlib->output.used;
      zlib->zip.avail_out = stream::kOutputSize - zlib->output.used;
      if (deflateParams(&zlib->zip, kLargeLevel, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
      zlib->large = true;
    }
  }
  if (zlib->inPieces) return zlib->pieces->write(bytes, length) && !zlib->output.failed ? 1 : 0;
  zlib->zip.next_in = const_cast<Bytef *>(bytes);
  zlib->zip.avail_in = length;
  const bool written = deflateInto(*zlib, Z_NO_FLUSH);
  zlib->zip.next_in = nullptr;
  zlib->zip.avail_in = 0;
  return written && !zlib->output.failed ? 1 : 0;
}

// Writes beneath everything compressed so far; in pieces, once every piece
// taken is compressed. False when anything of the stream failed.
uintptr_t StreamFlush(apphandle, const TagItem *tags) {
  auto *zlib = stream::streamOf<ZLibStream>(tags);
  if (!zlib) return 0;
  if (zlib->inPieces) return zlib->pieces->flush() && !zlib->output.failed ? 1 : 0;
  return stream::drain(zlib->head, zlib->output) ? 1 : 0;
}

uintptr_t StreamClose(apphandle, const TagItem *tags) {
  auto *zlib = stream::streamOf<ZLibStream>(tags);
  if (!zlib) return 0;
  bool finished = false;
  if (zlib->inPieces) {
    finished = zlib->pieces->finish();
    zlib->inPieces = false;
  } else {
    finished = deflateInto(*zlib, Z_FINISH);
  }
  const bool written = stream::drain(zlib->head, zlib->output) && finished;
  // A compressor that did not finish cleanly, or a piece deflater, is not
  // trusted with another stream.
  if (finished && deflateReset(&zlib->zip) == Z_OK &&
      (!zlib->large || deflateParams(&zlib->zip, kLevel, Z_DEFAULT_STRATEGY) == Z_OK)) {
    zlib->idle = true;
    zlib->large = false;
    zlib->head.file = nullptr;
    zlib->output.used = 0;
    zlib->output.failed = false;
  } else {
    stream::freeRecord(&zlib->head);
  }
  return written ? 1 : 0;
}

}  // namespace

TVSTREAM_MODULE("ZLib", StreamOpen, StreamWrite, StreamClose, StreamFlush, nullptr)
