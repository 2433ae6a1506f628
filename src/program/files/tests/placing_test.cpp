// Loaded content placed and exported content handed out: text copied and
// pasted through the run tree's clipboard module on the in-process
// clipboard, and the import and export contexts under it,
// loose objects placed at a drop point and fitted, the ranges an export of
// objects hands a plug-in, and the walks that prepare a loaded document
// (the size-up count, the clean-up, the fonts gathered and replaced).
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "host.h"
#include "host_testing.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

namespace hostlayer = talvenor::host;
namespace driver = talvenor::host::test;

// Host functions as plug-ins reach them, through the table.
template <typename F>
F host(uint32_t id) {
  // The id picks the table entry and the caller supplies its type. Nothing checks that the two
  // agree, so F must be the exact signature of the function behind the id.
  return reinterpret_cast<F>(TV_FindModuleFunc(modfunctbl, id));
}
// The context travels as the object tag, and the answer depends on it: a page, or a drawing, to
// build under for a load; for a save, the range that describes the exported objects.
void *resolve(void *context, uint16_t kind, uint32_t operation) {
  const TagItem tags[] = {{MODTAG_Object, reinterpret_cast<uintptr_t>(context)}, {TAG_END, 0}};
  return host<VLMHost_NewResolveFunc>(VLMHOST_NewResolveData)(1, kind, operation, tags);
}
// Answers the first child of that kind; the tests reach its siblings with TV_NextNode.
void *child(void *node, uint16_t kind) { return host<void *(*)(void *, uint16_t)>(VLMHOST_GetChild)(node, kind); }
uint16_t typeOf(void *node) { return host<uint16_t (*)(void *)>(VLMHOST_GetType)(node); }

// A plain reinterpretation of the object as a box, with no look at its kind: pass only objects
// known to be boxes.
const Box &boxOf(const Object *object) { return *reinterpret_cast<const Box *>(object); }

// Adds nothing to the text command fixture; it gives these tests a suite of their own and a base
// for the fixtures further down.
class Placing : public TextCommandTest {};

// The program as it starts, with the run tree's clipboard module, and the
// in-process clipboard emptied.
class ClipboardText : public TextCommandTest {
 protected:
  using Offered = std::vector<std::pair<std::string, std::string>>;  // type, data

  static constexpr const char *kCtxtType = "application/x-vellumet-ctxt";
  static constexpr const char *kUtf8Type = "text/plain;charset=utf-8";

  // The clipboard outlives a test, so it is emptied here. FailedPastesChangeNothing counts on
  // that: its first paste must find nothing. The base runs first, because the check on the module
  // list reads the program's globals.
  void SetUp() override {
    TextCommandTest::SetUp();
    ASSERT_TRUE(gd->clipboardmodules && !TV_IsListEmpty(gd->clipboardmodules)) << "the clipboard module opens";
    hostlayer::ClearClipboard(hostlayer::SystemClipboard());
  }

  // Whether the run tree has a filter, by its file.
  static bool hasFilter(const char *file) {
    // Tells only that the file is there, which is what decides whether a plain text flavour is
    // expected below.
    return std::filesystem::exists(std::filesystem::path(TALVENOR_RUN_DIR) / "Filters" / file);
  }

  static std::vector<std::string> types() { return hostlayer::ClipboardTypes(hostlayer::SystemClipboard()); }
  // The map sorts by type name, so the order of the flavours is lost: compare types() where order
  // matters, and this where the data does. Naming all[type] makes the entry that the clipboard
  // then fills.
  static std::map<std::string, std::string> contents() {
    std::map<std::string, std::string> all;
    for (const std::string &type : types())
      hostlayer::ClipboardData(hostlayer::SystemClipboard(), type.c_str(), all[type]);
    return all;
  }
  // The clipboard holds these, as another program offers them.
  static void offer(const Offered &items) {
    // The items only point at the strings of the caller's list, which stays alive for the whole
    // call. Data goes with its size, so it may hold zero bytes. An empty list is a valid offer too
    // and has to succeed; the paste tests use it for a clipboard with nothing on it.
    std::vector<hostlayer::ClipboardItem> list;
    for (const auto &[type, data] : items) list.push_back({type.c_str(), data.data(), data.size()});
    // A failure here leaves only this helper, not the test that called it: the test goes on with
    // whatever the clipboard holds.
    ASSERT_TRUE(hostlayer::SetClipboardItems(hostlayer::SystemClipboard(), list.data(), list.size()));
  }

  // The printable characters of a text, its commands left out.
  static std::string characters(const Bytes &text) {
    // Keeps the codes 32 to 126. Line ends and other control codes drop out along with the
    // commands, so an expected text below needs just its visible letters.
    std::string out;
    for (const talvenor::vlm::TextItem &item : itemsOf(text))
      if (item.character >= 32 && item.character < 127) out += static_cast<char>(item.character);
    return out;
  }

  // The text of a copy of `text` as the program writes it on the clipboard.
  std::string copied(const std::string &text, const std::string &type) {
    // Goes through a real article and the CopyText command, so it replaces the clipboard's
    // contents on the way. The answer is empty when the article can't be made, when the copy does
    // not answer 1, or when the copy wrote no such type.
    Article *source = article(chars(text));
    if (!source) return {};
    select(source, 0, static_cast<uint32_t>(text.size()));
    const int32_t answer = run("CopyText");
    // The selection must go before the caller selects its paste target: with two selections a text
    // paste has no one place to go and fails.
    VLM_ClearTextSelection(document);
    std::string data;
    if (answer == 1) hostlayer::ClipboardData(hostlayer::SystemClipboard(), type.c_str(), data);
    return data;
  }
};

// The same source text is built anew for each case and pasted into an empty article, so that what
// arrives is the paste's work alone.
TEST_F(ClipboardText, CopyThenPasteGivesTheSameBytesInOneUndoStep) {
  const Bytes bold = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
  const Bytes plain = command(TEXT_BOLD, TEXTFLAG_STYLE, {0});
  const Bytes text = join({chars("a"), bold, chars("bc"), plain, chars("d")});
  struct Case {
    const char *what;
    // Offsets count bytes of the stream, commands included. With "a" at 0 and the bold command
    // after it, "b" starts at 1 + bold.size() and "c" ends at 3 + bold.size(). That range holds no
    // command at all, yet the paste must bring the bold along.
    uint32_t start, end;  // what is copied
    Bytes pasted;         // what an empty article holds after the paste
  };
  const Case cases[] = {
      {"the whole text", 0, static_cast<uint32_t>(text.size()), text},
      // The run comes with the attributes in force at its start and is
      // followed by those in force where it goes.
      {"a bold run", 1 + static_cast<uint32_t>(bold.size()), 3 + static_cast<uint32_t>(bold.size()),
       join({bold, chars("bc"), plain})},
      {"one plain character", 0, 1, chars("a")},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    Article *source = article(text);
    Article *target = article({});
    ASSERT_TRUE(source && target);
    select(source, test.start, test.end);
    ASSERT_EQ(run("CopyText"), 1) << errorText();
    // A copy leaves its source as it was.
    EXPECT_EQ(textOf(source), text);
    // Cleared so that the caret set next in the target is the only selection when the paste looks
    // for its place.
    VLM_ClearTextSelection(document);
    select(target, 0, 0);
    // Read after the copy, so that the difference counts the paste alone. Exactly one more step
    // means that the text and the attribute commands around it are undone together.
    const uint16_t steps = document->undocount;
    ASSERT_EQ(run("PasteText"), 1) << errorText();
    EXPECT_EQ(textOf(target), test.pasted);
    EXPECT_EQ(document->undocount, steps + 1);
    ASSERT_EQ(run("Undo"), 1);
    // One Undo must empty the article again; a leftover attribute command would show here as well,
    // because the whole byte stream is compared.
    EXPECT_EQ(textOf(target), Bytes{});
    VLM_ClearTextSelection(document);
  }
}

