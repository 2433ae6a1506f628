#include "pieces.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace talvenor::zlib {

namespace {

// Pieces in memory beyond one a worker: the one being filled, the one the
// caller deflates when every place is taken, and one queued meanwhile, so
// that a worker finishing its piece finds the next one waiting. More would
// cost memory, which a picture's export is short of.
constexpr size_t kSparePieces = 3;

// An empty last block of fixed codes; after a flush the stream stands on a
// byte boundary, so these two bytes end it wherever the pieces ended.
constexpr uint8_t kLastBlock[] = {0x03, 0x00};

// Runs reach back one byte: a piece deflated for runs needs no more of
// the bytes before it.
constexpr size_t kRunWindow = 1;
// Which way a piece of differenced samples goes is tried first on a slice
// of its start, primed with the window before it: strings when they make
// the slice smaller by an eighth (samples that repeat at a distance, such
// as text or patterns drawn into a picture, or grey kept as RGB), else
// runs. A piece whose runs still leave more than 12/16 of its bytes is
// tried with strings too.
constexpr size_t kTrialSlice = 2048;
constexpr size_t kRunsEnoughSixteenths = 12;
// Where runs would cover fewer than one byte in 64 (a photograph's noise
// leaves about one in 500), Huffman codes alone make the piece a sixth
// faster than a search for runs, and to nearly the same bytes: at most the
// few runs' bytes are coded one by one.
constexpr size_t kFewRunsPart = 64;

std::unique_ptr<uint8_t[]> bytes(size_t count) { return std::unique_ptr<uint8_t[]>(new uint8_t[count]); }

// Whether zlib's run matching would find hardly anything: it takes a run
// where a byte and the three after it are the same, so those places are
// counted (a run of n bytes counts about n).
bool fewRuns(const uint8_t *input, size_t length) {
  size_t runs = 0;
  for (size_t i = 3; i < length; ++i)
    runs += static_cast<size_t>((input[i - 3] == input[i - 2]) & (input[i - 2] == input[i - 1]) &
                                (input[i - 1] == input[i]));
  return runs * kFewRunsPart < length;
}

}  // namespace

unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

PieceDeflater::PieceDeflater(const Settings &settings, Sink sink) : settings_(settings), sink_(std::move(sink)) {
  settings_.pieceSize = std::max<size_t>(1, settings_.pieceSize);
}

PieceDeflater::~PieceDeflater() { stop(); }

PieceDeflater::Compressor::Compressor(int level) {
  ready = deflateInit2(&zip, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

PieceDeflater::Compressor::~Compressor() {
  if (ready) deflateEnd(&zip);
}

bool PieceDeflater::start(uLong adler, const uint8_t *window, size_t windowLength, Matching matching) {
  if (running_) return false;
  if (pieces_.empty() && !prepare()) return false;
  matching_ = matching;
  Piece &first = pieceOf(submitted_);
  first.matching = matching;
  first.window = std::min(kWindow, windowLength);
  if (first.window > 0) std::memcpy(first.input.get(), window + windowLength - first.window, first.window);
  first.length = 0;
  open_ = true;
  running_ = true;
  failed_ = false;
  adler_ = adler;
  return true;
}

bool PieceDeflater::prepare() {
  try {
    pieces_.resize(settings_.threads + kSparePieces);
    for (Piece &piece : pieces_) {
      piece.input = bytes(kWindow + settings_.pieceSize);
      piece.capacity = compressBound(static_cast<uLong>(settings_.pieceSize)) + 64;
      piece.output = bytes(piece.capacity);
    }
    if (settings_.callerDeflates || settings_.threads == 0) own_ = std::make_unique<Compressor>(settings_.level);
  } catch (const std::bad_alloc &) {
    pieces_.clear();
    own_.reset();
    return false;
  }
  // Without a compressor of its own the caller waits for the workers.
  if (own_ && !own_->ready) own_.reset();
  for (unsigned i = 0; i < settings_.threads; ++i) try {
      workers_.emplace_back(&PieceDeflater::work, this);
    } catch (const std::system_error &) {
      break;  // fewer workers are slower, not wrong
    }
  if (workers_.empty() && !own_) pieces_.clear();
  return !pieces_.empty();
}

void PieceDeflater::work() {
  Compressor compressor(settings_.level);
  for (;;) {
    uint64_t number = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || taken_ < submitted_; });
      if (taken_ == submitted_) break;
      number = taken_++;
    }
    deflateTaken(compressor, number);
    done_.notify_all();
  }
}

// A compressor that did not start fails its pieces, and so the stream.
void PieceDeflater::deflateTaken(Compressor &compressor, uint64_t number) {
  Piece &piece = pieceOf(number);
  const bool ok = compressor.ready && compress(compressor, piece);
  std::lock_guard<std::mutex> lock(mutex_);
  piece.ok = ok;
  piece.state = State::Done;
}

namespace {

// Deflates `length` bytes at `input` into `output` (grown when full),
// primed with the `window` bytes before them and ending on a byte
// boundary; false when zlib refuses or memory runs out.
bool deflatePiece(z_stream &zip, int level, int strategy, const uint8_t *input, size_t window, size_t length,
                  std::unique_ptr<uint8_t[]> &output, size_t &capacity, size_t &made) {
  if (deflateReset(&zip) != Z_OK || deflateParams(&zip, level, strategy) != Z_OK) return false;
  if (window > 0 && deflateSetDictionary(&zip, input - window, static_cast<uInt>(window)) != Z_OK) return false;
  zip.next_in = const_cast<Bytef *>(input);
  zip.avail_in = static_cast<uInt>(length);
  made = 0;
  for (;;) {
    if (made == capacity) {
      // The bound holds for zlib as it is; a later one may need more.
      try {
        auto larger = bytes(std::max<size_t>(capacity * 2, 1024));
        if (made > 0) std::memcpy(larger.get(), output.get(), made);
        output = std::move(larger);
        capacity = std::max<size_t>(capacity * 2, 1024);
      } catch (const std::bad_alloc &) {
        return false;
      }
    }
    zip.next_out = output.get() + made;
    zip.avail_out = static_cast<uInt>(capacity - made);
    const int result = deflate(&zip, Z_SYNC_FLUSH);
    made = capacity - zip.avail_out;
    if (result == Z_STREAM_ERROR) return false;
    if (zip.avail_in == 0 && zip.avail_out > 0) return true;
  }
}

}  // namespace

