// Paragraph and character tags in text: what GetStyleTagData answers for
// the attributes a tag's commands give, tags applied over a selected range
// as one undo step, and the tag names the selection reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "styles/styles.h"
#include "tests/text_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace styleapply_test {
namespace {

std::string show(const Bytes &bytes) {
  std::string text;
  for (uint8_t byte : bytes)
    text += byte >= 'a' && byte <= 'z' ? std::string(1, static_cast<char>(byte)) : "<" + std::to_string(byte) + ">";
  return text;
}

class TextStyles : public TextTest {
 protected:
  // A reference to the tag of that kind and name, as the program writes it.
  static Bytes reference(uint32_t code, const std::string &name) {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    setName(code == STYLETAG_PARAGRAPH ? record.paragraphTag : record.characterTag, name.c_str());
    return written(code, record);
  }

  // A tag made and filled through the script commands.
  void define(const std::string &name, const std::string &kind, const std::vector<std::string> &commands) {
    ASSERT_EQ(run("NewStyleTag " + name + " " + kind), 1) << errorText();
    ASSERT_EQ(run("BeginStyleTag STYLETAG " + name), 1) << errorText();
    for (const std::string &command : commands) ASSERT_EQ(run(command + " STYLETAG " + name), 1) << command;
    ASSERT_EQ(run("EndStyleTag STYLETAG " + name), 1) << errorText();
  }

  static std::string shown(const std::string &name) {
    const MacroVar *value = variable(name);
    if (!value) return "<none>";
    if (value->kind == MACROVAR_DEC) return std::to_string(static_cast<int>(value->decimal * 100 + 0.5f));
    return text(value);
  }

  // The text tool on a window of the document, for the getters.
  void textTool() {
    DWindow *window = VLM_TestOpenDWindow(document, 400, 300, 1000);
    ASSERT_NE(window, nullptr);
    window->toolmode = TOOL_TEXT;
  }
};

TEST_F(TextStyles, TagDataAnswersWhatTheTagsCommandsSetAndUndefinedForTheRest) {
  gd->tunit = UNIT_POINTS;
  // Defaults changed while the program runs mark the attributes they set;
  // a tag still answers only what its own commands give.
  ASSERT_EQ(run("SetTypeWidth 90 USE"), 1) << errorText();
  define("Body", "PARAGRAPH", {"SetFont Courier", "SetTypeSize 14"});
  define("Wide", "", {"SetTypeWidth 80"});
  define("Note", "", {"SetTypeWidth 120"});
  VStr *name = NativeToVStr("Note");
  StyleTag *note = VLM_SearchTag(&document->le, nullptr, nullptr, name);
  VStrFree(name);
  ASSERT_NE(note, nullptr);
  const Bytes based = reference(STYLETAG_PARAGRAPH, "Body") + reference(STYLETAG_CHARACTER, "Wide");
  ASSERT_EQ(VLM_SetTagData(note, based.data(), static_cast<uint32_t>(based.size())), 1);

  const struct {
    const char *tag;
    std::string font, size, width;
  } cases[] = {
      {"Body", "Courier", "1400", "<UNDEFINED>"},
      {"Wide", "<UNDEFINED>", "<UNDEFINED>", "8000"},
      {"Note", "Courier", "1400", "8000"},  // through the tags it is based on
  };
  for (const auto &c : cases) {
    ASSERT_EQ(run(std::string("GetStyleTagData TYPEFONT f TYPESIZE s TYPEWIDTH w STYLETAG ") + c.tag), 1) << c.tag;
    EXPECT_EQ(shown("f"), c.font) << c.tag;
    EXPECT_EQ(shown("s"), c.size) << c.tag;
    EXPECT_EQ(shown("w"), c.width) << c.tag;
  }

  ASSERT_EQ(run("GetStyleTagData CMYKCOLOR c m y k STYLETAG Body"), 1);
  EXPECT_EQ(shown("k"), "10000") << "the text colour the tag leaves: the defaults' black";
}

TEST_F(TextStyles, ACharacterTagOverASelectionIsOneStepThatUndoes) {
  Article *a = article(chars("abcde"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 1, 4), nullptr);
  const uint16_t steps = document->undocount;
  ASSERT_EQ(run("SetCharacterStyle Strong"), 1) << errorText();
  const Bytes applied = chars("a") + reference(STYLETAG_CHARACTER, "Strong") + chars("bcd") +
                        reference(STYLETAG_CHARACTER, "") + chars("e");
  EXPECT_EQ(show(textOf(a)), show(applied)) << "the tag need not exist: the reference names it";
  EXPECT_EQ(document->undocount, steps + 1);

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("abcde"));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(show(textOf(a)), show(applied));
}