TEST_F(ClipboardText, PasteAtACaretInsertsTheCopyAndUndoTakesItBack) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  // Bytes 1 to 3 of "abcd" are "bc"; pasted at 4, the end of the text, they give "abcdbc".
  select(made, 1, 3);
  ASSERT_EQ(run("CopyText"), 1) << errorText();
  VLM_ClearTextSelection(document);
  TextSelect *caret = select(made, 4, 4);
  ASSERT_EQ(run("PasteText"), 1) << errorText();
  EXPECT_EQ(textOf(made), chars("abcdbc"));
  // SelectOnPaste is on by default: the selection spans the pasted text.
  EXPECT_EQ(caret->start, 4u);
  // Two characters came in at 4, so the selection runs from 4 to 6. It is the same selection
  // record that was the caret before the paste.
  EXPECT_EQ(caret->end, 6u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(made), chars("abcd"));
}

TEST_F(ClipboardText, CutMovesTheTextThroughTheClipboard) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  // The cut takes "ab" and leaves "cd", two bytes long, so the caret at 2 below is the end of the
  // text and the paste gives "cdab".
  select(made, 0, 2);
  ASSERT_EQ(run("CutText"), 1) << errorText();
  EXPECT_EQ(textOf(made), chars("cd"));
  VLM_ClearTextSelection(document);
  select(made, 2, 2);
  ASSERT_EQ(run("PasteText"), 1) << errorText();
  EXPECT_EQ(textOf(made), chars("cdab"));
}

TEST_F(ClipboardText, FailedPastesChangeNothing) {
  Article *made = article(chars("abc"));
  ASSERT_NE(made, nullptr);
  select(made, 1, 1);
  // Taken once for the whole test: neither failed paste, nor the successful copy between them, may
  // add an undo step.
  const uint16_t steps = document->undocount;
  // Nothing copied yet: the plug-in has nothing to give.
  EXPECT_EQ(run("PasteText"), 0);
  // The text is compared after each failure, for a paste that gives up halfway could already have
  // written into the article.
  EXPECT_EQ(textOf(made), chars("abc"));
  EXPECT_EQ(document->undocount, steps);
  // Two selections: a text load has no one place to go.
  VLM_ClearTextSelection(document);
  // This selection stays after the copy. The caret at 2 then makes a second one, which is what the
  // next paste has to refuse.
  select(made, 0, 1);
  ASSERT_EQ(run("CopyText"), 1);
  select(made, 2, 2);
  EXPECT_EQ(run("PasteText"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOARTICLE));
  EXPECT_EQ(textOf(made), chars("abc"));
  EXPECT_EQ(document->undocount, steps);
}

