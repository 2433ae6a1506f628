/* FilterHost.h: what the plain bitmap filters (GIF, BMP, PCX and their
 * like) share to reach the host: its function ids and shapes, the target
 * of a call, the progress requester of a load or save, and buffered reads
 * and writes of the call's file. */
#ifndef TALVENOR_BITMAP_FILTER_HOST_H
#define TALVENOR_BITMAP_FILTER_HOST_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "TalvenorModule.h"
#include "TalvenorDisp.h"

namespace talvenor::bitmap {

/* Host function ids and their shapes. */
constexpr uint32_t kHostGetAttr = 16, kHostNewBitmap = 53, kHostFreeBitmap = 54, kHostWriteRow = 57, kHostReadRow = 58,
                   kHostWriteRowA = 90, kHostResolve = 66;
using GetAttrFunc = int32_t (*)(void *node, const TagItem *tags);  // as Frame.h names it
using ResolveFunc = void *(*)(int32_t version, uint16_t kind, uint32_t operation, const TagItem *tags);
using NewBitmapFunc = void *(*)(void *picture, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags);
using FreeBitmapFunc = int32_t (*)(void *bitmap);
using RowFunc = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values);
using RowAFunc = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes);

template <typename F>
F hostFunction(const ModuleFunction *table, uint32_t id) {
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

/* The host's function that takes a row of the bitmap in its stored form,
 * when that form is `bytes` bytes a pixel of the colour model's channels
 * without alpha (8 bits a channel: one byte of a palette index; red, green
 * and blue) and the host offers it; NULL otherwise. Such a row is copied as
 * it is, where a row of words is packed a pixel at a time. */
inline RowAFunc byteRows(const ModuleFunction *table, void *bitmap, uint16_t model, uint16_t bytes) {
  const auto getAttr = hostFunction<GetAttrFunc>(table, kHostGetAttr);
  const auto writeRowA = hostFunction<RowAFunc>(table, kHostWriteRowA);
  if (!bitmap || !getAttr || !writeRowA) return nullptr;
  // What a host leaves unanswered keeps a value that rules the form out.
  uint16_t stored = 0xFFFF, alpha = 1, size = 0;
  const TagItem ask[] = {
      {BMATTR_ColorModel, reinterpret_cast<uintptr_t>(&stored)},
      {BMATTR_Alpha, reinterpret_cast<uintptr_t>(&alpha)},
      {BMATTR_BytesPerPixel, reinterpret_cast<uintptr_t>(&size)},
      {TAG_END, 0},
  };
  if (!getAttr(bitmap, ask)) return nullptr;
  return stored == model && alpha == 0 && size == bytes ? writeRowA : nullptr;
}

/* The target of a call: the object of the call, resolved through the host
 * when it offers function 66 (`always`, or when there is an object).
 * `resolved` is false when the host answered none. */
inline void *callTarget(const ModuleFunction *table, const TagItem *tags, uint32_t operation, bool always,
                        bool &resolved) {
  void *object = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  resolved = true;
  const auto resolve = hostFunction<ResolveFunc>(table, kHostResolve);
  if (!resolve || (!always && !object)) return object;
  object = resolve(1, MODSUB_FILTER_BITMAP, operation, tags);
  resolved = object != nullptr;
  return object;
}

/* The bitmap of a save or its check: the object resolved when the host
 * offers function 66. NULL when the host answered none. */
inline void *saveTarget(const ModuleFunction *table, const TagItem *tags) {
  bool resolved = true;
  void *bitmap = callTarget(table, tags, MODCMD_Save, true, resolved);
  return resolved ? bitmap : nullptr;
}

/* The progress of a load or save: the bar's maximum is the rows, moved
 * every `interval` rows, and the stop button polled then. */
class Progress {
 public:
  Progress(void *requester, uint32_t rows, uint32_t interval)
      : requester_(requester), interval_(std::max<uint32_t>(interval, 1)), left_(interval_) {
    if (!requester_) return;
    TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Total, rows,
                     PROGREQ_Current, 0, TAG_END);
    TV_BusyRequester(requester_, BUSYREQ_OPEN, TAG_END);
  }
  /* After each row: false when the user stopped the work. */
  bool row(uint32_t done) {
    if (--left_) return true;
    left_ = interval_;
    if (!requester_) return true;
    TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_Current, done, TAG_END);
    return TV_BusyRequester(requester_, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END) == 0;
  }
  void done(uint32_t rows) {
    if (requester_) TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_Current, rows, TAG_END);
  }

 private:
  void *requester_;
  uint32_t interval_, left_;
};

