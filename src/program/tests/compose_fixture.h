// What the composition and position tests share: an article whose text is
// built item by item, flowing through box frames on page 1, set in Nimbus
// Roman from a font folder of the test's own, and the widths and kerns of
// that font measured as the tests expect the composer to measure them.
#ifndef VELLUMET_TESTS_COMPOSE_FIXTURE_H
#define VELLUMET_TESTS_COMPOSE_FIXTURE_H

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "object_fixture.h"
#include "objects/objects.h"
#include "testfont.h"
#include "text/text.h"

constexpr COORD kPoint = 25400;

// A text stream built item by item: characters, and commands with their
// payloads.
class TextStream {
 public:
  TextStream &chars(const std::u32string &text) {
    for (char32_t c : text) vnum(bytes_, c);
    return *this;
  }
  TextStream &command(uint32_t code, uint32_t flags, const std::vector<uint8_t> &payload = {}) {
    vnum(bytes_, 0);
    vnum(bytes_, code);
    vnum(bytes_, flags);
    vnum(bytes_, static_cast<uint32_t>(payload.size()));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  TextStream &paragraph() { return command(TEXT_NEWPARA, 5); }
  TextStream &font(const std::string &name) { return command(TEXT_TYPEFONT, 0, {name.begin(), name.end()}); }
  TextStream &size(COORD size) { return command(TEXT_TYPESIZE, 0, values({static_cast<uint32_t>(size)})); }

  // Payload bytes: unsigned and signed variable-length numbers.
  static std::vector<uint8_t> values(std::initializer_list<uint32_t> numbers) {
    std::vector<uint8_t> out;
    for (uint32_t n : numbers) vnum(out, n);
    return out;
  }
  static std::vector<uint8_t> signedValues(std::initializer_list<int32_t> numbers) {
    std::vector<uint8_t> out;
    for (int32_t n : numbers) {
      uint8_t buffer[VNUM_MAXBYTES];
      const int32_t count = TV_MakeSVNUM(buffer, n);
      out.insert(out.end(), buffer, buffer + count);
    }
    return out;
  }

  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  const std::vector<uint8_t> &bytes() const { return bytes_; }

 private:
  static void vnum(std::vector<uint8_t> &out, uint32_t n) {
    uint8_t buffer[VNUM_MAXBYTES];
    const int32_t count = TV_MakeVNUM(buffer, n);
    out.insert(out.end(), buffer, buffer + count);
  }
  std::vector<uint8_t> bytes_;
};

class ComposeTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    if (!std::filesystem::exists(kNimbusRoman)) GTEST_SKIP() << "no " << kNimbusRoman << " (fonts-urw-base35)";
    fontName = addTestFont(path("fonts"));
    ASSERT_FALSE(fontName.empty());
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
  }

  // A frame of the article, drawn on page 1 (inches).
  Object *frame(const std::string &box) {
    Object *object = drawBox(box);
    if (!object || !VLM_AddContainer(article, object, nullptr, nullptr)) return nullptr;
    return object;
  }

  Container *containerOf(Object *object) {
    Container *container = nullptr;
    return VLM_FindArticle2(object, nullptr, &container) ? container : nullptr;
  }

  // The view that draws a composed frame of the article on page 1.
  ContainerView viewOf(Object *frame, const Container &container) {
    ContainerView view{};
    view.kind = TEXTKIND_ARTICLE;
    view.shiftlines = 1;
    view.element = &document->le;
    view.page = page1;
    view.owner = frame;
    view.text = article->text;
    view.start = container.textstart;
    view.end = container.textend;
    view.lines = container.lines;
    view.linecount = container.linecount;
    view.ownerdata[1] = article;
    return view;
  }

  // Another font of the system for the test's own font folder: its name,
  // empty when it is not installed.
  std::string addFont(const std::filesystem::path &source) { return addTestFont(path("fonts"), source); }

  // The article's text: the font first, then the stream.
  void setText(const TextStream &body) {
    TextStream text;
    text.font(fontName);
    const std::vector<uint8_t> &rest = body.bytes();
    std::vector<uint8_t> bytes = text.bytes();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    prefix = text.size();
    const auto length = static_cast<int32_t>(bytes.size());
    ASSERT_TRUE(TV_MHRealloc(article->text, sizeof length + bytes.size()));
    auto *data = static_cast<uint8_t *>(TV_MHLock(article->text));
    std::memcpy(data, &length, sizeof length);
    std::memcpy(data + sizeof length, bytes.data(), bytes.size());
    TV_MHUnlock(article->text);
    talvenor::vlm::textRewritten(article);  // written past the edit events
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      static_cast<Container *>(node)->flags |= CONTAINER_LINES;
  }

  std::vector<LineEntry> lines(Object *object) {
    Container *container = containerOf(object);
    if (!container || container->linecount <= 0) return {};
    const auto *entries = static_cast<const LineEntry *>(TV_MHLock(container->lines));
    std::vector<LineEntry> out(entries, entries + container->linecount);
    TV_MHUnlock(container->lines);
    return out;
  }

  bool overset() const { return article->flags & 1; }

  // The characters of a byte range of the text; commands are left out.
  std::u32string textOf(uint32_t start, uint32_t end) {
    const auto *data = static_cast<const uint8_t *>(TV_MHLock(article->text));
    const uint8_t *cursor = data + 4 + start;
    int32_t left = static_cast<int32_t>(end - start);
    std::u32string out;
    talvenor::vlm::TextItem item;
    while (talvenor::vlm::nextTextItem(cursor, left, item))
      if (item.character) out.push_back(static_cast<char32_t>(item.character));
    TV_MHUnlock(article->text);
    return out;
  }

  // Widths and kerns of the font at a size, 1/10,000 em, as the measuring
  // output gives them.
  struct Metrics {
    std::vector<uint16_t> widths;
    std::vector<int16_t> kerns;   // of each character with the one before it
    std::vector<int16_t> tracks;  // of the default tracking table at the size
  };
  Metrics measure(const std::u32string &text, COORD size) {
    TextAttributes record;
    VLM_DefaultTextAttributes(&record);
    TV_strncpy(record.fontName, fontName.c_str(), TEXT_NAMESIZE - 1);
    record.typeSize = size;
    uint32_t length = 0;
    uint8_t *string = VLM_BuildFormatTextAttr(&record, &length);
    TVD_Output *output = gd->measuringoutput;
    TVD_BeginTileOutputA(output, nullptr);
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(string);
    Metrics m;
    char32_t previous = 0;
    for (char32_t c : text) {
      m.widths.push_back(TVD_GetCharWidth(output, c));
      m.kerns.push_back(previous ? TVD_GetKernAmount(output, previous, c) : 0);
      m.tracks.push_back(TVD_GetTrackAmount(output, size, record.trackTable, c));
      previous = c;
    }
    TVD_EndTileOutput(output);
    return m;
  }

  // How far a run's last glyph reaches, set from a line's start: each
  // advance truncated as the composer takes it, the tracking in the pen's
  // advance but not in the last glyph's reach.
  COORD reach(const std::u32string &text, COORD size) {
    const Metrics m = measure(text, size);
    int64_t pen = 0, ink = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const int64_t width = m.widths[i] + m.kerns[i];
      ink = pen + static_cast<int64_t>(size) * width / 10000;
      pen += static_cast<int64_t>(size) * std::max<int64_t>(width + m.tracks[i], 0) / 10000;
    }
    return static_cast<COORD>(ink);
  }

  // The farthest any glyph of the run reaches.
  COORD widest(const std::u32string &text, COORD size) {
    COORD most = 0;
    for (size_t n = 1; n <= text.size(); ++n) most = std::max(most, reach(text.substr(0, n), size));
    return most;
  }

  Article *article = nullptr;
  std::string fontName;
  uint32_t prefix = 0;  // bytes of the font command before the body
};

#endif