// A paste reads the most faithful text flavour on offer: the program's
// own text, then HTML; RTF is never read, even alone.
TEST_F(ClipboardText, PasteTakesTheProgramsTextThenHtmlAndNeverRtf) {
  // Each flavour holds its own name as its text, so the characters pasted tell which flavour was
  // read. The program's own format is taken from a real copy rather than written by hand.
  const std::string ctxt = copied("ctxt", kCtxtType);
  ASSERT_EQ(ctxt.compare(0, 4, "FORM"), 0) << "a copy writes the program's text";
  const std::string html = "<html><body><p>html</p></body></html>";
  const std::string rtf = "{\\rtf1\\ansi rtf\\par}";
  struct Case {
    const char *what;
    Offered offered;
    int32_t answer;
    std::string pasted;
  };
  // RTF stands first in every case that offers it. A paste that simply took the first flavour on
  // the clipboard would fail, so the order of preference is tested and not the order of the offer.
  const Case cases[] = {
      {"the program's text, HTML and RTF", {{"text/rtf", rtf}, {"text/html", html}, {kCtxtType, ctxt}}, 1, "ctxt"},
      {"HTML and RTF", {{"text/rtf", rtf}, {"text/html", html}}, 1, "html"},
      {"RTF alone", {{"text/rtf", rtf}}, 0, ""},
      {"nothing", {}, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    offer(c.offered);
    // A fresh empty article for each case: where the paste answers 0 it must still be empty, and
    // otherwise it holds only what came in.
    Article *target = article({});
    ASSERT_NE(target, nullptr);
    select(target, 0, 0);
    EXPECT_EQ(run("PasteText"), c.answer) << errorText();
    EXPECT_EQ(characters(textOf(target)), c.pasted);
    VLM_ClearTextSelection(document);
  }
}

// Plain text comes after HTML, UTF-8 before Mac Roman.
TEST_F(ClipboardText, PlainTextIsPastedAfterHtmlUtf8BeforeMacRoman) {
  // Without the filter no case but the first could give its expected text, so the test is skipped
  // as a whole instead of failing on a smaller build.
  if (!hasFilter("ASCII.tfl"))
    GTEST_SKIP() << "the ASCII filter (plain text) is not built: the UTF-8 and Mac Roman flavours have no reader";
  struct Case {
    const char *what;
    Offered offered;
    std::string pasted;
  };
  // The flavour that should win is always offered second, so a paste that takes the first one on
  // offer fails every case.
  const Case cases[] = {
      {"HTML and UTF-8", {{kUtf8Type, "utf"}, {"text/html", "<html><body><p>html</p></body></html>"}}, "html"},
      {"UTF-8 and Mac Roman", {{"text/plain;charset=macintosh", "mac"}, {kUtf8Type, "utf"}}, "utf"},
      {"Mac Roman and RTF", {{"text/rtf", "{\\rtf1\\ansi rtf\\par}"}, {"text/plain;charset=macintosh", "mac"}}, "mac"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    offer(c.offered);
    Article *target = article({});
    ASSERT_NE(target, nullptr);
    select(target, 0, 0);
    EXPECT_EQ(run("PasteText"), 1) << errorText();
    EXPECT_EQ(characters(textOf(target)), c.pasted);
    VLM_ClearTextSelection(document);
  }
}

// One copy replaces what the clipboard held with every text flavour at
// once: the program's text, RTF and UTF-8 text, in that order.
TEST_F(ClipboardText, CopyTextPutsEveryTextFlavourOnTheClipboardInOneChange) {
  // An older type that no copy writes. It is absent from the expected list below, so a copy that
  // added to the clipboard instead of replacing it would be caught.
  offer({{"text/x-older", "older"}});
  Article *source = article(chars("Copied words"));
  ASSERT_NE(source, nullptr);
  select(source, 0, 12);
  ASSERT_EQ(run("CopyText"), 1) << errorText();
  // Compared as a list, so the order counts along with the types. The UTF-8 flavour is expected
  // only where its filter exists.
  std::vector<std::string> expected = {kCtxtType, "text/rtf"};
  if (hasFilter("ASCII.tfl")) expected.push_back(kUtf8Type);
  EXPECT_EQ(types(), expected);
  const std::map<std::string, std::string> held = contents();
  // The stream opens with "FORM" and a length of four bytes, so the name of the form stands at
  // bytes 8 to 11.
  EXPECT_EQ(held.at(kCtxtType).substr(8, 4), "CTXT");
  // Searching backwards from position 0 can match only at the very start, so an answer of 0 means
  // that the data begins with the RTF header.
  EXPECT_EQ(held.at("text/rtf").rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(held.at("text/rtf").find("Copied words"), std::string::npos);
  // A note instead of a skip, since the checks above have run and count.
  if (!hasFilter("ASCII.tfl")) std::printf("UTF-8 flavour not checked: the ASCII filter is not built\n");
}

// A flavour goes on the clipboard whole or not at all: with memory running
// out at every step of a copy in turn, each flavour left on the clipboard
// is the one a whole copy writes, and a copy that wrote none leaves the
// former contents.
TEST_F(ClipboardText, AFlavourWhoseFilterFailsIsDroppedNotOffered) {
  Article *source = article(chars("Copied words"));
  ASSERT_NE(source, nullptr);
  select(source, 0, 12);
  ASSERT_EQ(run("CopyText"), 1) << errorText();
  // The yardstick: what one undisturbed copy of this selection writes. The same source stays
  // selected for every round below.
  const std::map<std::string, std::string> whole = contents();
  // With a single flavour there would be no copy that loses one and keeps another.
  ASSERT_GE(whole.size(), 2u);
  bool succeeded = false;
  int32_t dropped = 0;
  // Each round lets one more step through before the failure, so every point of the copy is hit in
  // turn. The loop ends with the first copy that comes through whole; the limit only stops it from
  // running on if none ever does.
  for (int32_t allowed = 0; allowed < 20000 && !succeeded; ++allowed) {
    // Put back every round as a marker: if it is still there after the copy, the clipboard was not
    // replaced; if it is gone, it was.
    offer({{"text/x-older", "older"}});
    const int32_t answer = runAfterError("CopyText", 0, allowed);
    const std::map<std::string, std::string> held = contents();
    // The copy wrote nothing. The former contents must then stand alone and the command must
    // report failure; such a round does not count as one that dropped a flavour.
    if (held.count("text/x-older")) {
      EXPECT_EQ(held.size(), 1u) << "a copy adds to nothing it did not replace; after " << allowed;
      EXPECT_EQ(answer, 0) << allowed;
      continue;
    }
    // Having fewer flavours than the whole copy is allowed here, but each one present must match
    // it byte for byte.
    for (const auto &[type, data] : held) {
      ASSERT_TRUE(whole.count(type)) << type << " after " << allowed;
      EXPECT_EQ(data, whole.at(type)) << type << " is offered part-written after " << allowed;
    }
    // Counts the rounds in which the clipboard was replaced with fewer flavours than a whole copy
    // gives.
    dropped += held.size() < whole.size();
    // Both are needed: a copy that answers 1 but lacks a flavour does not end the loop.
    succeeded = answer == 1 && held == whole;
  }
  EXPECT_TRUE(succeeded) << "the copy never came through whole";
  // Shows that the failures did reach the filters. Otherwise every round could have kept the old
  // contents and the check of the flavours would never have run.
  EXPECT_GT(dropped, 0) << "no copy lost a flavour to a failing filter";
}

// The kind mask of a paste says which flavours it may read: none, none.
TEST_F(ClipboardText, APasteOfNoKindAnswersZeroAndReadsNothing) {
  // Fills the clipboard with "abc", so that an empty paste below comes from the mask and not from
  // a lack of data.
  ASSERT_FALSE(copied("abc", kCtxtType).empty());
  // The text mask is the control: the same calls with the same clipboard must paste once the mask
  // allows it.
  for (const uint32_t mask : {0u, static_cast<uint32_t>(MODSUB_FILTER_TEXT)}) {
    SCOPED_TRACE(mask);
    Article *target = article({});
    ASSERT_NE(target, nullptr);
    TextSelect *caret = select(target, 0, 0);
    ASSERT_NE(caret, nullptr);
    void *owner = nullptr;
    // The caret itself tells what it stands in, and the load context is begun on that owner. The
    // call takes tags as plain arguments, so its list must close with TAG_END.
    VLM_TextSelectEvent(caret, TSE_GETPOSITION, TAG_USER + 0x21, &owner, TAG_END);
    const TagItem contextTags[] = {{TAG_USER + 0x01, 0}, {TAG_END, 0}};
    LoadContext *context = VLM_BeginLoadA(MODSUB_FILTER_TEXT, document, owner, contextTags);
    ASSERT_NE(context, nullptr);
    const TagItem tags[] = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                            {MODINFO_Name, reinterpret_cast<uintptr_t>("Clipboard")},
                            {MODTAG_NoInteraction, 1},
                            {TAG_END, 0}};
    // The module is called directly, with the context opened by hand, because the mask has to be
    // chosen here.
    const uintptr_t answer = TV_DoModuleA(gd->clipboardmodules, MODCMD_Load, mask, context, tags);
    // The context is closed exactly once, on either path: ended when the module loaded something,
    // which puts the text in place, and aborted when it answered 0.
    if (answer)
      VLM_EndLoadA(context, tags);
    else
      VLM_AbortLoad(context);
    EXPECT_EQ(answer != 0, mask != 0);
    EXPECT_EQ(characters(textOf(target)), mask ? "abc" : "");
    VLM_ClearTextSelection(document);
  }
}

// ------------------------------------------------------------ placing

struct PlacedBox {
  // What VLM_EndLoadA answered. It is null with a box set when the placing was given up; the tests
  // then look at the result alone.
  void *result;
  // The box as it was built on the load's temporary page. Null means that the load never came as
  // far as its end.
  Object *box;
};

class LoosePlacing : public Placing {
 protected:
  // A non-interactive vector load of one box of the given size at the
  // origin of the temporary page, with the given placing tags.
  PlacedBox load(COORD width, COORD height, const std::vector<TagItem> &placing) {
    // The caller's tags go between the one that keeps the user out and the closing TAG_END. They
    // carry addresses, so the arrays they point at must live until the load has returned; the
    // tests keep them as locals.
    std::vector<TagItem> tags = {{0x80000001u, 0}};
    tags.insert(tags.end(), placing.begin(), placing.end());
    tags.push_back({TAG_END, 0});
    LoadContext *context = VLM_BeginLoadA(DATAKIND_VECTOR, document, page1, tags.data());
    if (!context) return {};
    void *page = resolve(context, DATAKIND_VECTOR, MODCMD_Load);
    // A load may answer a drawing instead of a page, as ALoadWithNothingBuiltOrUnwrappableFails
    // shows, so the type is checked before a box is built on it. A wrong type is treated like a
    // failed box: the load is aborted and both members come back null.
    Object *box = page && typeOf(page) == NODETYPE_PAGE ? Mnew_box(page, 0, 0, width, height, nullptr) : nullptr;
    if (!box) {
      VLM_AbortLoad(context);
      return {};
    }
    const TagItem end[] = {{TAG_END, 0}};
    // Ending the load is what moves the box from the temporary page to its place; its coordinates
    // mean nothing for the target page before that.
    return {VLM_EndLoadA(context, end), box};
  }

  static CBBox boxCoords(const Object *object) {
    // These are the corners of the outline. The stroke painted around it is not part of them,
    // which matters where a fitting size is tested.
    const Box &box = boxOf(object);
    return {box.x1, box.y1, box.x2, box.y2};
  }
};

TEST_F(LoosePlacing, ADropPointCentresTheLoadedObjectsOnIt) {
  // The box is 2 by 1 inches and the point is (3, 4), so it must reach from 3 - 1 = 2 to 4 inches
  // across, and from 3.5 to 4.5 inches down.
  const COORD point[2] = {3 * kInch, 4 * kInch};
  const PlacedBox placed = load(2 * kInch, kInch, {{0x80000002u, reinterpret_cast<uintptr_t>(point)}});
  ASSERT_NE(placed.box, nullptr);
  EXPECT_EQ(placed.result, page1) << "loose objects answer the target page";
  EXPECT_EQ(placed.box->node.parent, page1);
  const CBBox at = boxCoords(placed.box);
  EXPECT_EQ(at.left, 2 * kInch);
  EXPECT_EQ(at.top, 4 * kInch - kInch / 2);
  EXPECT_EQ(at.right, 4 * kInch);
  EXPECT_EQ(at.bottom, 4 * kInch + kInch / 2);
  // The placed objects become the selection, and nothing else is in it.
  EXPECT_NE(VLM_FindObjectInOBList(document->selection, placed.box), nullptr);
  EXPECT_EQ(VLM_OBListCount(document->selection), 1u);
}

TEST_F(LoosePlacing, AFittingSizeShrinksOnlyWhatIsLarger) {
  // One factor serves both directions, set by the side that exceeds its limit the most. A 10 by 2
  // inch box is halved to 5 by 1, a 2 by 20 inch box is quartered to 1/2 by 5, and a 4 by 4 inch
  // box is within both limits and is left alone.
  const COORD fit[2] = {5 * kInch, 5 * kInch};
  struct Case {
    COORD width, height;
    COORD expectWidth, expectHeight;
  };
  const Case cases[] = {
      {10 * kInch, 2 * kInch, 5 * kInch, kInch},  // half, about the centre
      {2 * kInch, 20 * kInch, kInch / 2, 5 * kInch},
      {4 * kInch, 4 * kInch, 4 * kInch, 4 * kInch},  // keeps its size
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
    const PlacedBox placed = load(test.width, test.height, {{0x80000005u, reinterpret_cast<uintptr_t>(fit)}});
    ASSERT_NE(placed.box, nullptr);
    const CBBox at = boxCoords(placed.box);
    // The painted box is fitted: the stroke around the outline makes the
    // outline a little smaller than the fitting size.
    EXPECT_NEAR(at.right - at.left, test.expectWidth, test.expectWidth / 100);
    EXPECT_NEAR(at.bottom - at.top, test.expectHeight, test.expectHeight / 100);
    // Near is not enough: the outline may fall short by up to one percent, but must never exceed
    // the fitting size.
    EXPECT_LE(at.right - at.left, test.expectWidth);
    EXPECT_LE(at.bottom - at.top, test.expectHeight);
    // Proportions are kept.
    EXPECT_NEAR(static_cast<double>(at.right - at.left) / (at.bottom - at.top),
                static_cast<double>(test.width) / test.height, 0.001);
    // The box was built with its corner at the origin, so its centre was at half its size. Fitting
    // without a drop point keeps that centre; the 2 units leave room for rounding.
    EXPECT_NEAR((at.left + at.right) / 2, test.width / 2, 2);
    EXPECT_NEAR((at.top + at.bottom) / 2, test.height / 2, 2);
  }
}

TEST_F(LoosePlacing, ALoadWithNothingBuiltOrUnwrappableFails) {
  const TagItem quiet[] = {{0x80000001u, 0}, {TAG_END, 0}};
  LoadContext *empty = VLM_BeginLoadA(DATAKIND_VECTOR, document, page1, quiet);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(resolve(empty, DATAKIND_VECTOR, MODCMD_Load), nullptr);
  // The page was asked for but nothing was put on it, so there is nothing to place. The end
  // answers null, and no abort follows it.
  EXPECT_EQ(VLM_EndLoadA(empty, quiet), nullptr);
  EXPECT_TRUE(TV_IsListEmpty(page1->objects));
  // A user who waits gets the objects wrapped into a drawing on the load's
  // own page; aborted, nothing reaches the document.
  LoadContext *waited = VLM_BeginLoadA(DATAKIND_VECTOR, document, page1, nullptr);
  ASSERT_NE(waited, nullptr);
  auto *place = static_cast<Object *>(resolve(waited, DATAKIND_VECTOR, MODCMD_Load));
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->kind, KIND_DRAWING);
  VLM_AbortLoad(waited);
  EXPECT_TRUE(TV_IsListEmpty(page1->objects));
}

// The user places a load for the current window in a test window: the
// input is queued before the load, and served by the placing's own loop.
// The loop's ticks march the outline's dashes: they come when the tests
// advance the clock, never from the time a loaded machine takes to draw.
class DragPlacing : public LoosePlacing {
 protected:
  // If this ends early, by a failure or the skip, the test body does not run but TearDown still
  // does, so the clock set here is put back in any case.
  void SetUp() override {
    LoosePlacing::SetUp();
    driver::SetClockMode(driver::ClockMode::Manual);
    window = VLM_TestOpenDWindow(document, 400, 300, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<hostlayer::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    // Snapping would pull the pressed point to a grid line or a guide, and the tests expect the
    // box's corner exactly at the page point under the pointer.
    window->flags &= ~(DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES);
    TV_RevealWindow(window->window);
    // Lets the window finish opening and drawing, so that none of it mixes with the input and the
    // pixels of the tests.
    driver::RunUntilIdle();
  }
  void TearDown() override {
    // The clock mode belongs to the driver and not to this fixture: left on manual, it would stop
    // time for the tests that follow.
    driver::SetClockMode(driver::ClockMode::RealTime);
    LoosePlacing::TearDown();
  }

  // The page point under a window pixel, and the pixel of a page point.
  std::array<COORD, 2> pointAt(int32_t x, int32_t y) {
    // The matrix is set on the output before each conversion, here and in pixelAt, so that neither
    // depends on what was drawn last. This one applies the inverse, from pixels to page units.
    VLM_SetDWindowTM2D(window);
    int32_t page[2] = {};
    TVD_ApplyITM2D(window->output, page, x, y);
    return {page[0], page[1]};
  }
  std::array<int32_t, 2> pixelAt(COORD x, COORD y) {
    VLM_SetDWindowTM2D(window);
    int32_t pixel[2] = {};
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }

  PlacedBox loadForWindow(COORD width, COORD height) { return load(width, height, {{0x80000003u, 1}}); }

  // A drag record on the window as the placing starts it, for a box of
  // the given size.
  PlaceDrag record(COORD width, COORD height) {
    // All that is not set stays zero, so the drag starts with no rectangle and with the dashes at
    // phase 0. The box has its first corner at the origin, which makes the other corner its size.
    PlaceDrag drag{};
    drag.window = window;
    drag.frameWindow = window->window;
    drag.drawHandle = window->draw;
    drag.output = window->output;
    drag.box[2] = width;
    drag.box[3] = height;
    // Four dots on and four off. It is the pattern of phase 0, to which the ticks return.
    drag.dash = 0xF0F0;
    drag.keepProportions = 1;
    return drag;
  }
  // Hands one message straight to the placing's handler, without the window's loop, so that the
  // record can be read after every step. The positions are signed, so a point above or left of the
  // window keeps its negative value.
  int32_t send(PlaceDrag &drag, uint16_t type, int32_t x, int32_t y, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    message.x = static_cast<int16_t>(x);
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    return Rpaste_object(&message, &drag);
  }

  std::vector<uint32_t> pixels() {
    // Drawing that still waits would be missed, so the loop is run until idle first. The pixels
    // are read row by row, and two results can be compared index by index as long as the view
    // keeps its size.
    driver::RunUntilIdle();
    std::vector<uint32_t> seen;
    for (int32_t y = 0; y < window->viewheight; ++y)
      for (int32_t x = 0; x < window->viewwidth; ++x) seen.push_back(driver::ReadPixel(hostWindow, x, y));
    return seen;
  }

  DWindow *window = nullptr;
  hostlayer::Window *hostWindow = nullptr;
};

// Click, drags with and without the proportion qualifier: where the box
// lands and the size it takes.
TEST_F(DragPlacing, AClickKeepsTheSizeAndADragSizesTheBox) {
  constexpr COORD kWidth = kInch, kHeight = kInch / 2;
  struct Case {
    const char *what;
    int32_t fromX, fromY;
    int32_t toDx, toDy;  // pixels from the press (across: twice the box's width when twiceWide)
    bool twiceWide;
    uint16_t qualifiers;
    bool click;
    bool proportional;
  };
  // Both drags end 7 pixels below the press. With proportions kept that has no say: twice the
  // width gives twice the height. With the qualifier the height is just those 7 pixels' worth.
  const Case cases[] = {
      {"a click", 120, 90, 0, 0, false, 0, true, false},
      {"a press moved 2 pixels is a click", 60, 50, 2, 2, false, 0, true, false},
      {"twice as wide, proportions kept", 50, 40, 0, 7, true, 0, false, true},
      {"twice as wide with the qualifier", 50, 40, 0, 7, true, QUAL_SHIFT, false, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // The corner in page units, taken before the load: this is where the box has to start in every
    // case.
    const std::array<COORD, 2> start = pointAt(test.fromX, test.fromY);
    int32_t toX = test.fromX + test.toDx, toY = test.fromY + test.toDy;
    // The pixel at which the drag is two widths across; toDx is not used then.
    if (test.twiceWide) toX = pixelAt(start[0] + 2 * kWidth, start[1])[0];
    // Converted back from the whole pixel, because the drag ends there and not at the exact double
    // width.
    const std::array<COORD, 2> end = pointAt(toX, toY);
    // The whole gesture is queued before the load begins; the load then serves it and returns when
    // the button is up. The move halfway makes the drag pass through a point before its last one.
    driver::PressButton(hostWindow, test.fromX, test.fromY, hostlayer::kButtonPrimary, test.qualifiers);
    driver::MoveMouse(hostWindow, (test.fromX + toX) / 2, toY, test.qualifiers);
    driver::MoveMouse(hostWindow, toX, toY, test.qualifiers);
    driver::ReleaseButton(hostWindow, toX, toY, hostlayer::kButtonPrimary, test.qualifiers);
    const PlacedBox placed = loadForWindow(kWidth, kHeight);
    ASSERT_NE(placed.box, nullptr);
    EXPECT_EQ(placed.result, page1);
    EXPECT_EQ(placed.box->node.parent, page1);
    EXPECT_EQ(window->dragcallback, nullptr) << "the drag is over";
    const CBBox at = boxCoords(placed.box);
    EXPECT_EQ(at.left, start[0]);
    EXPECT_EQ(at.top, start[1]);
    // One pixel in page units, the most by which rounding the end of the drag to a pixel may shift
    // the width.
    const COORD pixel = pointAt(1, 0)[0] - pointAt(0, 0)[0];
    if (test.click) {
      EXPECT_EQ(at.right - at.left, kWidth);
      EXPECT_EQ(at.bottom - at.top, kHeight);
    } else {
      // The width is checked twice: closely against the pixel where the drag ended, and to within
      // a pixel against the double width that was aimed at.
      EXPECT_NEAR(at.right - at.left, end[0] - start[0], 4);
      EXPECT_NEAR(at.right - at.left, 2 * kWidth, pixel);
      // Kept: the height follows the width; with the qualifier, the pointer.
      const COORD height =
          test.proportional ? static_cast<COORD>(int64_t{end[0] - start[0]} * kHeight / kWidth) : end[1] - start[1];
      // For a drag of 2 inches with a box of 1 by 1/2 inch, kept proportions give 2 x 1/2 / 1 = 1
      // inch. The product is formed in 64 bits, since two lengths multiplied can outgrow a
      // coordinate.
      EXPECT_NEAR(at.bottom - at.top, height, 4);
    }
    EXPECT_NE(VLM_FindObjectInOBList(document->selection, placed.box), nullptr);
  }
}

// The drag aborted (as the window's loop delivers it) gives the placing
// up: nothing reaches the page, and the load answers NULL.
TEST_F(DragPlacing, AnAbortPlacesNothing) {
  // The messages posted below bring no pointer position of their own, so the pointer is first
  // brought over the window.
  driver::MoveMouse(hostWindow, 150, 100, 0);
  driver::RunUntilIdle();
  // Pressed at the pointer, then aborted.
  APP_PostWinMsg(window->window, WINMSG_BUTTONDOWN, 0, 0);
  // Both messages have to be in the queue before the load starts, as the call does not return
  // until its drag is over.
  APP_PostWinMsg(window->window, WINMSG_DRAGABORT, 0, 0);
  const PlacedBox placed = loadForWindow(kInch, kInch);
  // The box member is not read here: only a load that succeeded leaves a box on the page.
  EXPECT_EQ(placed.result, nullptr);
  EXPECT_TRUE(TV_IsListEmpty(page1->objects));
  EXPECT_EQ(VLM_OBListCount(document->selection), 0u);
  EXPECT_EQ(window->dragcallback, nullptr);
}

// A tick with the pointer outside the window moves the rectangle as a
// mouse move there would; inside, it only marches the dashes.
TEST_F(DragPlacing, ATickOutsideTheWindowMovesAsAMouseMove) {
  // The same drag is run once with each message, and the same results are expected of both.
  for (const uint16_t type : {WINMSG_MOUSEMOVE, WINMSG_TICK}) {
    SCOPED_TRACE(type);
    PlaceDrag drag = record(kInch, kInch);
    // With proportions kept the far corner would not follow the pointer on both axes, and it could
    // not be compared with the point outside.
    drag.keepProportions = 0;
    send(drag, WINMSG_BUTTONDOWN, 50, 40);
    // 30 pixels to the right of the view and 30 above it, so the point is outside on both axes.
    const std::array<COORD, 2> outside = pointAt(window->viewwidth + 30, -30);
    send(drag, type, window->viewwidth + 30, -30);
    EXPECT_EQ(drag.state, PLACEDRAG_RECTANGLE);
    EXPECT_EQ(drag.current[0], outside[0]);
    EXPECT_EQ(drag.current[1], outside[1]);
    EXPECT_EQ(drag.dashPhase, 0) << "no march";
    // Ends the drag before its record, a local of this round, goes away.
    send(drag, WINMSG_DRAGABORT, 0, 0);
  }

  PlaceDrag inside = record(kInch, kInch);
  send(inside, WINMSG_BUTTONDOWN, 50, 40);
  send(inside, WINMSG_MOUSEMOVE, 150, 100);
  const COORD current[2] = {inside.current[0], inside.current[1]};
  // Each tick adds 2 to the phase and turns the pattern 2 bits to the right: 0xF0F0 becomes
  // 0x3C3C, then 0x0F0F, then 0xC3C3. The pattern repeats every 8 bits, so the fourth tick is back
  // at 0xF0F0 and phase 0.
  const uint16_t phases[] = {2, 4, 6, 0};
  const uint16_t dashes[] = {0x3C3C, 0x0F0F, 0xC3C3, 0xF0F0};
  for (size_t i = 0; i < 4; ++i) {
    send(inside, WINMSG_TICK, 150, 100);
    EXPECT_EQ(inside.dashPhase, phases[i]);
    EXPECT_EQ(inside.dash, dashes[i]);
  }
  // The ticks inside the window must not move the rectangle's far corner.
  EXPECT_EQ(inside.current[0], current[0]);
  EXPECT_EQ(inside.current[1], current[1]);
}

// The outline shows while a rectangle is dragged out, its dashes move on
// with the ticks, and once the drag ends the window's pixels are as they
// were.
TEST_F(DragPlacing, TheOutlineMarchesAndLeavesThePixelsAsTheyWere) {
  PlaceDrag drag = record(kInch, kInch);
  // Read before the drag starts: every later picture is measured against this one.
  const std::vector<uint32_t> before = pixels();
  const auto changed = [&](const std::vector<uint32_t> &now) {
    size_t count = 0;
    for (size_t i = 0; i < before.size(); ++i) count += before[i] != now[i];
    return count;
  };
  // Registers the drag with the window, so that the end of the drag can be seen in the window's
  // callback below. The function captures nothing and gets the record through the data pointer, so
  // the record must outlive the drag.
  BeginMouseDrag(
      119,
      [](DWindow *, WinMsg *message, void *data) { return Rpaste_object(message, static_cast<PlaceDrag *>(data)); },
      &drag);
  send(drag, WINMSG_BUTTONDOWN, 50, 40);
  // The qualifier frees the proportions, so the rectangle follows the pointer on both axes: from
  // 50 to 250 is 200 pixels across, from 40 to 200 is 160 down. The four sides make 720 pixels, of
  // which about half, 360, are changed by the dashes.
  send(drag, WINMSG_MOUSEMOVE, 250, 200, QUAL_SHIFT);
  ASSERT_EQ(drag.state, PLACEDRAG_RECTANGLE);
  const std::vector<uint32_t> shown = pixels();
  // Four sides of 200 and 160 pixels, half of them dashes.
  EXPECT_GT(changed(shown), 300u) << "the outline's dashes show";
  EXPECT_LT(changed(shown), 1000u) << "only the outline";
  send(drag, WINMSG_TICK, 150, 100);
  const std::vector<uint32_t> marched = pixels();
  EXPECT_NE(marched, shown) << "the dashes moved on";
  // Marching changes which pixels are dashed but hardly how many; the margin takes in the ends and
  // the corners.
  EXPECT_NEAR(static_cast<double>(changed(marched)), static_cast<double>(changed(shown)), 40.0);
  // Three more ticks make four with the one above, a whole turn of the pattern.
  for (int tick = 0; tick < 3; ++tick) send(drag, WINMSG_TICK, 150, 100);
  EXPECT_EQ(pixels(), shown) << "four ticks are a whole period";
  // The answer -1 tells the window that the drag is over.
  EXPECT_EQ(send(drag, WINMSG_DRAGABORT, 250, 200), -1);
  EXPECT_EQ(drag.state, PLACEDRAG_NONE);
  EXPECT_EQ(window->dragcallback, nullptr);
  // Not a single pixel may differ: what the outline drew has to be taken back in full, also after
  // the dashes have moved on.
  EXPECT_EQ(changed(pixels()), 0u) << "the outline is gone";
}

// ------------------------------------------------------------ exports

class ObjectExport : public Placing {
 protected:
  // The caller owns the list and frees it with VLM_FreeOBList once the save has been ended or
  // aborted. Freeing it leaves the objects in the document.
  static List *listOf(std::initializer_list<Object *> objects) {
    List *list = VLM_CreateOBList();
    for (Object *object : objects) VLM_AddObjectToOBList(list, object);
    return list;
  }
};

TEST_F(ObjectExport, ARangeListsGroupsWithTheirMembersAndOnlyObjectAndColourTags) {
  Object *a = drawBox("1i 1i 2i 2i");
  Object *b = drawBox("3i 1i 4i 2i");
  Object *c = drawBox("5i 1i 6i 2i");
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(a) + " " + idOf(b)), 1);
  // The command leaves the id of the new group as its result, and the group is found by that id.
  Object *group = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(group, nullptr);
  StyleTag *paragraph = VLM_CreateTag(&document->le, nullptr);
  StyleTag *colour = VLM_CreateTag(&document->le, nullptr);
  ASSERT_TRUE(paragraph && colour);
  paragraph->kind = STYLEKIND_PARAGRAPH;
  colour->kind = STYLEKIND_COLOR;
  // Only the group and c are listed. The members a and b must turn up as children of the group and
  // not beside it.
  List *objects = listOf({group, c});
  SaveContext *context = VLM_BeginSaveA(DATAKIND_VECTOR, document, objects);
  ASSERT_NE(context, nullptr);
  // With 0 the answer is the kinds the objects have by nature; with 1 the kinds they can be
  // rendered to are added.
  EXPECT_EQ(VLM_GetSaveDTypes(context, 0), DATAKIND_VECTOR);
  EXPECT_EQ(VLM_GetSaveDTypes(context, 1), DATAKIND_VECTOR | DATAKIND_BITMAP | DATAKIND_EPS);
  void *range = resolve(context, DATAKIND_VECTOR, MODCMD_Save);
  ASSERT_NE(range, nullptr);
  // The nodes a save hands out are references with types of their own. They point at the
  // document's objects and tags, so the pointers can be compared directly.
  EXPECT_EQ(static_cast<ObjectRange *>(range)->page, VLM_ParentPG(c));
  auto *first = static_cast<ObjectRef *>(child(range, VLMCHILD_OBJECTS));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(typeOf(first), NODETYPE_OBJECT);
  EXPECT_EQ(first->object, group);
  auto *member = static_cast<ObjectRef *>(child(first, VLMCHILD_OBJECTS));
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->object, a);
  EXPECT_EQ(static_cast<ObjectRef *>(TV_NextNode(member))->object, b);
  auto *second = static_cast<ObjectRef *>(TV_NextNode(first));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->object, c);
  EXPECT_EQ(TV_NextNode(second), nullptr);
  // Every colour tag of the document goes along: the two locked colours
  // each document starts with, then the one made here; the paragraph tag
  // does not.
  std::vector<StyleTag *> tags;
  for (void *node = child(range, VLMCHILD_STYLETAGS); node; node = TV_NextNode(node))
    tags.push_back(static_cast<TagRef *>(node)->tag);
  // Two colours from the start and one made here; a fourth would be the paragraph tag. It has to
  // stop the test, because the entries are indexed below.
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0]->kind, STYLEKIND_COLOR);
  EXPECT_EQ(tags[0]->flags & STYLEFLAG_LOCKED, static_cast<uint32_t>(STYLEFLAG_LOCKED));
  EXPECT_EQ(tags[1]->kind, STYLEKIND_COLOR);
  EXPECT_EQ(tags[1]->flags & STYLEFLAG_LOCKED, static_cast<uint32_t>(STYLEFLAG_LOCKED));
  EXPECT_EQ(tags[2], colour);
  EXPECT_EQ(VLM_EndSaveA(context, nullptr), 1);
  VLM_FreeOBList(objects);
}

