// Attribute commands on text: the merge of a command into a range, where
// the common handler sends a command (pending attributes, the command
// capture, style tags, the defaults, frames and articles, selected ranges)
// with one undo step, and what a failed merge leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "tests/text_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Makes a failed comparison readable: {0, 'a'} becomes "<0>a". A '<' in the data is itself written
// as a number, so two different byte strings never give the same text, and comparing the shown
// forms is as strict as comparing the bytes.
std::string show(const Bytes &bytes) {
  std::string text;
  for (uint8_t byte : bytes)
    text += byte >= 'a' && byte <= 'z' ? std::string(1, static_cast<char>(byte)) : "<" + std::to_string(byte) + ">";
  return text;
}

// A command line for a handler: word 0 the command's name.
class Line {
 public:
  // The pointers are taken after the words have moved into the member, so they lead to the strings
  // this object owns. A copied Line would still point into the strings of its source. The closing
  // null follows the argv convention and is not part of count().
  Line(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string &word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int32_t count() const { return static_cast<int32_t>(words_.size()); }
  char **words() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char *> pointers_;
};

class AttributeCommands : public TextTest {
 protected:
  // A failed ASSERT can leave a test while allocations are still set to fail. That is switched off
  // first, so that the base class cleans up under normal conditions.
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    TextTest::TearDown();
  }

  // Starts from a full default record and changes only the italic fields. Both the style bit and
  // the kind are set before written() encodes that single attribute as a command.
  static Bytes italic() {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    record.styleBits |= TEXTSTYLE_ITALIC;
    record.italicKind = 2;
    return written(TEXT_ITALIC, record);
  }

  // The common handler as a type command calls it, with these words.
  static int32_t apply(std::vector<std::string> words, const Bytes &command) {
    // The handler gets raw pointers into this local, which lives until set_command has returned.
    // The value to set travels in the command bytes; words such as STYLETAG, use or FRAME choose
    // where it goes.
    Line line(std::move(words));
    return set_command(line.count(), line.words(), command.data(), static_cast<uint32_t>(command.size()));
  }
};

// ------------------------------------------------------------------ merge

TEST_F(AttributeCommands, BoldMergesIntoFiveLettersAsOneTable) {
  const Bytes on = bold(true), off = bold(false);
  ASSERT_FALSE(on.empty());
  ASSERT_NE(on, off);
  // b is the offset of the letter b. The table uses n for bold-on and bold-off alike, which holds
  // only while both encode to the same length.
  const uint32_t b = 1, n = static_cast<uint32_t>(on.size());
  // In the first case bold-on goes in at 1 and bold-off after d. The start stays at 1, before the
  // bold-on, and the end goes from 4 to 4 + 2n, behind the bold-off. The two cases that are
  // already bold write nothing, so their offsets stay. Where a bold-off inside is dropped, one
  // after d replaces it and the length is unchanged. At the end of the text the bold-off is
  // written even though no letter follows it.
  const struct {
    const char *name;
    Bytes text;
    uint32_t start, end;
    Bytes merged;
    uint32_t mergedStart, mergedEnd;
  } cases[] = {
      {"nothing bold, b to d", chars("abcde"), b, 4, chars("a") + on + chars("bcd") + off + chars("e"), b, 4 + 2 * n},
      {"already bold from before", chars("a") + on + chars("bcde"), b + n, 4 + n, chars("a") + on + chars("bcde"),
       b + n, 4 + n},
      {"bold-on right before the start", chars("a") + on + chars("bcde"), b, 4 + n, chars("a") + on + chars("bcde"), b,
       4 + n},
      {"a bold-off inside goes", chars("a") + on + chars("b") + off + chars("cde"), b, 4 + 2 * n,
       chars("a") + on + chars("bcd") + off + chars("e"), b, 4 + 2 * n},
      {"to the end", chars("abcde"), b, 5, chars("a") + on + chars("bcde") + off, b, 5 + 2 * n},
      {"from the start", chars("abcde"), 0, 2, on + chars("ab") + off + chars("cde"), 0, 2 + 2 * n},
  };
  for (const auto &c : cases) {
    Article *a = article(c.text);
    ASSERT_NE(a, nullptr);
    TextEdit *edit = createtextedit_ARTICLE(a);
    // The merge takes both offsets by address and moves them, so it works on copies and the table
    // keeps its input.
    uint32_t start = c.start, end = c.end;
    EXPECT_EQ(VLM_SetCommand(edit, &start, &end, on.data(), n, nullptr), 1) << c.name;
    TV_MFree(edit);
    EXPECT_EQ(show(textOf(a)), show(c.merged)) << c.name;
    EXPECT_EQ(start, c.mergedStart) << c.name << ": the start keeps to the first letter";
    EXPECT_EQ(end, c.mergedEnd) << c.name << ": the end moves after the restore";
  }
}

