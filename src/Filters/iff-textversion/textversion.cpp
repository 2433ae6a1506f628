// Conversion of older native text data into today's text commands.
//
// Old payloads come from files: every field is taken only while the payload
// still holds it, and a field that is missing is left out of the command
// made from it (the text code then keeps what was in force), but for the
// type width, which old files left out when it was 100%.
#include "textversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace talvenor::iff {

namespace {

// Old command codes whose payloads changed shape.
constexpr uint32_t kLastTagReference = 6;  // 1 to 6 name style tags
constexpr uint32_t kNumberField = 16;
constexpr uint32_t kRevisionField = 17;
constexpr uint32_t kDateField = 18;
constexpr uint32_t kTimeField = 19;
constexpr uint32_t kFontFamily = 25;
constexpr uint32_t kFontStyle = 26;  // today the type width
constexpr uint32_t kTypeSize = 27;
constexpr uint32_t kOutline = 31;
constexpr uint32_t kShadow = 32;
constexpr uint32_t kReverse = 33;
constexpr uint32_t kUnderline = 34;
constexpr uint32_t kSpaceBefore = 60;
constexpr uint32_t kLeftIndent = 64;
constexpr uint32_t kOpticalAlign = 73;
constexpr uint32_t kHangingPunctuation = 74;
constexpr uint32_t kHyphenLanguage = 79;
constexpr uint32_t kLanguage = 89;
constexpr uint32_t kRightIndent = 92;
constexpr uint32_t kSpaceAfter = 93;
constexpr uint32_t kInlineObject = 94;
constexpr uint32_t kFill = 100;
constexpr uint32_t kStrokes = 101;
constexpr uint32_t kColours = 102;

constexpr uint32_t kStyleToggle = 16;
constexpr uint32_t kFullWidth = 10000;
constexpr uint32_t kProgressStep = 300;
constexpr uint32_t kLongPayload = 65536;
// Spacing modes that carry no value, and the one whose value is signed.
constexpr uint8_t kSpacingNone = 0;
constexpr uint8_t kSpacingAuto = 4;
constexpr uint8_t kSpacingSigned = 2;

// Font names, and a family joined with its style, fit 63 bytes.
constexpr size_t kNameSize = 64;

// The language name that old files spelled with a c-cedilla (VNUM 0x81 0x67).
constexpr std::string_view kOldFrench(
    "Fran\x81\x67"
    "ais",
    9);
constexpr std::string_view kFrench("Francais");

using Bytes = std::span<const uint8_t>;

// The unread rest of a payload, taken from the front.
class Payload {
 public:
  explicit Payload(Bytes bytes) : cursor_(bytes.data()), remaining_(static_cast<int32_t>(bytes.size())) {}

  bool empty() const { return remaining_ <= 0; }
  Bytes rest() const { return Bytes(cursor_, static_cast<size_t>(std::max(remaining_, 0))); }
  void skipAll() {
    cursor_ += std::max(remaining_, 0);
    remaining_ = 0;
  }

  // A fixed-size field that the payload no longer holds whole ends it: what
  // follows cannot be found again.
  bool byte(uint8_t &value) { return found(TV_GetNumB(&cursor_, &remaining_, &value)); }
  bool word(int16_t &value) { return found(TV_GetNumW(&cursor_, &remaining_, &value)); }
  bool unsignedWord(uint32_t &value) {
    int16_t word = 0;
    if (!this->word(word)) return false;
    value = static_cast<uint16_t>(word);
    return true;
  }
  bool longWord(uint32_t &value) { return found(TV_GetNumL(&cursor_, &remaining_, &value)); }
  // A VNUM count and that many bytes, or as many as there are.
  bool block(Bytes &bytes) {
    uint32_t length = 0;
    if (!TV_GetVNumL(&cursor_, &remaining_, &length)) return false;
    bytes = take(length);
    return true;
  }
  Bytes take(uint32_t length) {
    const auto count = static_cast<int32_t>(std::min<uint32_t>(length, static_cast<uint32_t>(std::max(remaining_, 0))));
    Bytes bytes(cursor_, static_cast<size_t>(count));
    cursor_ += count;
    remaining_ -= count;
    return bytes;
  }

 private:
  bool found(int32_t taken) {
    if (!taken) skipAll();
    return taken != 0;
  }