TEST_F(ObjectExport, KindsFollowTheObjects) {
  Object *box = drawBox("1i 1i 2i 2i");
  ASSERT_NE(box, nullptr);
  struct Case {
    const char *what;
    std::vector<Object *> objects;
    uint16_t native, rendered;
  };
  const Case cases[] = {
      {"one box", {box}, DATAKIND_VECTOR, DATAKIND_BITMAP | DATAKIND_EPS},
      {"nothing", {}, 0, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    List *objects = VLM_CreateOBList();
    for (Object *object : test.objects) VLM_AddObjectToOBList(objects, object);
    // The save is begun for a bitmap, yet the native kind of a box is still expected to be vector:
    // the answer depends on the objects, not on the kind asked for. An empty list gives a context
    // as well, one with no kinds.
    SaveContext *context = VLM_BeginSaveA(DATAKIND_BITMAP, document, objects);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(VLM_GetSaveDTypes(context, 0), test.native);
    EXPECT_EQ(VLM_GetSaveDTypes(context, 1), test.native | test.rendered);
    EXPECT_EQ(VLM_AbortSave(context), 1);
    VLM_FreeOBList(objects);
  }
}

TEST_F(ObjectExport, AnExportOfTextFramesCarriesTheirText) {
  Article *made = article(chars("frame text"));
  ASSERT_NE(made, nullptr);
  auto *container = static_cast<Container *>(TV_FirstNode(made->containers));
  ASSERT_NE(container, nullptr);
  // Only the frame is exported; the article has to be found through it.
  List *objects = listOf({container->frame});
  SaveContext *context = VLM_BeginSaveA(DATAKIND_VECTOR, document, objects);
  ASSERT_NE(context, nullptr);
  void *range = resolve(context, DATAKIND_VECTOR, MODCMD_Save);
  auto *text = static_cast<TextRange *>(child(range, VLMCHILD_ARTICLES));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->owner, made);
  // The range shares the article's own text handle and marks a part of it by start and end.
  EXPECT_EQ(text->text, made->text);
  EXPECT_LE(text->start, text->end);
  EXPECT_EQ(VLM_AbortSave(context), 1);
  VLM_FreeOBList(objects);
}