TEST_F(AttributeCommands, EveryCommandOfTheDataIsMergedAndAnEndPastTheTextIsCut) {
  const Bytes on = bold(true), off = bold(false), slanted = italic();
  Article *a = article(chars("abc"));
  ASSERT_NE(a, nullptr);
  TextEdit *edit = createtextedit_ARTICLE(a);
  const Bytes both = on + chars("z") + slanted;
  // The text has three letters; the merge has to cut 1000 back to its end.
  uint32_t start = 1, end = 1000;
  EXPECT_EQ(VLM_SetCommand(edit, &start, &end, both.data(), static_cast<uint32_t>(both.size()), nullptr), 1);
  TextAttributes plain{};
  VLM_DefaultTextAttributes(&plain);
  const Bytes upright = written(TEXT_ITALIC, plain);
  // Commands are merged one after another, each writing its value at the start, before what is
  // there, and its restore at the end, behind what is there. Bold came first in the data, so
  // italic ends up around it: italic, bold, bc, bold off, italic off.
  EXPECT_EQ(show(textOf(a)), show(chars("a") + slanted + on + chars("bc") + off + upright))
      << "characters in the data are passed over";
  EXPECT_EQ(end, textOf(a).size());

  const Bytes before = textOf(a);
  // The fourth byte is the length and promises 40 bytes of data, but only one follows. The reader
  // has to stop there; the merge still answers 1 and the text stays as it was.
  const Bytes cut = Bytes{0, TEXT_BOLD, TEXTFLAG_STYLE, 40, 1};
  start = 0;
  end = 2;
  EXPECT_EQ(VLM_SetCommand(edit, &start, &end, cut.data(), static_cast<uint32_t>(cut.size()), nullptr), 1)
      << "a command cut short ends the data";
  EXPECT_EQ(textOf(a), before);
  // This command is complete, with a length of 0, so it is refused for its code and not for its
  // shape.
  const Bytes tab = Bytes{0, TEXT_TAB, TEXTFLAG_STRUCTURAL, 0};
  EXPECT_EQ(VLM_SetCommand(edit, &start, &end, tab.data(), static_cast<uint32_t>(tab.size()), nullptr), 0)
      << "a code with no attribute value is no attribute command";
  EXPECT_EQ(textOf(a), before);
  EXPECT_EQ(VLM_SetCommand(edit, &start, &end, nullptr, 0, nullptr), 1) << "no data, nothing to do";
  TV_MFree(edit);
}

// A command of the tag that holds no value (a paint tag's reference) has
// nothing in force to clear and is passed over.
TEST_F(AttributeCommands, AStyleTagOverARangeClearsTheAttributesItDefines) {
  ASSERT_EQ(run("NewStyleTag Strong CHARACTER"), 1);
  VStr *name = NativeToVStr("Strong");
  ASSERT_NE(name, nullptr);
  StyleTag *tag = VLM_SearchTag(&document->le, nullptr, nullptr, name);
  ASSERT_NE(tag, nullptr);
  const Bytes slanted = italic();
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  // One record serves for three commands, so the order counts: the empty reference is written
  // before the name is copied in, and the defaults are set again before the italic-off is written.
  const Bytes none = written(STYLETAG_CHARACTER, record);
  VStrCopy(reinterpret_cast<VStr *>(&record.characterTag), name, VSTR_NAMESIZE);
  // The name was needed twice, for the search and for the reference, and can be freed only now.
  VStrFree(name);
  const Bytes strong = written(STYLETAG_CHARACTER, record);
  VLM_DefaultTextAttributes(&record);
  const Bytes upright = written(TEXT_ITALIC, record);
  const Bytes objectTag{0, STYLETAG_OBJECT, 0, 1, 0};

  // The same merged text is expected wherever the valueless command stands, so it must neither
  // stop the walk through the tag's data nor hide the italic next to it.
  const struct {
    const char *what;
    Bytes data;
  } cases[] = {{"italic", slanted},
               {"italic and an object tag", slanted + objectTag},
               {"an object tag first", objectTag + slanted}};
  for (const auto &c : cases) {
    ASSERT_EQ(VLM_SetTagData(tag, c.data.data(), static_cast<uint32_t>(c.data.size())), 1) << c.what;
    Article *a = article(chars("a") + slanted + chars("bcd") + upright + chars("e"));
    ASSERT_NE(a, nullptr);
    TextEdit *edit = createtextedit_ARTICLE(a);
    // The range begins before the italic-on and stops right after d, before the italic-off. The
    // expected text has lost that italic-off too, since commands between the last letter of the
    // range and the next one count as part of it.
    uint32_t start = 1, end = static_cast<uint32_t>(1 + slanted.size() + 3);
    EXPECT_EQ(VLM_SetCommand(edit, &start, &end, strong.data(), static_cast<uint32_t>(strong.size()), nullptr), 1)
        << c.what;
    TV_MFree(edit);
    EXPECT_EQ(show(textOf(a)), show(chars("a") + strong + chars("bcd") + none + chars("e")))
        << c.what << ": the tag's italic holds inside without commands of its own, and nothing restates it after";
  }
}

