// Field texts: page, chapter and frame numbers where the field stands,
// dates, times and names, with and without a language engine.
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace textfield_test {
namespace {

// The fixture turns a field into something a test can compare. A test builds a ContainerView for
// the place where the field stands and a payload of encoded parts, then passes both to a
// string_TEXT_ function through text() or name(), which decode the result to UTF-32. The other
// helpers lay out what the fields report on: frames on pages, a chapter with its own numbering,
// and article text holding markers.
class Fields : public ObjectTest {
 protected:
  // The view of a text on a page of an element, standing in no article.
  static ContainerView on(void *page, LayoutElement *element) {
    // Value-initialised, so every member not set here is zero.
    ContainerView view{};
    view.kind = TEXTKIND_TEXTOBJ;
    view.page = page;
    view.element = element;
    return view;
  }

  // The view of the article's frame at a position.
  static ContainerView inFrame(Article *article, int32_t position) {
    // Positions count from 0, so position 0 is the frame twoFrames() puts on page 1. A position
    // without a frame yields a zeroed view, not a failure.
    auto *container = static_cast<Container *>(TV_FindNodePos(article->containers, position));
    ContainerView view{};
    if (!container) return view;
    talvenor::vlm::articleView(view, article, container, nullptr);
    return view;
  }

  // A field's text as UTF-32; "<none>" when the function made none.
  using StringFunc = int32_t (*)(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *);
  // The function advances cursor and left, which are locals here, so the payload stays unchanged
  // and a test can pass it again or append to it between calls.
  static std::u32string text(StringFunc make, ContainerView &view, const std::vector<uint8_t> &payload) {
    FieldText out{};
    const uint8_t *cursor = payload.data();
    auto left = static_cast<int32_t>(payload.size());
    if (!make(&view, nullptr, &cursor, &left, &out)) return U"<none>";
    return decode(out);
  }
  static std::u32string name(ContainerView &view, const std::vector<uint8_t> &payload) {
    FieldText out{};
    const uint8_t *cursor = payload.data();
    auto left = static_cast<int32_t>(payload.size());
    string_TEXT_NAME(&view, nullptr, &cursor, &left, &out, FIELDTEXT_SIZE);
    return decode(out);
  }
  static std::u32string decode(const FieldText &out) {
    std::u32string s;
    const uint8_t *cursor = out.text;
    // The length counts encoded bytes, not characters; TV_GetVNumL takes one character's bytes at
    // a time and lowers left by them. Decoding stops at a code it cannot read and keeps the
    // characters before it.
    auto left = static_cast<int32_t>(out.length);
    uint32_t code = 0;
    while (left > 0 && TV_GetVNumL(&cursor, &left, &code)) s.push_back(static_cast<char32_t>(code));
    return s;
  }

  // Payload parts: a 16-bit value, and a block of characters or bytes.
  static void value(std::vector<uint8_t> &out, uint32_t v) {
    const std::vector<uint8_t> bytes = TextStream::values({v});
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  static void block(std::vector<uint8_t> &out, const std::vector<uint8_t> &bytes) {
    // The length goes before the bytes in the same encoding as any other value, so an empty block
    // is just an encoded 0.
    value(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  static std::vector<uint8_t> chars(const std::string &ascii) { return {ascii.begin(), ascii.end()}; }

  // A number field of a kind, in a language.
  static std::vector<uint8_t> number(uint32_t kind, const std::string &language = "") {
    std::vector<uint8_t> out;
    // The parts are read by position, so their order is fixed. Tests append further parts, such as
    // a level and its separator, after the language block.
    value(out, kind);
    block(out, {});
    value(out, 0);
    block(out, chars(language));
    return out;
  }

  // A number or name field that refers to a marker by its number.
  static std::vector<uint8_t> marker(uint32_t kind, uint32_t number) {
    std::vector<uint8_t> out;
    value(out, kind);
    // The marker's number is itself encoded inside the block, so the block's length is the size of
    // that encoding, not the number.
    block(out, TextStream::values({number}));
    return out;
  }

  // The article's text; with two frames the first ends at `split`.
  static bool fill(Article *article, const TextStream &text, uint32_t split = 0) {
    const std::vector<uint8_t> &bytes = text.bytes();
    // Resize first and read text->data only afterwards, since a reallocation may move the memory.
    // On failure the frames' text ranges are left as they were.
    if (TV_MHRealloc(article->text, TEXTSTREAM_HEADER + bytes.size()) != 1) return false;
    const auto length = static_cast<int32_t>(bytes.size());
    std::memcpy(article->text->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, bytes.data(), bytes.size());
    auto *first = static_cast<Container *>(TV_FirstNode(article->containers));
    auto *last = static_cast<Container *>(TV_LastNode(article->containers));
    // The ranges must meet at split, so that each position belongs to one frame. With a single
    // frame first equals last and split is ignored. The article must already have a frame, since
    // last is used unchecked.
    if (first != last) first->textend = last->textstart = split;
    last->textend = text.size();
    return true;
  }

  Object *frameOn(void *page) {
    Object *object = VLM_NewObject(page, sizeof(Box), 1, nullptr);
    if (object) {
      object->kind = KIND_BOX;
      object->coordbox = object->displaybox = {kInch, kInch, 3 * kInch, 4 * kInch};
    }
    return object;
  }

  // A page of a new chapter "Body" whose page numbering starts at `start`;
  // NULL when either cannot be made.
  Page *chapterPage(int32_t number, int32_t start, LayoutElement *&chapter) {
    if (run("NewChapter Body 1") != 1) return nullptr;
    // The head of the list is the new chapter as long as the document had none before, so call
    // this once per test.
    chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
    if (!chapter) return nullptr;
    Page *page = VLM_AutoPage(chapter, number, nullptr);
    // A page shows start + number - 1: page 5 with start 101 shows 105. Start is set even when the
    // page could not be made.
    chapter->pagenumbering.start = start;
    return page;
  }

  // An article with a frame on page 1 and one on page 2.
  Article *twoFrames() {
    Article *article = VLM_CreateArticle(&document->le, nullptr);
    if (!article) return nullptr;
    // The order matters: tests take position 0 as the frame on page 1 and position 1 as the one on
    // page 2.
    for (void *page : {static_cast<void *>(page1), static_cast<void *>(page2)})
      if (!VLM_AddContainer(article, frameOn(page), nullptr, nullptr)) return nullptr;
    return article;
  }
};

TEST_F(Fields, PageNumbersFollowTheElementsNumberingAndTheFramesOfTheArticle) {
  LayoutElement *chapter = nullptr;
  Page *fifth = chapterPage(5, 101, chapter);
  ASSERT_NE(fifth, nullptr);
  ContainerView inChapter = on(fifth, chapter);
  EXPECT_EQ(text(string_TEXT_NUMBER, inChapter, number(1)), U"105");
  EXPECT_EQ(text(string_TEXT_NUMBER, inChapter, {}), U"105") << "an empty payload is a page number";
  EXPECT_EQ(text(string_TEXT_NUMBER, inChapter, number(7)), U"101") << "the first page number";
  // The expected number is read from the chapter instead of being assumed. The cast relies on the
  // LayoutElement standing at the start of its Chapter.
  const std::string own = std::to_string(reinterpret_cast<Chapter *>(chapter)->number);
  EXPECT_EQ(text(string_TEXT_NUMBER, inChapter, number(9)), std::u32string(own.begin(), own.end()))
      << "the chapter's number";

  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  ASSERT_NE(masterpage, nullptr);
  for (int16_t side : {SIDE_LEFT, SIDE_CENTER, SIDE_RIGHT}) {
    MPG *mpg = VLM_SearchMPG(masterpage, side);
    ASSERT_NE(mpg, nullptr);
    ContainerView master = on(mpg, &document->le);
    const std::u32string sideText = side == SIDE_LEFT ? U"Left" : side == SIDE_CENTER ? U"Centre" : U"Right";
    // A master page has no number to show, so the number field gives a dash and the side, while
    // name kind 4 gives the side alone.
    EXPECT_EQ(text(string_TEXT_NUMBER, master, number(1)), U"-" + sideText);
    EXPECT_EQ(name(master, TextStream::values({4})), sideText);
  }

  Article *article = twoFrames();
  ASSERT_NE(article, nullptr);
  ContainerView first = inFrame(article, 0), second = inFrame(article, 1);
  // Kinds 2 and 3 show the page of the previous and the next frame, so the first frame has "-" for
  // 2 and the last has "-" for 3. A dash is text the function made; kinds 26 and 99 make none at
  // all.
  struct Case {
    ContainerView *view;
    uint32_t kind;
    std::u32string shows;
  } cases[] = {
      {&first, 2, U"-"},   {&first, 3, U"2"},       {&second, 2, U"1"},      {&second, 3, U"-"}, {&second, 4, U"1"},
      {&first, 5, U"2"},   {&second, 16, U"2"},     {&first, 17, U"2"},      {&first, 18, U"-"}, {&second, 18, U"1"},
      {&second, 19, U"-"}, {&first, 26, U"<none>"}, {&first, 99, U"<none>"},
  };
  for (const Case &c : cases) EXPECT_EQ(text(string_TEXT_NUMBER, *c.view, number(c.kind)), c.shows) << c.kind;
  ContainerView loose = on(page1, &document->le);
  EXPECT_EQ(text(string_TEXT_NUMBER, loose, number(16)), U"-") << "a column number outside an article";
}

TEST_F(Fields, AFullNumberPutsTheChapterPartBetweenThePrefixAndTheNumber) {
  LayoutElement *chapter = nullptr;
  Page *seventh = chapterPage(7, 1, chapter);
  ASSERT_NE(seventh, nullptr);
  talvenor::vlm::setName(chapter->pagenumbering.prefix, "p");
  talvenor::vlm::setName(chapter->chapternumbering.prefix, "A");
  const std::string own = std::to_string(reinterpret_cast<Chapter *>(chapter)->number);
  const std::u32string chapterPart = U"A" + std::u32string(own.begin(), own.end()) + U".";

  // Level 2 and the separator "." follow the language block. With a chapter numbered 1 the field
  // reads "pA1.7": page prefix, chapter prefix and number, separator, page number.
  std::vector<uint8_t> full = number(1);
  value(full, 2);
  block(full, chars("."));
  ContainerView view = on(seventh, chapter);
  EXPECT_EQ(text(string_TEXT_NUMBER, view, full), U"p" + chapterPart + U"7");
  std::vector<uint8_t> current = number(1);
  value(current, 1);
  block(current, chars("."));
  EXPECT_EQ(text(string_TEXT_NUMBER, view, current), U"p7") << "the current level alone";

  const uint8_t dot = '.';
  char language[TEXT_NAMESIZE] = {};
  FieldText out{};
  EXPECT_EQ(recursive_fullnumber(out.text, FIELDTEXT_SIZE, &out.length, chapter, &dot, 1, nullptr, language, 0), 1);
  EXPECT_EQ(decode(out), chapterPart);
  // The function appends at out.length, so the length is reset to let the next call show what it
  // adds by itself.
  out.length = 0;
  EXPECT_EQ(recursive_fullnumber(out.text, FIELDTEXT_SIZE, &out.length, &document->le, &dot, 1, nullptr, language, 0),
            1);
  EXPECT_EQ(out.length, 0u) << "the document adds no chapter part";
  EXPECT_EQ(recursive_fullnumber(out.text, FIELDTEXT_SIZE, &out.length, nullptr, &dot, 1, nullptr, language, 0), 1);
  EXPECT_EQ(out.length, 0u);
  // The part is cut at the room given, whatever the text held.
  out.length = 1;
  out.text[0] = 'x';
  // Of the room of 2 one byte is taken by "x", so only the "A" of the chapter part fits. The call
  // still returns 1: a cut is not reported as a failure.
  EXPECT_EQ(recursive_fullnumber(out.text, 2, &out.length, chapter, &dot, 1, nullptr, language, 0), 1);
  EXPECT_EQ(decode(out), U"xA");
}

TEST_F(Fields, DatesTimesAndRevisionsShowTheirFormatWithoutAnEngine) {
  // The engine list is global, so it is put back at the end. The checks between are EXPECTs, which
  // carry on after a failure; an ASSERT would leave the test early and the list would stay null
  // for later code.
  List *engines = gd->languagemodules;
  gd->languagemodules = nullptr;
  ContainerView view = on(page1, &document->le);
  std::vector<uint8_t> modified;
  value(modified, 2);
  block(modified, {});
  EXPECT_EQ(text(string_TEXT_DATE, view, modified), U"yy/mm/dd");
  EXPECT_EQ(text(string_TEXT_DATE, view, {}), U"yy/mm/dd");
  EXPECT_EQ(text(string_TEXT_TIME, view, modified), U"hh:mm");
  std::vector<uint8_t> formatted = modified;
  block(formatted, chars("d.m.y"));
  EXPECT_EQ(text(string_TEXT_DATE, view, formatted), U"d.m.y");

  std::vector<uint8_t> revision;
  value(revision, 1);
  block(revision, chars("v#"));
  EXPECT_EQ(text(string_TEXT_REVISION, view, revision), U"v#");
  std::vector<uint8_t> cut;
  value(cut, 1);
  // The block claims 40 bytes but none follow, so the field is refused instead of being read past
  // its end.
  value(cut, 40);
  EXPECT_EQ(text(string_TEXT_REVISION, view, cut), U"<none>") << "a format block past the payload";

  std::vector<uint8_t> variable;
  value(variable, 8);
  block(variable, chars("Missing"));
  // A variable that is not defined shows "-", while kind 10 below shows an empty text.
  EXPECT_EQ(name(view, variable), U"-");
  EXPECT_EQ(name(view, TextStream::values({10})), U"");
  gd->languagemodules = engines;
}

// The run tree's engines: a date field in a Deutsch text shows the German
// month.
TEST_F(Fields, ADateInADeutschTextShowsTheGermanMonth) {
  if (!gd->languagemodules || TV_IsListEmpty(gd->languagemodules)) GTEST_SKIP() << "no language engines";
  ContainerView view = on(page1, &document->le);
  std::vector<uint8_t> fixed;
  value(fixed, 0);
  // A fixed date is the year in two bytes, high byte first, then month and day: 0x07EA is 7 * 256
  // + 234 = 2026, so this is 12 December 2026, a Saturday.
  block(fixed, {0x07, 0xEA, 12, 12});
  block(fixed, chars("Wwww, d. Mmmmm yyyy"));
  block(fixed, chars("Deutsch"));
  EXPECT_EQ(text(string_TEXT_DATE, view, fixed), U"Samstag, 12. Dezember 2026");
}

// The run tree's engines: page numbers in style 2 are Roman numerals, on
// every page the element numbers.
TEST_F(Fields, PageNumbersInStyleTwoShowRomanNumerals) {
  if (!gd->languagemodules || TV_IsListEmpty(gd->languagemodules)) GTEST_SKIP() << "no language engines";
  document->le.pagenumbering.format = 2;
  document->le.pagenumbering.start = 1994;
  // Page 2 is 1994 + 2 - 1 = 1995, hence MCMXCV.
  const std::pair<Page *, std::u32string> cases[] = {{page1, U"MCMXCIV"}, {page2, U"MCMXCV"}};
  for (const auto &[page, shows] : cases) {
    ContainerView view = on(page, &document->le);
    EXPECT_EQ(text(string_TEXT_NUMBER, view, number(1)), shows);
  }
  // Only the style changes; start stays 1994, so page 1 now shows the same number in digits.
  document->le.pagenumbering.format = 0;
  ContainerView view = on(page1, &document->le);
  EXPECT_EQ(text(string_TEXT_NUMBER, view, number(1)), U"1994") << "style 0 keeps the digits";
}

// Through the engines: the test engine formats dates (the date, then the
// format) but no numbers or times, which keep the program's own form.
TEST_F(Fields, EnginesFormatWhatTheyCanAndTheRestKeepsTheProgramsForm) {
  startWithLog();
  ASSERT_NE(gd->languagemodules, nullptr);
  ContainerView view = on(page1, &document->le);
  // No engine supplies this number, so the plain digits remain even though a language is named.
  EXPECT_EQ(text(string_TEXT_NUMBER, view, number(1, "Nowhere")), U"1");

  std::vector<uint8_t> fixed;
  value(fixed, 0);
  block(fixed, {0x07, 0xEA, 12, 14});
  EXPECT_EQ(text(string_TEXT_DATE, view, fixed), U"2026-12-14 yy/mm/dd") << "the first engine, for a language of none";
  // This appends to the payload used above, which had no format block and so fell back to
  // yy/mm/dd.
  block(fixed, chars("d/m"));
  EXPECT_EQ(text(string_TEXT_DATE, view, fixed), U"2026-12-14 d/m");
  std::vector<uint8_t> time;
  value(time, 2);
  block(time, {});
  EXPECT_EQ(text(string_TEXT_TIME, view, time), U"hh:mm");

  char language[TEXT_NAMESIZE] = "Nowhere";
  uint8_t digits[8] = {};
  NumberRequest request{-42, 0, digits, 3};
  EXPECT_EQ(NumberToAscii(&document->le, nullptr, language, &request), 1);
  // An ASSERT, because the comparison below reads exactly three bytes from digits and relies on no
  // terminator.
  ASSERT_EQ(request.outputlength, 3u);
  EXPECT_EQ(std::string(digits, digits + 3), "-42");
}

// Marker references find their marker anywhere in the document: its page
// as the page numbering shows it, or its name; "-" when there is none.
TEST_F(Fields, MarkerReferencesShowTheMarkersPageOrName) {
  document->le.pagenumbering.start = 10;
  Article *article = twoFrames();
  ASSERT_NE(article, nullptr);
  TextStream stream;
  // A marker's payload is its number, the length of its name, then the name: marker 0 is called
  // "In".
  stream.chars(U"ab").command(TEXT_MARK, TEXTFLAG_MARKER, TextStream::values({0, 2, 'I', 'n'}));
  // Taken halfway through building, so marker 0 falls in the frame on page 1 and everything added
  // later in the frame on page 2. With numbering from 10 those pages show 10 and 11.
  const uint32_t split = stream.size();
  stream.chars(U"cd")
      .command(TEXT_MARK, TEXTFLAG_MARKER, TextStream::values({3, 2, 'C', 'h'}))
      .command(TEXT_INDEXMARK, TEXTFLAG_MARKER, TextStream::values({4, 1}))
      .command(TEXT_FIGUREMARK, TEXTFLAG_MARKER, TextStream::values({5, 1, 3, 'F', 'i', 'g'}))
      .chars(U"e");
  ASSERT_TRUE(fill(article, stream, split));

  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  ASSERT_NE(masterpage, nullptr);
  MPG *left = VLM_SearchMPG(masterpage, SIDE_LEFT);
  ASSERT_NE(left, nullptr);
  Article *onMaster = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(onMaster, nullptr);
  ASSERT_EQ(VLM_AddContainer(onMaster, frameOn(left), nullptr, nullptr), 1);
  TextStream masterText;
  // Marker 9 has a number but no name, so its name shows as empty, unlike the "-" of a marker that
  // does not exist.
  ASSERT_TRUE(fill(onMaster, masterText.command(TEXT_MARK, TEXTFLAG_MARKER, TextStream::values({9}))));

  ContainerView view = on(page1, &document->le);
  // Kinds 23, 24 and 25 look for text, index and figure markers in turn. Number 3 belongs to a
  // text marker, so kind 24 does not find it and shows "-".
  const struct {
    uint32_t kind, number;
    std::u32string shows;
  } numbers[] = {
      {23, 0, U"10"},
      {23, 3, U"11"},
      {24, 4, U"11"},
      {25, 5, U"11"},
      // A master-page page shows its side; each kind counts its own markers.
      {23, 9, U"-Left"},
      {23, 7, U"-"},
      {24, 3, U"-"},
  };
  for (const auto &c : numbers)
    EXPECT_EQ(text(string_TEXT_NUMBER, view, marker(c.kind, c.number)), c.shows) << c.kind << " " << c.number;

  // Kinds 6, 7 and 9 give the names of text, index and figure markers. Index marker 4 is found but
  // carries no name, so it is empty; figure marker 3 does not exist, so it is "-".
  const struct {
    uint32_t kind, number;
    std::u32string shows;
  } names[] = {
      {6, 3, U"Ch"}, {6, 0, U"In"}, {9, 5, U"Fig"}, {7, 4, U""}, {6, 9, U""}, {6, 8, U"-"}, {9, 3, U"-"},
  };
  for (const auto &c : names) EXPECT_EQ(name(view, marker(c.kind, c.number)), c.shows) << c.kind << " " << c.number;
  EXPECT_EQ(name(view, TextStream::values({6})), U"-") << "no number given";
}

}  // namespace
}  // namespace textfield_test
