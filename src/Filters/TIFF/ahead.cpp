// Strips decoded ahead: worker threads undo the compression of the strips
// that come next and make their rows in the host's form, while the loading
// thread reads the strips' bytes and hands the rows of the strip in turn to
// the host, so the host sees the same calls in the same order as when each
// strip is decoded in turn. A strip a worker cannot decode whole (a damaged
// one, or one that leaves bytes of the strip before it in place) is decoded
// again in turn by the loading thread from the strip before it, which gives
// exactly the rows, the debug text and the answer of the plain path.
//
// Only a few strips are in memory at once: one being handed over, the one
// before it, and a few ahead for the workers.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "tiff.h"

namespace talvenor::tiff {

namespace {

// Strips in memory beyond one a worker: the one in turn, the one before it
// (a strip decoded again in turn starts from it) and one spare, so that a
// worker finds a strip to decode while the rows of another are handed over.
constexpr size_t kStripsBesideWorkers = 3;

struct AheadStrip {
  enum class State { Free, Queued, Done };  // guarded by the mutex
  uint16_t strip = 0;
  uint32_t row = 0, rows = 0;
  std::vector<uint8_t> raw;       // the strip's compressed bytes
  std::vector<uint8_t> decoded;   // what the strip buffer holds after it
  std::vector<uint8_t> hostRows;  // its rows in the host's form
  std::span<const uint8_t> data;  // the bytes read
  bool read = false;              // its bytes were read
  bool ready = false;             // decoded whole, its rows made
  State state = State::Free;
};

class StripsAhead {
 public:
  StripsAhead(Reader &reader, unsigned workers)
      : reader_(reader),
        perStrip_(std::min(reader.rowsPerStrip, reader.height)),
        stride_((reader.rowBuffer.size() + 7) & ~size_t{7}),  // rows of words stay aligned
        places_(workers + kStripsBesideWorkers),
        tables_(workers) {
    for (AheadStrip &place : places_) {
      place.decoded.assign(size_t{reader.bytesPerRow} * perStrip_, 0);
      place.hostRows.assign(stride_ * perStrip_, 0);
    }
    if (reader.compression == kCompressionLZW)
      for (LzwTable &table : tables_) primeLzw(table);
  }
  ~StripsAhead() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread &worker : workers_) worker.join();
  }
  StripsAhead(const StripsAhead &) = delete;
  StripsAhead &operator=(const StripsAhead &) = delete;

  // False when no worker could start.
  bool start() {
    for (LzwTable &table : tables_) try {
        workers_.emplace_back(&StripsAhead::work, this, std::ref(table));
      } catch (const std::system_error &) {
        break;  // fewer workers are slower, not wrong
      }
    return !workers_.empty();
  }

  int32_t run() {
    const uint32_t strips = (reader_.height + perStrip_ - 1) / perStrip_;
    uint32_t next = 0, nextRow = reader_.row;
    const uint8_t *before = reader_.stripBuffer.data();
    size_t beforeSize = 0;
    for (uint32_t turn = 0; turn < strips; ++turn) {
      // Strips are queued in order while their places are free: a place a
      // worker still holds for a strip decoded here after all stops it.
      for (; next < strips && next + 1 < turn + places_.size(); ++next) {
        {
          std::lock_guard lock(mutex_);
          if (placeOf(next).state == AheadStrip::State::Queued) break;
        }
        submit(next, nextRow);
        nextRow += placeOf(next).rows;
      }
      AheadStrip &place = placeOf(turn);
      // On a busy machine a worker may not run for a while: a strip that is
      // not done when its turn comes is decoded here, as in turn, rather
      // than waited for, so this thread is never slower than decoding each
      // strip in turn. A strip no worker took is decoded in its place.
      enum { Done, Mine, InTurn } how = InTurn;
      {
        std::lock_guard lock(mutex_);
        if (turn >= next) {
          submitted_ = taken_ = turn + 1;  // nothing is queued
          next = turn + 1;
        } else if (taken_ == turn) {
          ++taken_;
          how = Mine;
        } else if (place.state == AheadStrip::State::Done) {
          how = Done;
        }
      }
      const size_t size = size_t{reader_.bytesPerRow} * stripRows(reader_);
      if (how == Mine) decode(place, reader_.lzwTable);
      if (how != InTurn && !place.read) return 0;
      if (how != InTurn && place.ready) {
        for (uint32_t i = 0; i < place.rows; ++i)
          if (!handRow(reader_, place.hostRows.data() + stride_ * i)) return 0;
        before = place.decoded.data();
      } else {
        // As decoding in turn meets it: the strip buffer as the strip
        // before left it.
        if (before != reader_.stripBuffer.data()) std::memcpy(reader_.stripBuffer.data(), before, beforeSize);
        if (!decodeStrip(reader_, static_cast<uint16_t>(turn))) return 0;
        before = reader_.stripBuffer.data();
      }
      if (turn + 1 == next) nextRow = reader_.row;
      beforeSize = size;
      if (how != InTurn) {
        std::lock_guard lock(mutex_);
        place.state = AheadStrip::State::Free;
      }
    }
    return 1;
  }

 private:
  AheadStrip &placeOf(uint32_t number) { return places_[number % places_.size()]; }

  // Reads the strip's bytes here (the file is this thread's) and queues it.
  void submit(uint32_t strip, uint32_t row) {
    AheadStrip &place = placeOf(strip);
    place.strip = static_cast<uint16_t>(strip);
    place.row = row;
    place.rows = static_cast<uint32_t>(std::min<uint64_t>(reader_.height, uint64_t{row} + perStrip_) - row);
    const std::span<uint8_t> out(place.decoded.data(), size_t{reader_.bytesPerRow} * place.rows);
    place.read = readStrip(reader_, place.strip, out, place.raw, place.data) != 0;
    place.ready = false;
    {
      std::lock_guard lock(mutex_);
      place.state = AheadStrip::State::Queued;
      ++submitted_;
    }
    queued_.notify_one();
  }

  void work(LzwTable &table) {
    for (;;) {
      AheadStrip *place = nullptr;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [&] { return stopping_ || taken_ < submitted_; });
        if (stopping_) return;
        place = &placeOf(taken_++);
      }
      decode(*place, table);
      {
        std::lock_guard lock(mutex_);
        place->state = AheadStrip::State::Done;
      }
      done_.notify_all();
    }
  }

  void decode(AheadStrip &place, LzwTable &table) const {
    if (!place.read) return;
    const std::span<uint8_t> out(place.decoded.data(), size_t{reader_.bytesPerRow} * place.rows);
    bool whole = false;
    if (!expandStrip(nullptr, reader_, table, place.data, out, place.rows, place.row, whole) || !whole) return;
    for (uint32_t i = 0; i < place.rows; ++i)
      rowForHost(reader_, out.data() + size_t{reader_.bytesPerRow} * i, place.hostRows.data() + stride_ * i);
    place.ready = true;
  }

  Reader &reader_;
  const uint32_t perStrip_;
  const size_t stride_;
  std::vector<AheadStrip> places_;
  std::vector<LzwTable> tables_;  // one a worker
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable queued_, done_;
  uint32_t submitted_ = 0, taken_ = 0;  // guarded by the mutex
  bool stopping_ = false;
};

}  // namespace

int32_t decodeStripsAhead(Reader &reader, unsigned workers) {
  StripsAhead ahead(reader, std::max(workers, 1u));
  if (!ahead.start()) return -1;
  return ahead.run();
}

}  // namespace talvenor::tiff