// A tag based on another clears, in one merge, every attribute either
// defines (italic twice) from ranges that hold local commands of them,
// and each value in force after the range holds again there, in the order
// clearing them one attribute at a time left them.
TEST_F(AttributeCommands, ATagBasedOnATagClearsEachAttributeOnceInOrder) {
  ASSERT_EQ(run("NewStyleTag Base CHARACTER"), 1);
  ASSERT_EQ(run("NewStyleTag Heavy CHARACTER"), 1);
  // Returns null when there is no such tag. The check is left to the caller because ASSERT macros
  // need a function that returns nothing.
  const auto tagNamed = [&](const char *text) {
    VStr *name = NativeToVStr(text);
    StyleTag *tag = name ? VLM_SearchTag(&document->le, nullptr, nullptr, name) : nullptr;
    VStrFree(name);
    return tag;
  };
  // The same bytes serve two purposes: inside a tag's data they name the tag it is based on, and
  // in text they apply the tag.
  const auto reference = [](const char *text) {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    VStr *name = NativeToVStr(text);
    VStrCopy(reinterpret_cast<VStr *>(&record.characterTag), name, VSTR_NAMESIZE);
    VStrFree(name);
    return written(STYLETAG_CHARACTER, record);
  };
  // The code and the bit must belong to the same attribute: written() encodes only the one the
  // code names, so a change to another bit would be lost.
  const auto style = [](uint32_t code, uint32_t bit, bool on) {
    TextAttributes record{};
    VLM_DefaultTextAttributes(&record);
    record.styleBits = on ? record.styleBits | bit : record.styleBits & ~bit;
    if (code == TEXT_ITALIC && on) record.italicKind = 2;
    return written(code, record);
  };
  StyleTag *base = tagNamed("Base"), *heavy = tagNamed("Heavy");
  ASSERT_NE(base, nullptr);
  ASSERT_NE(heavy, nullptr);
  const Bytes i1 = style(TEXT_ITALIC, TEXTSTYLE_ITALIC, true), i0 = style(TEXT_ITALIC, TEXTSTYLE_ITALIC, false);
  const Bytes u1 = style(TEXT_UNDERLINE, TEXTSTYLE_UNDERLINE, true);
  const Bytes u0 = style(TEXT_UNDERLINE, TEXTSTYLE_UNDERLINE, false);
  const Bytes b1 = bold(true), b0 = bold(false);
  // Base defines italic and underline; Heavy adds bold and defines italic once more. Clearing
  // Heavy therefore concerns three attributes, with italic met twice.
  const Bytes baseData = i1 + u1, heavyData = reference("Base") + b1 + i1;
  ASSERT_EQ(VLM_SetTagData(base, baseData.data(), static_cast<uint32_t>(baseData.size())), 1);
  ASSERT_EQ(VLM_SetTagData(heavy, heavyData.data(), static_cast<uint32_t>(heavyData.size())), 1);
  const Bytes heavyOn = reference("Heavy");
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  const Bytes none = written(STYLETAG_CHARACTER, record);

  // a I1 b B1 c U1 d I0 e f, and where each letter stands.
  const Bytes text = chars("a") + i1 + chars("b") + b1 + chars("c") + u1 + chars("d") + i0 + chars("ef");
  // The offset of a letter, past the commands in front of it. Each step adds one letter and the
  // commands before the next one: at('c') is 2 plus the sizes of I1 and B1. Works for a to f.
  const auto at = [&](char letter) {
    const Bytes before[] = {{}, i1, b1, u1, i0, {}};
    uint32_t offset = 0;
    for (char each = 'a'; each < letter; ++each) offset += 1 + static_cast<uint32_t>(before[each - 'a' + 1].size());
    return offset;
  };
  // Commands between the last character before the range and its first
  // belong to it, and so do those between its last and the next.
  const struct {
    const char *what;
    uint32_t start, end;
    Bytes merged;
  } cases[] = {
      {"b to d: italic is off after it as before it", at('b'), at('d') + 1,
       chars("a") + heavyOn + chars("bcd") + none + u1 + b1 + chars("ef")},
      {"a to c: underline, bold, italic again, as the tags set them last", at('a'), at('c') + 1,
       heavyOn + chars("abc") + none + u1 + b1 + i1 + chars("d") + i0 + chars("ef")},
      {"d to the end: bold was the same before it", at('d'), static_cast<uint32_t>(text.size()),
       chars("a") + i1 + chars("b") + b1 + chars("c") + heavyOn + chars("def") + none + u1 + i0},
      {"e alone", at('e'), at('e') + 1,
       chars("a") + i1 + chars("b") + b1 + chars("c") + u1 + chars("d") + heavyOn + chars("e") + none + i0 +
           chars("f")},
  };
  // The text with each command named.
  const auto named = [&](const Bytes &bytes) {
    const std::pair<const char *, const Bytes *> names[] = {{"I1", &i1},         {"I0", &i0},    {"U1", &u1},
                                                            {"U0", &u0},         {"B1", &b1},    {"B0", &b0},
                                                            {"Heavy", &heavyOn}, {"none", &none}};
    std::string out;
    // The loop header has no step; each branch moves on by what it used up, one byte or a whole
    // command.
    for (size_t at = 0; at < bytes.size();) {
      const auto found = std::find_if(std::begin(names), std::end(names), [&](const auto &name) {
        const Bytes &command = *name.second;
        // The length is compared first, so that std::equal doesn't read past the end of the text.
        return bytes.size() - at >= command.size() && std::equal(command.begin(), command.end(), bytes.begin() + at);
      });
      // A command begins with a zero byte, so letters are copied as they are. An unexpected
      // command also lands here and appears byte by byte, which still makes the comparison fail.
      if (found == std::end(names) || bytes[at] != 0) {
        out += static_cast<char>(bytes[at++]);
      } else {
        out += std::string(" ") + found->first + " ";
        at += found->second->size();
      }
    }
    return out;
  };
  for (const auto &c : cases) {
    Article *a = article(text);
    ASSERT_NE(a, nullptr);
    TextEdit *edit = createtextedit_ARTICLE(a);
    uint32_t start = c.start, end = c.end;
    EXPECT_EQ(VLM_SetCommand(edit, &start, &end, heavyOn.data(), static_cast<uint32_t>(heavyOn.size()), nullptr), 1)
        << c.what;
    TV_MFree(edit);
    EXPECT_EQ(named(textOf(a)), named(c.merged)) << c.what;
  }
}