// ------------------------------------------------------------ the panel

uintptr_t panelCall(uint32_t subtype, uint32_t command, uint32_t action, void *context, WindowHandle *panel = nullptr,
                    const char *filter = nullptr) {
  // One list serves all three actions: creating passes no panel and answers one, or 0; reading and
  // destroying pass that panel back and answer 1. The filter name is left null where none is
  // given.
  const TagItem tags[] = {{MODOPT_Action, action},
                          {MODOPT_Data, reinterpret_cast<uintptr_t>(panel)},
                          {MODINFO_Name, reinterpret_cast<uintptr_t>(filter)},
                          {MODTAG_Object, reinterpret_cast<uintptr_t>(context)},
                          {TAG_END, 0}};
  return AppGUI(vlmApp, MODTYPE_FILTER, subtype, command, tags);
}

TEST_F(Placing, TheImportPanelTakesTheLinkOptionIntoTheContext) {
  LoadContext *context = VLM_BeginLoadA(DATAKIND_VECTOR, document, page1, nullptr);
  ASSERT_NE(context, nullptr);
  // The panel's option starts from this remembered choice, and reading the panel writes it back.
  // It is cleared so that the state checked below is known.
  gd->leaveexternaldefaults = 0;
  auto *panel = reinterpret_cast<WindowHandle *>(panelCall(MODSUB_FILTER_VECTOR, MODCMD_Load, MODOPT_CREATE, context));
  // The context is still open here and has to be aborted before the skip leaves the test.
  if (!panel) {
    VLM_AbortLoad(context);
    GTEST_SKIP() << "no requester can be built here";
  }
  EXPECT_EQ(TV_GetReqObjAttr(panel, 200, CTRLATTR_State), 0u);
  TV_SetReqObjAttr(panel, 200, CTRLATTR_State, 1, TAG_END);
  // Only this action carries the control's state over, into the context for this load and into the
  // globals for the next.
  EXPECT_EQ(panelCall(MODSUB_FILTER_VECTOR, MODCMD_Load, MODOPT_READ, context, panel), 1u);
  EXPECT_EQ(context->external, 1);
  EXPECT_EQ(gd->leaveexternaldefaults, 1) << "the choice is remembered";
  // The panel was created for the context, so it goes first and the context after it.
  EXPECT_EQ(panelCall(MODSUB_FILTER_VECTOR, MODCMD_Load, MODOPT_DESTROY, context, panel), 1u);
  VLM_AbortLoad(context);
}