  const uint8_t *cursor_;
  int32_t remaining_;
};

// One item of command data: a character, or a command with its payload.
struct Item {
  uint32_t character = 0;
  uint32_t code = 0;
  uint32_t flags = 0;
  Bytes payload;
};

// Reads the next item; false at the end of the data or at a command whose
// header or payload runs past it.
bool nextItem(Payload &data, Item &item) {
  Bytes rest = data.rest();
  const uint8_t *cursor = rest.data();
  auto remaining = static_cast<int32_t>(rest.size());
  uint32_t values[4] = {};
  if (remaining <= 0 || !TV_GetVNumArray(&cursor, &remaining, values)) return false;
  data.take(static_cast<uint32_t>(cursor - rest.data()));
  item.character = values[0];
  item.code = values[1];
  item.flags = values[2];
  item.payload = item.character ? Bytes() : data.take(values[3]);
  return true;
}

// The command-string builder with one failure flag: after a refused step
// nothing more is added and the result is dropped.
class Builder {
 public:
  Builder() : builder_(TV_BeginCommandString()), ok_(builder_ != nullptr) {}
  ~Builder() { TV_AbortCommandString(builder_); }
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  bool ok() const { return ok_; }
  void start(uint32_t code, uint32_t flags) { step(ok_ && TV_StartCommand(builder_, code, flags)); }
  void end() { step(ok_ && TV_EndCommand(builder_)); }
  void startBlock() { step(ok_ && TV_StartCommandLen(builder_)); }
  void endBlock() { step(ok_ && TV_EndCommandLen(builder_)); }
  void number(uint32_t value) { step(ok_ && TV_AddCommandVNUM(builder_, value)); }
  void signedNumber(int32_t value) { step(ok_ && TV_AddCommandSVNUM(builder_, value)); }
  void data(Bytes bytes) {
    step(ok_ && TV_AddCommandDATA(builder_, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  void block(Bytes bytes) {
    startBlock();
    data(bytes);
    endBlock();
  }
  void command(uint32_t code, uint32_t flags, Bytes payload) {
    start(code, flags);
    data(payload);
    end();
  }

  bool finish(ConvertedText &out) {
    if (!ok_) return false;
    uint32_t length = 0;
    out.bytes.reset(TV_EndCommandString(builder_, &length));
    builder_ = nullptr;
    out.length = length;
    return out.bytes != nullptr;
  }

 private:
  void step(bool done) { ok_ = done; }

  CommandStringBuilder *builder_;
  bool ok_;
};

// Reports progress every kProgressStep bytes of input; only the outermost
// walk has one.
class ProgressMeter {
 public:
  ProgressMeter(TextConversion &how, const uint8_t *start) : how_(how), start_(start) {}

  // False when the user cancelled.
  bool at(const uint8_t *position) {
    const auto consumed = static_cast<uint32_t>(position - start_);
    if (!how_.progress || consumed - reported_ < kProgressStep) return true;
    reported_ = consumed;
    if (how_.progress(how_.user, consumed)) return true;
    how_.cancelled = true;
    return false;
  }

 private:
  TextConversion &how_;
  const uint8_t *start_;
  uint32_t reported_ = 0;
};

// The number of bytes of a UTF-8 text that ends on a whole character and
// fits `limit`.
size_t wholeCharacters(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t length = limit;
  while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

void keepName(std::array<char, kNameSize> &field, Bytes payload) {
  std::string_view name(reinterpret_cast<const char *>(payload.data()), payload.size());
  name = name.substr(0, name.find('\0'));
  const size_t length = wholeCharacters(name, kNameSize - 1);
  std::memcpy(field.data(), name.data(), length);
  field[length] = 0;
}

Bytes asBytes(std::string_view text) { return Bytes(reinterpret_cast<const uint8_t *>(text.data()), text.size()); }

Bytes respelled(Bytes name) {
  const std::string_view text(reinterpret_cast<const char *>(name.data()), name.size());
  return text == kOldFrench ? asBytes(kFrench) : name;
}

// ----------------------------------------------------------------- version 1

class Version1 {
 public:
  Version1(Builder &out, TextConversion &how) : out_(out), how_(how) {}

  // Converts a run of items; `meter` only at the outermost level.
  void run(Bytes data, ProgressMeter *meter) {
    Payload items(data);
    Item item;
    while (out_.ok() && nextItem(items, item)) {
      if (item.character)
        out_.number(item.character);
      else
        command(item);
      if (meter && !meter->at(items.rest().data())) return;
    }
  }

 private:
  // Nested data (fills, strokes, the paint of outlines and shadows) start
  // with no family or style of their own.
  void nested(Bytes data) {
    if (!out_.ok()) return;
    Version1(out_, how_).run(data, nullptr);
  }

  void command(const Item &item) {
    Payload payload(item.payload);
    const uint32_t code = item.code;
    if (code >= 1 && code <= kLastTagReference) {
      out_.start(code, item.flags);
      out_.block(item.payload);
      out_.end();
    } else if (code >= kNumberField && code <= kTimeField) {
      field(item, payload);
    } else if (code == kFontFamily || code == kFontStyle) {
      font(code, item.payload);
    } else if (code == kTypeSize) {
      typeSize(payload);
    } else if (code >= kOutline && code <= kUnderline) {
      styleWithPaint(code, payload);
    } else if (code == kSpaceBefore) {
      spacing(payload);
    } else if (code == kLeftIndent) {
      indents(payload);
    } else if (code == kHyphenLanguage) {
      hyphenLanguage(item, payload);
    } else if (code == kLanguage) {
      out_.command(code, item.flags, respelled(item.payload));
    } else if (code == kFill) {
      out_.start(code, item.flags);
      nested(item.payload);
      out_.end();
    } else if (code == kStrokes || code == kColours) {
      paintList(item, payload);
    } else if ((code == kOpticalAlign || code == kHangingPunctuation) && how_.clearOpticalSwitches) {
      out_.start(code, item.flags);
      out_.number(0);
      out_.end();
    } else {
      out_.command(code, item.flags, item.payload);
    }
  }

  // Fields: 16 a kind, a format, a second value and a language; 17 a kind,
  // a format and a language; 18 and 19 a kind, two formats and a language.
  // The language, always last, is respelled.
  void field(const Item &item, Payload &payload) {
    enum Part { Word, Block, Language };
    static constexpr Part number[] = {Word, Block, Word, Language};
    static constexpr Part revision[] = {Word, Block, Language};
    static constexpr Part dateTime[] = {Word, Block, Block, Language};
    static_assert(kDateField + 1 == kTimeField, "dates and times share one payload shape");
    std::span<const Part> parts = item.code == kNumberField     ? std::span<const Part>(number)
                                  : item.code == kRevisionField ? std::span<const Part>(revision)
                                                                : std::span<const Part>(dateTime);
    out_.start(item.code, item.flags);
    for (Part part : parts) {
      if (payload.empty()) break;
      uint32_t value = 0;
      Bytes bytes;
      if (part == Word && payload.unsignedWord(value))
        out_.number(value);
      else if (part != Word && payload.block(bytes))
        out_.block(part == Language ? respelled(bytes) : bytes);
      else
        break;
    }
    out_.end();
  }

  // Family and style were two commands; today one font name holds both,
  // "family-style", cut to a name's size at a whole character.
  void font(uint32_t code, Bytes payload) {
    keepName(code == kFontFamily ? family_ : style_, payload);
    std::array<char, kNameSize * 2> joined{};
    const std::string_view family(family_.data()), style(style_.data());
    size_t length = family.copy(joined.data(), family.size());
    if (!style.empty()) {
      joined[length++] = '-';
      length += style.copy(joined.data() + length, style.size());
    }
    const std::string_view name(joined.data(), length);
    out_.command(kFontFamily, 0, asBytes(name.substr(0, wholeCharacters(name, kNameSize - 1))));
  }

  void typeSize(Payload &payload) {
    uint32_t size = 0, width = kFullWidth;
    const bool hasSize = payload.longWord(size);
    if (hasSize) payload.unsignedWord(width);
    out_.start(kTypeSize, 0);
    if (hasSize) out_.number(size);
    out_.end();
    out_.start(kFontStyle, 0);
    out_.number(width);
    out_.end();
  }

  // Outline, shadow, reverse and underline: an on/off byte, when on a few
  // parameters and then their own paint as nested commands.
  void styleWithPaint(uint32_t code, Payload &payload) {
    out_.start(code, kStyleToggle);
    uint8_t on = 0;
    if (payload.byte(on)) {
      out_.number(on);
      if (on) {
        parameters(code, payload);
        nested(payload.rest());
      }
    }
    out_.end();
  }

  void parameters(uint32_t code, Payload &payload) {
    int16_t word = 0;
    uint32_t longWord = 0;
    uint8_t byte = 0;
    switch (code) {
      case kShadow:
        for (int i = 0; i < 2 && payload.word(word); ++i) out_.signedNumber(word);
        for (int i = 0; i < 2 && payload.longWord(longWord); ++i) out_.signedNumber(static_cast<int32_t>(longWord));
        break;
      case kReverse:
        for (int i = 0; i < 4 && payload.word(word); ++i) out_.signedNumber(word);
        break;
      case kUnderline:
        if (payload.byte(byte)) out_.number(byte);
        if (payload.word(word)) out_.signedNumber(word);
        break;
      default: break;
    }
  }

  // One spacing: a mode and, but for modes 0 and 4, a value, signed for
  // mode 2.
  void spacingCommand(uint32_t code, Payload &payload) {
    out_.start(code, 0);
    uint8_t mode = 0;
    uint32_t value = 0;
    if (payload.byte(mode)) {
      out_.number(mode);
      if (mode != kSpacingNone && mode != kSpacingAuto && payload.longWord(value)) {
        if (mode == kSpacingSigned)
          out_.signedNumber(static_cast<int32_t>(value));
        else
          out_.number(value);
      }
    }
    out_.end();
  }

  // Space before and after were one command.
  void spacing(Payload &payload) {
    spacingCommand(kSpaceBefore, payload);
    spacingCommand(kSpaceAfter, payload);
  }

  // Left and right indents were one command.
  void indents(Payload &payload) {
    uint32_t value = 0;
    for (uint32_t code : {kLeftIndent, kRightIndent}) {
      out_.start(code, 0);
      if (payload.longWord(value)) out_.number(value);
      out_.end();
    }
  }

  void hyphenLanguage(const Item &item, Payload &payload) {
    out_.start(item.code, item.flags);
    Bytes bytes;
    if (payload.block(bytes)) {
      out_.block(respelled(bytes));
      if (payload.block(bytes)) out_.block(bytes);
    }
    out_.end();
  }

  // Strokes and colours: a count, then that many blocks of paint commands.
  void paintList(const Item &item, Payload &payload) {
    out_.start(item.code, item.flags);
    uint32_t count = 0;
    if (payload.unsignedWord(count)) {
      out_.number(count);
      Bytes entry;
      for (uint32_t i = 0; i < count && out_.ok() && payload.block(entry); ++i) {
        out_.startBlock();
        nested(entry);
        out_.endBlock();
      }
    }
    out_.end();
  }

  Builder &out_;
  TextConversion &how_;
  std::array<char, kNameSize> family_{};
  std::array<char, kNameSize> style_{};
};

// ------------------------------------------------- version 2 and rebuilding

// One pass over current-shaped data: characters and commands copied, every
// inline object resolved; version 2 revision 0 also switches codes 73 and
// 74 off.
bool resolvingPass(Bytes data, TextConversion &how, bool clearSwitches, ConvertedText &out) {
  if (!how.resolve) return false;
  Builder builder;
  ProgressMeter meter(how, data.data());
  Payload items(data);
  Item item;
  while (builder.ok() && nextItem(items, item)) {
    if (item.character) {
      builder.number(item.character);
    } else if (item.code == kInlineObject) {
      const uint8_t *cursor = item.payload.data();
      auto remaining = static_cast<int32_t>(item.payload.size());
      uint32_t id = 0;
      TV_GetVNumL(&cursor, &remaining, &id);
      builder.start(item.code, item.flags);
      builder.number(how.resolve(how.user, id));
      builder.end();
    } else if (clearSwitches && (item.code == kOpticalAlign || item.code == kHangingPunctuation)) {
      builder.start(item.code, item.flags);
      builder.number(0);
      builder.end();
    } else {
      builder.command(item.code, item.flags, item.payload);
    }
    if (!meter.at(items.rest().data())) break;
  }
  return builder.finish(out);
}

bool needsRebuilding(Bytes data) {
  Payload items(data);
  Item item;
  while (nextItem(items, item))
    if (!item.character && (item.code == kInlineObject || item.payload.size() >= kLongPayload)) return true;
  return false;
}

}  // namespace

bool convertVersion1(std::span<const uint8_t> data, TextConversion &how, ConvertedText &out) {
  Builder builder;
  ProgressMeter meter(how, data.data());
  Version1(builder, how).run(data, &meter);
  return builder.finish(out);
}

bool convertVersion2(std::span<const uint8_t> data, TextConversion &how, ConvertedText &out) {
  return resolvingPass(data, how, true, out);
}

bool rebuildText(std::span<const uint8_t> data, TextConversion &how, ConvertedText &out) {
  if (!needsRebuilding(data)) return true;
  return resolvingPass(data, how, false, out);
}

bool convertText(uint32_t version, uint32_t revision, std::span<const uint8_t> data, TextConversion &how,
                 ConvertedText &out) {
  if (version <= 1) return convertVersion1(data, how, out);
  if (version == 2 && revision == 0) return convertVersion2(data, how, out);
  return rebuildText(data, how, out);
}

}  // namespace talvenor::iff
