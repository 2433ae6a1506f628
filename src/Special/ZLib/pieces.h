// Deflating one zlib stream on several cores: the input is cut into pieces
// that worker threads compress at once, each primed with the 32 KiB that
// came before it, so that matches reach back across the cuts as they would
// in one pass. Each piece ends on a byte boundary (a sync flush), so the
// pieces joined in order are one deflate stream; their checksums are joined
// into the stream's.
//
// A deflater takes over a stream that a plain compressor began: the caller
// flushes that compressor to a byte boundary, writes what it made, and hands
// over the checksum and the last input bytes. Only a fixed number of pieces
// is in memory at once; their compressed bytes go to the sink in order.
// A caller that would wait for the workers deflates the next piece none of
// them took instead, so that on two cores both deflate; with no workers it
// deflates every piece itself.
//
// Samples that a predictor has turned into differences are mostly small
// values in runs: matching runs alone (zlib's Z_RLE) deflates them in a
// fraction of the time a search for strings takes, and to fewer bytes.
// Where strings do better (samples that repeat at a distance: text or
// patterns drawn into a picture, grey kept as RGB), a trial on a slice of
// the piece's start says so and the piece is deflated with the string
// search. Where even runs are too few to pay for looking (a photograph's
// noise), Huffman codes alone make the piece. The choice is the piece's
// own, so the bytes are still the same whatever the workers.
#ifndef TALVENOR_ZLIB_PIECES_H
#define TALVENOR_ZLIB_PIECES_H

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace talvenor::zlib {

// The cores this process may run on (its affinity mask, else the
// machine's); at least 1.
unsigned usableCores();

// Deflate's window: what a piece may look back on.
constexpr size_t kWindow = 32768;

class PieceDeflater {
 public:
  // Writes compressed bytes beneath; false when they were refused.
  using Sink = std::function<bool(const uint8_t *bytes, size_t length)>;
  struct Settings {
    unsigned threads;  // workers; with none the caller deflates alone
    size_t pieceSize;  // input bytes a piece
    int level;         // zlib's compression level
    // Off, a caller only waits for the workers, which then make every
    // piece: slower where the caller has a core of its own, the same bytes.
    bool callerDeflates = true;
  };

  PieceDeflater(const Settings &settings, Sink sink);
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater &) = delete;
  PieceDeflater &operator=(const PieceDeflater &) = delete;

  // How a stream's pieces look for repeats: strings at the settings'
  // level, or runs first (differenced samples).
  enum class Matching { Strings, RunsFirst };

  // Goes on with a stream whose bytes so far have the checksum `adler` and
  // end with `window` (at most kWindow bytes are used). The first start
  // makes the workers, the caller's compressor and the pieces, which later
  // streams use again; false when memory ran out or no compressor could be
  // had (then nothing was written) or a stream is still going.
  bool start(uLong adler, const uint8_t *window, size_t windowLength, Matching matching = Matching::Strings);
  // Takes bytes to compress; false once anything has failed.
  bool write(const uint8_t *bytes, size_t length);
  // Compresses everything taken so far and writes it to the sink; false
  // once anything has failed or the stream has ended.
  bool flush();
  // Ends the stream: the rest compressed, the last block and the checksum
  // written; false when any piece or write failed, so that a stream short
  // of bytes is never taken for a whole one. The workers stay for the next
  // start.
  bool finish();

 private:
  enum class State { Free, Queued, Done };  // guarded by the mutex
  struct Piece {
    std::unique_ptr<uint8_t[]> input;  // the window before it, then its own bytes
    size_t window = 0, length = 0;
    std::unique_ptr<uint8_t[]> output;
    size_t capacity = 0, made = 0;
    uLong adler = 1;
    Matching matching = Matching::Strings;
    bool ok = false;
    State state = State::Free;
  };

  // A compressor with the spare output that a piece's second try goes
  // to: one a worker, and the caller's own.
  struct Compressor {
    explicit Compressor(int level);
    ~Compressor();
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
    z_stream zip{};
    bool ready = false;  // deflateInit succeeded: deflateEnd is owed
    std::unique_ptr<uint8_t[]> spare;
    size_t spareCapacity = 0;
  };

  bool prepare();
  void work();
  void deflateTaken(Compressor &compressor, uint64_t number);
  bool compress(Compressor &compressor, Piece &piece) const;
  Piece &pieceOf(uint64_t number) { return pieces_[number % pieces_.size()]; }
  Piece *filling();
  void submit();
  // Writes the finished pieces in order; with `wait`, waits for pieces
  // until no more than `keep` are still out.
  void drain(size_t keep, bool wait);
  void stop();

  Settings settings_;
  Sink sink_;
  std::vector<Piece> pieces_;
  std::vector<std::thread> workers_;
  std::unique_ptr<Compressor> own_;  // the caller's, for the pieces it deflates
  std::mutex mutex_;
  std::condition_variable queued_, done_;
  uint64_t submitted_ = 0;  // pieces handed to the workers
  uint64_t taken_ = 0;      // pieces a worker or the caller took
  uint64_t written_ = 0;    // pieces whose bytes reached the sink
  bool running_ = false;    // started and not finished
  bool open_ = false;       // the piece after the submitted ones is being filled
  bool stopping_ = false;
  bool failed_ = false;
  uLong adler_ = 1;
  Matching matching_ = Matching::Strings;
};

}  // namespace talvenor::zlib

#endif