TEST_F(Placing, NoPanelWhereThereIsNothingToChoose) {
  Object *box = drawBox("1i 1i 2i 2i");
  ASSERT_NE(box, nullptr);
  List *objects = VLM_CreateOBList();
  VLM_AddObjectToOBList(objects, box);
  SaveContext *context = VLM_BeginSaveA(DATAKIND_BITMAP, document, objects);
  ASSERT_NE(context, nullptr);
  struct Case {
    const char *what;
    uint32_t type, subtype, command;
    void *context;
    const char *filter;
  };
  // Each case has its own reason to be turned down, and each must answer 0 without a panel. The
  // vector export and the missing name use the valid context, so the context can't be the reason
  // there.
  const Case cases[] = {
      {"a text import", MODTYPE_FILTER, MODSUB_FILTER_TEXT, MODCMD_Load, nullptr, nullptr},
      {"a vector export", MODTYPE_FILTER, MODSUB_FILTER_VECTOR, MODCMD_Save, context, "any"},
      {"an export without a filter name", MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODCMD_Save, context, nullptr},
      {"a filter that offers no colour model", MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODCMD_Save, context, "none"},
      {"an export without a context", MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODCMD_Save, nullptr, "any"},
      {"another module type", MODTYPE_EFFECT, MODSUB_FILTER_BITMAP, MODCMD_Load, nullptr, nullptr},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // Built here and not through panelCall, which fixes the module type and has no tag to keep the
    // user out.
    const TagItem tags[] = {{MODOPT_Action, MODOPT_CREATE},
                            {MODINFO_Name, reinterpret_cast<uintptr_t>(test.filter)},
                            {MODTAG_Object, reinterpret_cast<uintptr_t>(test.context)},
                            {MODTAG_NoInteraction, 1},
                            {TAG_END, 0}};
    EXPECT_EQ(AppGUI(vlmApp, test.type, test.subtype, test.command, tags), 0u);
  }
  // The refused calls must not have marked the shared context as having had its options chosen.
  EXPECT_EQ(context->optionsSet, 0);
  VLM_AbortSave(context);
  VLM_FreeOBList(objects);
}