bool PieceDeflater::compress(Compressor &compressor, Piece &piece) const {
  z_stream &zip = compressor.zip;
  std::unique_ptr<uint8_t[]> &spare = compressor.spare;
  size_t &spareCapacity = compressor.spareCapacity;
  const uint8_t *input = piece.input.get() + piece.window;
  const auto strings = [&](size_t length, std::unique_ptr<uint8_t[]> &output, size_t &capacity, size_t &made) {
    return deflatePiece(zip, settings_.level, Z_DEFAULT_STRATEGY, input, piece.window, length, output, capacity, made);
  };
  const auto runs = [&](int strategy, size_t length, std::unique_ptr<uint8_t[]> &output, size_t &capacity,
                        size_t &made) {
    return deflatePiece(zip, settings_.level, strategy, input, std::min(piece.window, kRunWindow), length, output,
                        capacity, made);
  };
  bool byRuns = piece.matching == Matching::RunsFirst;
  if (byRuns && piece.length > 2 * kTrialSlice) {
    size_t byStrings = 0, byRunsMade = 0;
    if (!strings(kTrialSlice, spare, spareCapacity, byStrings) ||
        !runs(Z_RLE, kTrialSlice, piece.output, piece.capacity, byRunsMade))
      return false;
    byRuns = byStrings * 8 >= byRunsMade * 7;
  }
  const int runStrategy = byRuns && fewRuns(input, piece.length) ? Z_HUFFMAN_ONLY : Z_RLE;
  if (!(byRuns ? runs(runStrategy, piece.length, piece.output, piece.capacity, piece.made)
               : strings(piece.length, piece.output, piece.capacity, piece.made)))
    return false;
  if (byRuns && piece.made * 16 > piece.length * kRunsEnoughSixteenths) {
    size_t made = 0;
    if (!strings(piece.length, spare, spareCapacity, made)) return false;
    if (made < piece.made) {
      std::swap(piece.output, spare);
      std::swap(piece.capacity, spareCapacity);
      piece.made = made;
    }
  }
  piece.adler = adler32(adler32(0, nullptr, 0), input, static_cast<uInt>(piece.length));
  return true;
}

PieceDeflater::Piece *PieceDeflater::filling() {
  Piece &piece = pieceOf(submitted_);
  if (open_) return &piece;
  // The place comes free when no more than the others are out.
  drain(pieces_.size() - 1, true);
  if (failed_) return nullptr;
  // The piece before keeps its bytes until its own place comes round again.
  const Piece &before = pieceOf(submitted_ - 1);
  const size_t total = before.window + before.length;
  piece.window = std::min(kWindow, total);
  std::memcpy(piece.input.get(), before.input.get() + total - piece.window, piece.window);
  piece.length = 0;
  piece.matching = matching_;
  open_ = true;
  return &piece;
}

void PieceDeflater::submit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pieceOf(submitted_).state = State::Queued;
    ++submitted_;
  }
  open_ = false;
  queued_.notify_one();
  drain(pieces_.size(), false);
}

void PieceDeflater::drain(size_t keep, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (written_ < submitted_ && pieceOf(written_).state == State::Done) {
      Piece &piece = pieceOf(written_);
      lock.unlock();
      // After a failure the pieces still out are waited for, not written.
      if (!piece.ok)
        failed_ = true;
      else if (!failed_ && !sink_(piece.output.get(), piece.made))
        failed_ = true;
      else if (!failed_)
        adler_ = adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.length));
      lock.lock();
      piece.state = State::Free;
      ++written_;
    }
    if (!wait || submitted_ - written_ <= keep) return;
    // Rather than wait, the caller deflates the next piece no worker took.
    if (own_ && taken_ < submitted_) {
      const uint64_t number = taken_++;
      lock.unlock();
      deflateTaken(*own_, number);
      lock.lock();
    } else {
      done_.wait(lock);
    }
  }
}

bool PieceDeflater::write(const uint8_t *bytes, size_t length) {
  if (!running_ || failed_) return false;
  while (length > 0) {
    Piece *piece = filling();
    if (!piece) return false;
    const size_t count = std::min(settings_.pieceSize - piece->length, length);
    std::memcpy(piece->input.get() + piece->window + piece->length, bytes, count);
    piece->length += count;
    bytes += count;
    length -= count;
    if (piece->length == settings_.pieceSize) submit();
  }
  return !failed_;
}

bool PieceDeflater::flush() {
  if (!running_) return false;
  if (open_ && pieceOf(submitted_).length > 0) submit();
  drain(0, true);
  return !failed_;
}

bool PieceDeflater::finish() {
  bool ended = flush() && sink_(kLastBlock, sizeof kLastBlock);
  if (ended) {
    const uint8_t trailer[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                                static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
    ended = sink_(trailer, sizeof trailer);
  }
  // Every piece is written or dropped by now: the workers wait for the next
  // stream.
  running_ = open_ = false;
  return ended;
}

void PieceDeflater::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread &worker : workers_) worker.join();
  workers_.clear();
}

}  // namespace talvenor::zlib
