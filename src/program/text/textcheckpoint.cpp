// Walk checkpoints: what walks over an article's text found at some of its
// offsets, kept so that a walk for an offset deep in a long article starts
// at the nearest kept place before it instead of at the text's start. A
// kept state is the walk's own record, stored as the bytes in which it
// differs from the text defaults, so that a chain of thousands of frames
// keeps a few hundred bytes a frame.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/global.h"
#include "documents/documents.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// States kept beyond one a frame, for the places walks stopped at last.
constexpr size_t kSpareStates = 64;

// 64-bit FNV-1a, fed word by word where it can be.
class Fingerprint {
 public:
  void add(const void *data, size_t size) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= bytes[i];
      hash_ *= 0x100000001B3ull;
    }
  }
  template <class T>
  void value(const T &v) {
    add(&v, sizeof v);
  }
  uint64_t result() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The style tags a walk may find from any layout element of the document:
// where they stand in the tree, their names and their commands.
void addTags(Fingerprint &print, const LayoutElement *element) {
  print.value(element);
  for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
    const auto *tag = static_cast<const StyleTag *>(node);
    print.value(tag);
    print.value(tag->kind);
    print.add(&tag->name, sizeof tag->name.length + std::min<uint32_t>(tag->name.length, sizeof tag->name.text));
    uint32_t length = 0;
    const uint8_t *data = tagStream(tag, &length);
    print.value(length);
    if (data && length) print.add(data, length);
  }
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    addTags(print, static_cast<const LayoutElement *>(node));
  print.value(uint32_t{0xFFFFFFFFu});  // the chapters' end
}

uint64_t tagsOf(Document *document) {
  Fingerprint print;
  if (document) addTags(print, &document->le);
  return print.result();
}

}  // namespace

// ============================================================== the store

const TextCheckpoints::State *TextCheckpoints::nearest(uint32_t kind, const void *element, uint32_t offset,
                                                       uint32_t &at) {
  const auto points = points_.find(Key{kind, element});
  if (points == points_.end()) return nullptr;
  auto after = points->second.upper_bound(offset);
  if (after == points->second.begin()) return nullptr;
  --after;
  after->second.used = ++clock_;
  at = after->first;
  return &after->second.state;
}

bool TextCheckpoints::has(uint32_t kind, const void *element, uint32_t offset) const {
  const auto points = points_.find(Key{kind, element});
  return points != points_.end() && points->second.count(offset) != 0;
}

uint32_t TextCheckpoints::boundaryBefore(uint32_t offset) const {
  uint32_t best = 0;
  for (const auto &[key, points] : points_) {
    auto below = points.lower_bound(offset);
    if (below == points.begin()) continue;
    best = std::max(best, std::prev(below)->first);
  }
  return best;
}

void TextCheckpoints::keep(uint32_t kind, const void *element, uint32_t offset, State state) {
  try {
    Kept &kept = points_[Key{kind, element}][offset];
    if (kept.state.empty()) ++count_;
    kept.state = std::move(state);
    kept.used = ++clock_;
  } catch (const std::bad_alloc &) {
    // A state not kept only makes the next walk longer.
    return;
  }
  if (count_ > limit_) trim();
}

void TextCheckpoints::changedAt(uint32_t offset, int32_t before, int32_t after) {
  // A text changed behind the store's back holds nothing it knew.
  if (before != length_) forgetAll();
  length_ = after;
  for (auto &[key, points] : points_) {
    auto from = points.upper_bound(offset);
    count_ -= static_cast<size_t>(std::distance(from, points.end()));
    points.erase(from, points.end());
  }
}

void TextCheckpoints::forgetAll() {
  points_.clear();
  count_ = 0;
  ++forgotten_;
}

// The least used quarter goes.
void TextCheckpoints::trim() {
  std::vector<uint64_t> uses;
  uses.reserve(count_);
  for (const auto &[key, points] : points_)
    for (const auto &[offset, kept] : points) uses.push_back(kept.used);
  auto quarter = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 4);
  std::nth_element(uses.begin(), quarter, uses.end());
  const uint64_t below = *quarter;
  for (auto &[key, points] : points_)
    for (auto it = points.begin(); it != points.end();) {
      if (it->second.used < below) {
        it = points.erase(it);
        --count_;
      } else {
        ++it;
      }
    }
}

bool TextCheckpoints::holds(MHandle text, Document *document, size_t frames) {
  const int32_t length = textBytes(text).length;
  const uint64_t tags = tagsOf(document);
  const TextAttributes *defaults = gd ? gd->textdefaults : nullptr;
  const bool same =
      text_ == text && length_ == length && tags_ == tags &&
      (defaults ? defaults_.size() == sizeof *defaults && std::memcmp(defaults_.data(), defaults, sizeof *defaults) == 0
                : defaults_.empty());
  limit_ = frames * 2 + kSpareStates;
  if (same) return true;
  forgetAll();
  text_ = text;
  length_ = length;
  tags_ = tags;
  try {
    if (defaults)
      defaults_.assign(reinterpret_cast<const uint8_t *>(defaults),
                       reinterpret_cast<const uint8_t *>(defaults) + sizeof *defaults);
    else
      defaults_.clear();
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// ====================================================== records as bytes

void talvenor::vlm::appendDifference(TextCheckpoints::State &out, const void *record, const void *base, size_t size) {
  const auto *now = static_cast<const uint8_t *>(record);
  const auto *was = static_cast<const uint8_t *>(base);
  // Runs of differing bytes; a gap of fewer equal bytes than a run's
  // header costs is taken into the run.
  constexpr size_t kHeader = 2 * sizeof(uint32_t);
  const auto put = [&out](uint32_t value) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
  };
  size_t at = 0;
  while (at < size) {
    // A record is mostly as its base has it: equal stretches are passed
    // over a word at a time.
    uint64_t a = 0, b = 0;
    if (size - at >= sizeof a) {
      std::memcpy(&a, now + at, sizeof a);
      std::memcpy(&b, was + at, sizeof b);
      if (a == b) {
        at += sizeof a;
        continue;
      }
    }
    if (now[at] == was[at]) {
      ++at;
      continue;
    }
    size_t end = at + 1, equal = 0;
    while (end < size && equal <= kHeader) {
      equal = now[end] == was[end] ? equal + 1 : 0;
      ++end;
    }
    end -= equal;
    put(static_cast<uint32_t>(at));
    put(static_cast<uint32_t>(end - at));
    out.insert(out.end(), now + at, now + end);
    at = end;
  }
  put(UINT32_MAX);
}

bool talvenor::vlm::readDifference(const uint8_t *&cursor, const uint8_t *end, void *record, const void *base,
                                   size_t size) {
  auto *out = static_cast<uint8_t *>(record);
  std::memcpy(out, base, size);
  const auto get = [&](uint32_t &value) {
    if (end - cursor < static_cast<std::ptrdiff_t>(sizeof value)) return false;
    std::memcpy(&value, cursor, sizeof value);
    cursor += sizeof value;
    return true;
  };
  for (;;) {
    uint32_t at = 0, length = 0;
    if (!get(at)) return false;
    if (at == UINT32_MAX) return true;
    if (!get(length) || at > size || length > size - at || end - cursor < static_cast<std::ptrdiff_t>(length))
      return false;
    std::memcpy(out + at, cursor, length);
    cursor += length;
  }
}