/* Reads the call's file through a buffer, from where the file stood when
 * the reader was made; positions are counted from there. */
class FileReader {
 public:
  explicit FileReader(FileHandle *file) : file_(file), start_(TV_GetFilePos(file)), size_(TV_GetFileSizeFH(file)) {
    buffer_.resize(kChunk);
  }
  /* The bytes of the file from the start on. */
  uint32_t size() const { return size_ > start_ ? size_ - start_ : 0; }
  uint32_t position() const { return base_ + at_; }
  bool byte(uint8_t &value) {
    if (at_ == held_ && !fill()) return false;
    value = buffer_[at_++];
    return true;
  }
  bool read(void *to, size_t length) {
    auto *out = static_cast<uint8_t *>(to);
    while (length) {
      if (at_ == held_ && !fill()) return false;
      const size_t n = std::min<size_t>(length, held_ - at_);
      std::memcpy(out, buffer_.data() + at_, n);
      at_ += n;
      out += n;
      length -= n;
    }
    return true;
  }
  /* The bytes buffered from the position on: at least one, none when the
   * file has ended. take() passes over what was used of them. */
  std::span<const uint8_t> held() {
    if (at_ == held_ && !fill()) return {};
    return {buffer_.data() + at_, held_ - at_};
  }
  void take(size_t count) { at_ += static_cast<uint32_t>(count); }
  bool skip(uint32_t length) { return seek(static_cast<uint64_t>(position()) + length); }
  bool seek(uint64_t to) {
    if (to > size()) return false;
    if (to >= base_ && to <= base_ + held_) {
      at_ = static_cast<uint32_t>(to - base_);
      return true;
    }
    base_ = static_cast<uint32_t>(to);
    at_ = held_ = 0;
    return true;
  }

 private:
  static constexpr uint32_t kChunk = 65536;
  bool fill() {
    base_ += held_;
    at_ = held_ = 0;
    if (base_ >= size()) return false;
    if (!TV_SeekFile(file_, static_cast<int32_t>(start_ + base_), OSFILE_SEEK_START)) return false;
    uint32_t count = 0;
    TV_ReadFileV(file_, buffer_.data(), std::min(kChunk, size() - base_), &count);
    held_ = count;
    return held_ != 0;
  }
  FileHandle *file_;
  uint32_t start_, size_;
  uint32_t base_ = 0, at_ = 0, held_ = 0;
  std::vector<uint8_t> buffer_;
};

/* Writes the call's file through a buffer; a failed write is kept. */
class FileWriter {
 public:
  explicit FileWriter(FileHandle *file) : file_(file) { buffer_.reserve(kChunk); }
  ~FileWriter() { flush(); }
  void byte(uint8_t value) {
    buffer_.push_back(value);
    if (buffer_.size() >= kChunk) flush();
  }
  void bytes(const void *from, size_t length) {
    const auto *in = static_cast<const uint8_t *>(from);
    buffer_.insert(buffer_.end(), in, in + length);
    if (buffer_.size() >= kChunk) flush();
  }
  void le16(uint32_t value) {
    byte(static_cast<uint8_t>(value));
    byte(static_cast<uint8_t>(value >> 8));
  }
  void le32(uint32_t value) {
    le16(value & 0xFFFF);
    le16(value >> 16);
  }
  /* Writes what is held; false once any write failed. */
  bool flush() {
    if (!buffer_.empty() && ok_) ok_ = TV_WriteFile(file_, buffer_.data(), static_cast<uint32_t>(buffer_.size())) != 0;
    buffer_.clear();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  static constexpr size_t kChunk = 65536;
  FileHandle *file_;
  std::vector<uint8_t> buffer_;
  bool ok_ = true;
};

}  // namespace talvenor::bitmap

#endif