TEST_F(TextStyles, TheSelectionReadsItsTagNamesOrMixed) {
  const Bytes text = reference(STYLETAG_PARAGRAPH, "Body") + chars("ab") + reference(STYLETAG_CHARACTER, "Strong") +
                     chars("cd") + reference(STYLETAG_CHARACTER, "") + chars("e");
  Article *a = article(text);
  ASSERT_NE(a, nullptr);
  textTool();
  // Offsets of the letters: "ab" after the paragraph tag, "cd" after the
  // character tag, "e" after its end.
  const auto body = static_cast<uint32_t>(reference(STYLETAG_PARAGRAPH, "Body").size());
  const auto strong = static_cast<uint32_t>(reference(STYLETAG_CHARACTER, "Strong").size());
  const uint32_t a0 = body, c0 = body + 2 + strong;
  const struct {
    uint32_t start, end;
    const char *paragraph, *character;
  } cases[] = {
      {c0, c0 + 2, "Body", "Strong"},
      {a0, a0 + 2, "Body", ""},
      {a0 + 1, c0 + 1, "Body", "MIXED"},
  };
  for (const auto &c : cases) {
    VLM_ClearTextSelection(document);
    ASSERT_NE(select(a, c.start, c.end), nullptr);
    VLM_GetTSPositions(document);
    ASSERT_EQ(run("GetParagraphStyle"), 1) << errorText();
    EXPECT_EQ(resultText(), c.paragraph) << c.start;
    ASSERT_EQ(run("GetCharacterStyle"), 1) << errorText();
    EXPECT_EQ(resultText(), c.character) << c.start;
  }

  VLM_ClearTextSelection(document);
  for (const char *line : {"GetParagraphStyle", "GetCharacterStyle"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION)) << line;
  }
}

TEST_F(TextStyles, NamesAreCutToWhatAReferenceHoldsAndMissingWordsRefused) {
  Article *a = article(chars("abc"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 0, 3), nullptr);
  const std::string longName(70, 'x');
  ASSERT_EQ(run("SetParagraphStyle " + longName), 1) << errorText();
  const Bytes expected = reference(STYLETAG_PARAGRAPH, std::string(63, 'x'));
  const Bytes stream = textOf(a);
  ASSERT_GE(stream.size(), expected.size());
  EXPECT_EQ(show(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(expected.size()))), show(expected))
      << "63 bytes of the name";
  for (const char *line : {"SetParagraphStyle", "SetCharacterStyle"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << line;
  }
}

// A paragraph tag takes the place of the one before it: each paragraph has
// exactly its own tag's attributes, so the bold of a Heading does not leak
// into the Body paragraphs after it, Body saying nothing of bold. Read
// back without a window, as a script reads them right after selecting.
TEST_F(TextStyles, ATagAfterAnotherLeavesNothingOfItBehind) {
  define("Heading", "PARAGRAPH", {"SetTypeSize 14", "SetBold ON"});
  define("Body", "PARAGRAPH", {"SetTypeSize 10"});
  Article *a =
      article(reference(STYLETAG_PARAGRAPH, "Heading") + chars("title\r") + reference(STYLETAG_PARAGRAPH, "Body") +
              chars("first\r") + reference(STYLETAG_PARAGRAPH, "Body") + chars("second\r"));
  ASSERT_NE(a, nullptr);
  const Bytes text = textOf(a);
  const struct {
    const char *word, *tag;
    int32_t points;
    bool bold;
  } paragraphs[] = {{"title", "Heading", 14, true}, {"first", "Body", 10, false}, {"second", "Body", 10, false}};
  for (const auto &p : paragraphs) {
    const Bytes word = chars(p.word);
    const auto found = std::search(text.begin(), text.end(), word.begin(), word.end());
    ASSERT_NE(found, text.end()) << p.word;
    const auto start = static_cast<uint32_t>(found - text.begin());
    VLM_ClearTextSelection(document);
    ASSERT_NE(select(a, start + 1, start + 2), nullptr) << p.word;
    VLM_GetTSPositions(document);
    ASSERT_EQ(run("GetParagraphStyle"), 1) << p.word << ": " << errorText();
    EXPECT_EQ(resultText(), p.tag) << p.word;
    const std::unique_ptr<TextAttributes, decltype([](TextAttributes *r) { TV_MFree(r); })> read(
        VLM_GetTSTextAttributes(nullptr));
    ASSERT_NE(read, nullptr) << p.word;
    EXPECT_EQ(read->typeSize, p.points * 25400) << p.word;
    EXPECT_EQ((read->styleBits & TEXTSTYLE_BOLD) != 0, p.bold) << p.word;
  }
}

// The getters read the text selection a script made, with or without a
// window: right after SelectText they answer, not "No Selection".
TEST_F(TextStyles, GettersAnswerForTheTextSelectionWithoutAWindow) {
  define("Body", "PARAGRAPH", {"SetTypeSize 10"});
  Article *a = article(reference(STYLETAG_PARAGRAPH, "Body") + chars("abc"));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(CurDWindow, nullptr);
  const auto body = static_cast<uint32_t>(reference(STYLETAG_PARAGRAPH, "Body").size());
  ASSERT_NE(select(a, body, body + 2), nullptr);
  VLM_GetTSPositions(document);
  const struct {
    const char *line, *answer;
  } getters[] = {{"GetParagraphStyle", "Body"}, {"GetTypeSize", "10pt"}, {"GetFont", "Helvetica"}};
  for (const auto &g : getters) {
    ASSERT_EQ(run(g.line), 1) << g.line << ": " << errorText();
    EXPECT_EQ(resultText(), g.answer) << g.line;
  }
}

}  // namespace
}  // namespace styleapply_test