// ---------------------------------------------------------- set_command

TEST_F(AttributeCommands, BoldOverASelectedRangeIsOneUndoStep) {
  Article *a = article(chars("abcde"));
  ASSERT_NE(a, nullptr);
  TextSelect *range = select(a, 1, 4);
  ASSERT_NE(range, nullptr);
  const Bytes on = bold(true), off = bold(false);
  const uint16_t steps = document->undocount;
  // Cleared so that the bits checked below can only come from this command.
  RefreshFlags = 0;
  ASSERT_EQ(apply({"SetBold", "ON"}, on), 1);
  const Bytes merged = chars("a") + on + chars("bcd") + off + chars("e");
  EXPECT_EQ(show(textOf(a)), show(merged));
  EXPECT_EQ(document->undocount, steps + 1);
  EXPECT_EQ(RefreshFlags & 0x10001u, 0x10001u);
  // The plain merge above leaves its start offset before the bold-on. The selection that the
  // handler keeps begins behind it, at b.
  EXPECT_EQ(range->start, 1u + on.size()) << "the range is trimmed to its first character, after the bold-on";

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("abcde"));
  // Undo has to bring back the selection along with the text; the bytes alone would leave the
  // range past its first letter.
  EXPECT_EQ(range->start, 1u);
  EXPECT_EQ(range->end, 4u);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(show(textOf(a)), show(merged));
}