// ------------------------------------------------------------ preparing

TEST_F(Placing, TheSizeUpCountsWhatTheCleanUpVisits) {
  // A new document already has something to count, so the cases are measured as additions to this
  // number.
  uint32_t base = 0;
  sizeup_lehandle(&document->le, &base);
  ASSERT_GT(base, 0u);
  struct Case {
    const char *what;
    std::function<bool()> add;
    uint32_t more;
  };
  const Case cases[] = {
      {"a box on a page", [&] { return drawBox("1i 1i 2i 2i") != nullptr; }, 1},
      {"a frameless article", [&] { return VLM_CreateArticle(&document->le, nullptr) != nullptr; }, 0},
      {"an article with a frame", [&] { return article(chars("x")) != nullptr; }, 2},  // its frame's box too
  };
  // The additions pile up in one document, so the expected count runs on: base + 1 after the box,
  // the same after the frameless article, base + 3 after the article with its frame.
  uint32_t expected = base;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_TRUE(test.add());
    expected += test.more;
    // Every count starts from a fresh zero, so that no earlier total can slip into it.
    uint32_t count = 0;
    sizeup_lehandle(&document->le, &count);
    EXPECT_EQ(count, expected);
  }
}

// A frameless article that holds text stays: no frame of the load shows
// it, but its text is the document's all the same.
TEST_F(Placing, TheCleanUpDropsOnlyEmptyFramelessArticlesUnlessKept) {
  Article *framed = article(chars("kept"));
  Article *frameless = VLM_CreateArticle(&document->le, nullptr);
  Article *marked = VLM_CreateArticle(&document->le, nullptr);
  Article *holdingText = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_TRUE(framed && frameless && marked && holdingText);
  // Empty and frameless like the one before it; the flag alone has to save it.
  marked->flags |= ARTICLE_KEEP;
  const Bytes text = chars("shown by no frame");
  const auto length = static_cast<int32_t>(text.size());
  // The stream is a header followed by the text, with the text's length in the header's first four
  // bytes. The handle is grown to hold both before anything is written, and its data pointer is
  // read only afterwards, since growing may move the block.
  ASSERT_EQ(TV_MHRealloc(holdingText->text, TEXTSTREAM_HEADER + text.size()), 1);
  std::memcpy(holdingText->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(holdingText->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
  void *toppage = document->currenttoppage;
  adjust_lehandle(document, &document->le, nullptr);
  std::vector<Article *> left;
  for (void *node = TV_FirstNode(document->le.articles); node; node = TV_NextNode(node))
    left.push_back(static_cast<Article *>(node));
  // The list is compared in order, so the articles that stay must also keep their sequence. The
  // dropped one is not touched again.
  EXPECT_EQ(left, (std::vector<Article *>{framed, marked, holdingText}));
  // The clean-up walks the document's pages and articles but must leave the current top page as it
  // found it.
  EXPECT_EQ(document->currenttoppage, toppage);
}

class FontWalk : public Placing {
 protected:
  // The font's name is the command's whole payload, so a longer name makes a longer command.
  static Bytes font(const std::string &name) { return command(TEXT_TYPEFONT, 0, chars(name)); }
  static std::vector<std::string> gathered(const Bytes &text) {
    List *fonts = TV_CreateList(vlmApp, TAG_END);
    gatherfonts_textdata(fonts, text.data(), static_cast<uint32_t>(text.size()));
    // The names are copied into strings, because those in the nodes go away with the list.
    std::vector<std::string> names;
    for (void *node = TV_FirstNode(fonts); node; node = TV_NextNode(node))
      names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    TV_FreeList(fonts);
    return names;
  }
};

TEST_F(FontWalk, FontsCountWhereACharacterUsesThemOrTheTextEnds) {
  // The payload is two bytes, one byte with the length of the nested command, then the nested font
  // command itself. The length has a single byte, so the nested command must stay below 256 bytes.
  const Bytes dropcap =
      command(TEXT_DROPCAP, 0, join({{2, 3}, {static_cast<uint8_t>(font("Cap").size())}, font("Cap")}));
  struct Case {
    const char *what;
    Bytes text;
    std::vector<std::string> names;
  };
  // In the first case Beta replaces Alpha before any character is set, so Alpha does not count. In
  // the second no character follows Alpha, but the text ends with it in force, and it counts. Cap
  // counts although Body follows at once, because a drop cap uses its font itself.
  const Case cases[] = {
      {"a font replaced before any character", join({font("Alpha"), font("Beta"), chars("x")}), {"Beta"}},
      {"a font at the very end", join({chars("x"), font("Alpha")}), {"Alpha"}},
      {"in name order, once each",
       join({font("Beta"), chars("x"), font("Alpha"), chars("y"), font("Beta"), chars("z")}),
       {"Alpha", "Beta"}},
      {"a drop cap's font at once", join({dropcap, font("Body"), chars("x")}), {"Body", "Cap"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(gathered(test.text), test.names);
  }
}

TEST_F(FontWalk, ReplacedFontsResizeTheTextAndItsLengthWord) {
  const Bytes dropcap = [] {
    const Bytes nested = font("Old");
    return command(TEXT_DROPCAP, 0, join({{2, 3}, {static_cast<uint8_t>(nested.size())}, nested}));
  }();
  // One name longer than "Old" and one shorter, so that the stream has to grow in one round and
  // shrink in the other.
  for (const char *replacement : {"A much longer name", "O"}) {
    SCOPED_TRACE(replacement);
    List *fonts = TV_CreateList(vlmApp, TAG_END);
    // The node's name is the font to look for and its body holds the replacement. The body has 64
    // bytes, which must take the name and its closing zero; the longer name here needs 19.
    void *node = TV_CreateNode(vlmApp, 64, NODEATTR_Name, "Old", NODEATTR_UserData, 64, TAG_END);
    ASSERT_NE(node, nullptr);
    std::strcpy(static_cast<char *>(node), replacement);
    TV_AddNodeTail(fonts, node);
    // "Old" stands once in the open text and once inside the drop cap, and both must change.
    // "Kept" is not in the list and has to come through as it is.
    Article *made = article(join({font("Old"), chars("a"), font("Kept"), chars("b"), dropcap}));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(fixfonts_textdata(fonts, made->text), 1);
    // Inside the drop cap the length byte must follow the new name too. Left at its old value, the
    // nested command would end in the wrong place for any reader.
    const Bytes nested = font(replacement);
    const Bytes expected =
        join({font(replacement), chars("a"), font("Kept"), chars("b"),
              command(TEXT_DROPCAP, 0, join({{2, 3}, {static_cast<uint8_t>(nested.size())}, nested}))});
    EXPECT_EQ(textOf(made), expected);
    int32_t length = 0;
    // The length word at the head of the stream is read straight from the handle, as it has to
    // match the new size in both directions.
    std::memcpy(&length, made->text->data, sizeof length);
    EXPECT_EQ(length, static_cast<int32_t>(expected.size()));
    TV_FreeList(fonts);
  }
}

}  // namespace