TEST_F(AttributeCommands, BoldAtACaretWaitsForTheNextInsertedText) {
  Article *a = article(chars("abcde"));
  ASSERT_NE(a, nullptr);
  TextSelect *caret = select(a, 1, 1);
  ASSERT_NE(caret, nullptr);
  const Bytes on = bold(true), off = bold(false);
  RefreshFlags = 0;
  const uint16_t steps = document->undocount;
  ASSERT_EQ(apply({"SetBold", "ON"}, on), 1);
  EXPECT_EQ(textOf(a), chars("abcde")) << "no text changes";
  EXPECT_EQ(RefreshFlags & 0x10001u, 0x10001u);
  // Pending attributes are not a change to the document, so there is nothing to undo yet.
  EXPECT_EQ(document->undocount, steps);
  ASSERT_NE(document->commanddefaults, nullptr);
  // The waiting stream holds exactly the bytes of the one command, without a restore, which is
  // added when text goes in.
  EXPECT_EQ(textBytes(document->commanddefaults).length, static_cast<int32_t>(on.size()));

  UndoCapture *capture = VLM_BeginUndoCapture(document, "Typing");
  ASSERT_EQ(insert_data(document, chars("x").data(), 1, capture, 1), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(show(textOf(a)), show(chars("a") + on + chars("x") + off + chars("bcde")));
  // One letter, the bold-on and the x: the caret stands before the bold-off, so letters typed next
  // still fall inside the bold run.
  const uint32_t afterX = 1 + static_cast<uint32_t>(on.size()) + 1;
  EXPECT_EQ(caret->start, afterX) << "the caret stands after the x";
  EXPECT_EQ(caret->end, afterX);
  EXPECT_EQ(document->commanddefaults, nullptr) << "the pending attributes were used up";

  // The other way out of the waiting state: the attributes are dropped by an explicit clear, with
  // no text inserted.
  ASSERT_EQ(apply({"SetBold", "ON"}, on), 1);
  VLM_ClearTextCommandDefaults(document);
  EXPECT_EQ(document->commanddefaults, nullptr);
}

TEST_F(AttributeCommands, NestedCapturesApplyOnceAtTheOutermostEndAsOneStep) {
  Article *a = article(chars("abcde"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 1, 4), nullptr);
  const uint16_t steps = document->undocount;
  ASSERT_EQ(run("BeginCommandCapture"), 1);
  // The second begin only deepens the nesting, so it takes two ends before the captured commands
  // reach the text.
  ASSERT_EQ(run("BeginCommandCapture"), 1);
  ASSERT_EQ(apply({"SetBold", "ON"}, bold(true)), 1);
  ASSERT_EQ(apply({"SetItalic", "STANDARD"}, italic()), 1);
  EXPECT_EQ(textOf(a), chars("abcde")) << "captured commands wait";
  EXPECT_EQ(run("EndCommandCapture"), 1);
  EXPECT_EQ(textOf(a), chars("abcde")) << "an inner end only counts";
  EXPECT_EQ(run("EndCommandCapture"), 1);
  TextAttributes plain{};
  VLM_DefaultTextAttributes(&plain);
  const Bytes changed = textOf(a);
  // Bold was captured first and merged first, so the later italic stands around it, in the same
  // order as when both commands come in one block of data.
  EXPECT_EQ(show(changed), show(chars("a") + italic() + bold(true) + chars("bcd") + bold(false) +
                                written(TEXT_ITALIC, plain) + chars("e")));
  EXPECT_EQ(document->undocount, steps + 1) << "one step";
  EXPECT_EQ(document->commandcapture, nullptr);
  // Pointer and counter must both be back at rest; the next capture starts from them.
  EXPECT_EQ(document->capturenesting, 0u);

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("abcde"));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(textOf(a), changed);
  EXPECT_EQ(run("EndCommandCapture"), 0) << "no capture and no group open";
}

// A capture that took no command ends with nothing done: no undo step,
// no pending attributes, and a locked tag is no failure.
TEST_F(AttributeCommands, ACaptureThatTookNothingChangesNothing) {
  ASSERT_EQ(run("NewStyleTag Heading"), 1);
  VStr *name = NativeToVStr("Heading");
  StyleTag *tag = VLM_SearchTag(&document->le, nullptr, nullptr, name);
  VStrFree(name);
  ASSERT_NE(tag, nullptr);
  tag->flags |= STYLEFLAG_LOCKED;
  Article *a = article(chars("abcde"));
  ASSERT_NE(a, nullptr);
  // The cases end an empty capture over a range, which would otherwise give an undo step, at a
  // caret, which would give pending attributes, and into a locked tag, which would give an error.
  const struct {
    const char *end;
    bool range;
  } cases[] = {{"EndCommandCapture", true}, {"EndCommandCapture", false}, {"EndCommandCapture STYLETAG Heading", true}};
  for (const auto &c : cases) {
    VLM_ClearTextSelection(document);
    ASSERT_NE(c.range ? select(a, 1, 4) : select(a, 2, 2), nullptr) << c.end;
    const uint16_t steps = document->undocount;
    // Leaves no earlier error behind, so the 0 checked below speaks for this round.
    clearError();
    ASSERT_EQ(run("BeginCommandCapture"), 1) << c.end;
    EXPECT_EQ(run(c.end), 1) << c.end;
    EXPECT_EQ(error(), 0u) << c.end;
    EXPECT_EQ(document->undocount, steps) << c.end << ": no step";
    EXPECT_EQ(document->commanddefaults, nullptr) << c.end << ": no pending attributes";
    EXPECT_EQ(textOf(a), chars("abcde")) << c.end;
  }
}

TEST_F(AttributeCommands, AFailedMergeTakesEveryChangeBackAndSaysSo) {
  const Bytes on = bold(true);
  bool succeeded = false;
  // Allows one more allocation each round, so the failure moves through the command one allocation
  // at a time until a round succeeds. If 64 rounds are not enough, the last check fails.
  for (int32_t allowed = 0; allowed < 64 && !succeeded; ++allowed) {
    VLM_ClearTextSelection(document);
    Article *a = article(chars("abcde"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(select(a, 0, 2), nullptr);
    // With two ranges, the failure can come after the first is already merged, and that change has
    // to be taken back as well.
    ASSERT_NE(select(a, 3, 5), nullptr);
    const uint16_t steps = document->undocount;
    clearError();
    OS_TestFailAllocationsAfter(allowed);
    const int32_t done = apply({"SetBold", "ON"}, on);
    // Switched off before anything is checked, because reading the text and reporting also
    // allocate.
    OS_TestFailAllocationsAfter(-1);
    if (done) {
      succeeded = true;
      EXPECT_EQ(document->undocount, steps + 1);
      break;
    }
    EXPECT_EQ(textOf(a), chars("abcde")) << allowed;
    // A step left over from the failed command would make the next Undo act on a change that is no
    // longer there.
    EXPECT_EQ(document->undocount, steps) << allowed;
    EXPECT_NE(error(), 0u) << allowed;
  }
  EXPECT_TRUE(succeeded);
}

// Here the failure falls inside a group that already holds a change of its own. The same article
// serves for each round, since a failed merge has to leave its text as it was.
TEST_F(AttributeCommands, AFailedMergeInsideAGroupLeavesTheGroupsEarlierChanges) {
  Article *a = article(chars("abcde"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 0, 2), nullptr);
  const Bytes on = bold(true);
  for (int32_t allowed = 0; allowed < 64; ++allowed) {
    ASSERT_EQ(run("BeginUndoGroup"), 1);
    // This is the earlier change: it must outlive the failed merge and still be undone with the
    // group.
    Object *box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
    OS_TestFailAllocationsAfter(allowed);
    const int32_t done = apply({"SetBold", "ON"}, on);
    OS_TestFailAllocationsAfter(-1);
    ASSERT_NE(document->opengroup, nullptr) << allowed << ": the group stays open";
    ASSERT_EQ(run("EndUndoGroup"), 1);
    // After a success there is no failure left to examine. The group has been closed above either
    // way.
    if (done) break;
    EXPECT_EQ(textOf(a), chars("abcde")) << allowed;
    ASSERT_EQ(run("Undo"), 1) << allowed;
    const std::vector<Object *> objects = objectsOf(page1->objects);
    // Only the address of the box is compared; nothing is read through the pointer once the undo
    // has run.
    EXPECT_EQ(std::find(objects.begin(), objects.end(), box), objects.end())
        << allowed << ": undo still takes the box back";
  }
}

TEST_F(AttributeCommands, StyleTagsTakeTheCommandUnlessLocked) {
  ASSERT_EQ(run("NewStyleTag Heading"), 1);
  const Bytes on = bold(true);
  VStr *name = NativeToVStr("Heading");
  StyleTag *tag = VLM_SearchTag(&document->le, nullptr, nullptr, name);
  VStrFree(name);
  ASSERT_NE(tag, nullptr);
  // A new tag may already hold data, so later lengths are measured from here and not from zero.
  uint32_t before = 0;
  tagStream(tag, &before);
  ASSERT_EQ(apply({"SetBold", "ON", "STYLETAG", "Heading"}, on), 1);
  uint32_t length = 0;
  const uint8_t *data = tagStream(tag, &length);
  ASSERT_EQ(length, before + on.size());
  EXPECT_EQ(Bytes(data + before, data + length), on);

  ASSERT_EQ(run("BeginCommandCapture"), 1);
  ASSERT_EQ(apply({"SetBold", "OFF"}, bold(false)), 1);
  ASSERT_EQ(run("EndCommandCapture STYLETAG Heading"), 1);
  // The stream is fetched again after each change, since growing it may move it and leave the
  // earlier pointer stale.
  data = tagStream(tag, &length);
  // The tag's data is added to, not merged: the bold-off follows the earlier bold-on instead of
  // replacing it.
  ASSERT_EQ(length, before + 2 * on.size());
  EXPECT_EQ(Bytes(data + before + on.size(), data + length), bold(false)) << "a capture ends into a tag";

  tag->flags |= STYLEFLAG_LOCKED;
  EXPECT_EQ(apply({"SetBold", "ON", "STYLETAG", "Heading"}, on), 0);
  EXPECT_EQ(error(), 1011u);
  EXPECT_EQ(errorText(), "Object Locked");
  // The refusal must leave the data at the length it had before.
  tagStream(tag, &length);
  EXPECT_EQ(length, before + 2 * on.size());
}

TEST_F(AttributeCommands, TheDefaultsTakeTheCommandWhenUsedOrWhileTheyAreRead) {
  const Bytes on = bold(true);
  // Bold has to be off to begin with, or finding it on afterwards would prove nothing.
  ASSERT_FALSE(gd->textdefaults->styleBits & TEXTSTYLE_BOLD);
  ASSERT_EQ(apply({"SetBold", "ON", "use"}, on), 1);
  EXPECT_TRUE(gd->textdefaults->styleBits & TEXTSTYLE_BOLD);
  EXPECT_EQ(TV_FindAppArg(vlmApp, "SetBold"), 1) << "kept as a preference";
  // While this is set, the command goes to the defaults without the word "use".
  gd->loadingdefaults = 1;
  ASSERT_EQ(apply({"SetBold", "OFF"}, bold(false)), 1);
  // gd is shared beyond this test, so the flag is reset before any check. The bold-off just
  // applied also puts the default back to what it was.
  gd->loadingdefaults = 0;
  EXPECT_FALSE(gd->textdefaults->styleBits & TEXTSTYLE_BOLD);
}

TEST_F(AttributeCommands, FramesTakeTheirOwnTextAndArticlesTheWholeText) {
  // Two frames share the article: the first shows abc, the second def.
  Article *a = article(chars("abcdef"), {{0, 3}, {3, 6}});
  ASSERT_NE(a, nullptr);
  Object *second = lastFrame(a);
  // No text is selected here. The selected frame alone tells the handler which article is meant,
  // and FRAME or ARTICLE how much of it.
  ASSERT_EQ(VLM_SelectObject(second), 1);
  const Bytes on = bold(true), off = bold(false);
  ASSERT_EQ(apply({"SetBold", "ON", "FRAME"}, on), 1);
  EXPECT_EQ(show(textOf(a)), show(chars("abc") + on + chars("def") + off));
  // Without this step the ARTICLE case would merge into text that already holds bold commands.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("abcdef"));
  ASSERT_EQ(apply({"SetBold", "ON", "ARTICLE"}, on), 1);
  EXPECT_EQ(show(textOf(a)), show(on + chars("abcdef") + off)) << "the frame shows only part of it";
}

}  // namespace
