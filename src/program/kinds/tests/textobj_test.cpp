// Text objects: the commands that place and change them, the purge of
// empty ones, their composition and placing of lines, their text edits
// with undo, and their kind handlers and host functions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VellumetHost.h"
#include "Vellumet_testing.h"
#include "host_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "paint/paint.h"
#include "tests/command_tools.h"
#include "tests/compose_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

// The cast checks nothing, so the object must be a text object. That holds for those made by draw,
// withText and Mnew_textobj; a box from drawBox must not be passed here.
TextObj &record(Object *object) { return *reinterpret_cast<TextObj *>(object); }

// Most tests follow one path: draw runs the script command and looks up the object, withText
// writes item bytes into it and marks it stale, and linesOf composes it before the lines or the
// box are read. A test that needs effects calls installEffects first, since its warping form
// restarts the program and replaces the document.
class TextObjects : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this test the lines
    // below would run on a program that was not started.
    if (IsSkipped()) return;
    // The run tree's text-effect extension installed its items as the
    // program started; these tests install them as each needs.
    VLM_FreeInstalledItems();
    ASSERT_NE(gd->textdefaults, nullptr);
    // Composition and the tests' measurements need a font that is present on every machine, so the
    // fixture's font becomes the default for new text. The bound keeps one byte of the name array
    // back for the terminator.
    TV_strncpy(gd->textdefaults->fontName, fontName.c_str(), TEXT_NAMESIZE - 1);
  }

  // The text-effect extension: with `warp`, the program started again with
  // the test plug-in that installs items 0 and 1, on a new document;
  // without, item 0 alone, installed as an extension that offers no
  // warping would install it.
  void installEffects(bool warp = true) {
    // Item 0 alone goes into the program that is already running, so the document and its objects
    // stay valid in this branch, unlike in the one below.
    if (!warp) {
      // The install function is fetched from the module function table, the way an extension
      // reaches it, so the test goes through the host's real entry point.
      auto install = reinterpret_cast<VLMHost_TagFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_Install));
      const TagItem tags[] = {{VLMINSTALL_Kind, 0},
                              {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("TextMorph")},
                              {VLMINSTALL_SubKind, KIND_TEXTOBJ},
                              {TAG_END, 0}};
      // A failed assertion in a helper leaves the helper but not the test, which is why callers
      // wrap installEffects in ASSERT_NO_FATAL_FAILURE.
      ASSERT_EQ(install(tags), 1);
      return;
    }
    // Everything made so far goes with the old program: document, article, windows and each Object
    // pointer a test still holds. Call this before drawing anything the test will look at later.
    VLM_TestEndProgram();
    // The variable has to be set before start, because extensions are loaded from the resources
    // folder as the program comes up. It is held in an optional member, not a local, so that it
    // lasts until TearDown.
    morphResources_.emplace("TALVENOR_RESOURCES", withTextMorph());
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    fontName = addTestFont(path("fonts"));
    ASSERT_FALSE(fontName.empty());
    // The restart built new global data, so the default font that SetUp chose is gone and must be
    // set again, with the name the font has in this run.
    TV_strncpy(gd->textdefaults->fontName, fontName.c_str(), TEXT_NAMESIZE - 1);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
    // These two names show that the test plug-in was loaded and filled both items; the real
    // extension in its place would make later failures hard to read.
    ASSERT_STREQ(VLM_FindInstalledName(0, KIND_TEXTOBJ), "TestTextMorph");
    ASSERT_STREQ(VLM_FindInstalledName(1, KIND_TEXTOBJ), "TestTextMorph");
  }

  // The run tree as a resources folder whose extensions are the run
  // tree's, with the test plug-in of the text effects in place of the
  // real one.
  std::string withTextMorph() {
    namespace fs = std::filesystem;
    const fs::path run(TALVENOR_RUN_DIR), root(path("morphresources"));
    // A second call in the same test finds the folder ready. Building it again would throw, since
    // create_symlink fails on a name that exists.
    if (fs::exists(root)) return root;
    // Engines is made as a real folder because one entry in it differs; everything beside it can
    // be linked whole from the run tree.
    fs::create_directories(root / "Engines");
    for (const fs::directory_entry &entry : fs::directory_iterator(run))
      if (entry.path().filename() != "Engines") fs::create_symlink(entry.path(), root / entry.path().filename());
    // The stem is compared, so the extension is left out whatever its file suffix is. Leaving it
    // linked would put two text-effect extensions in the folder.
    for (const fs::directory_entry &entry : fs::directory_iterator(run / "Engines"))
      if (entry.path().stem() != "TextMorph")
        fs::create_symlink(entry.path(), root / "Engines" / entry.path().filename());
    fs::create_symlink(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "TextMorph" / "textmorph.ext",
                       root / "Engines" / "textmorph.ext");
    return root;
  }

  void TearDown() override {
    // The window shows the document, so it is closed before the base class tears the document
    // down. It is null for tests that opened none and for skipped ones.
    if (window) VLM_TestCloseDWindow(window);
    ComposeTest::TearDown();
    // The environment is restored last, after the program that was started under it has ended.
    morphResources_.reset();
  }

  // A window on page 1 without rulers, grid or guides, shown; false when
  // it has no host window whose pixels can be read.
  bool openWindow() {
    // The member is set before the host window is checked, so TearDown closes the window even when
    // this returns false and the test skips.
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    host = window ? static_cast<talvenor::host::Window *>(window->window->hostwindow) : nullptr;
    if (!host) return false;
    // The flags are cleared before the window is revealed, so that no ruler, grid or guide is in
    // the pixels the tests later compare.
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    talvenor::host::test::RunUntilIdle();
    return true;
  }
  // The pixel the window shows at a page point, once every drawing and
  // refresh asked for has run.
  uint32_t shown(COORD x, COORD y) {
    talvenor::host::test::RunUntilIdle();
    int32_t pixel[2] = {};
    // The window's transform is set up first, since the next call uses it to turn page coordinates
    // into pixel coordinates; it depends on the window's present view.
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    // The top byte is masked off, so two readings are compared by their 24 colour bits alone. The
    // window must have come from a successful openWindow, or host is null.
    return talvenor::host::test::ReadPixel(host, pixel[0], pixel[1]) & 0xFFFFFFu;
  }

  DWindow *window = nullptr;
  talvenor::host::Window *host = nullptr;
  std::optional<ScopedEnv> morphResources_;

  // The element bytes of a path object's path.
  static std::vector<uint8_t> pathBytes(Object *object) {
    // The object must be a path object, as generated outlines and clones are. The bytes are copied
    // out, so the result outlives both later changes to the path and the deletion of the object.
    const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(reinterpret_cast<PathObj *>(object)->path);
    return span.begin ? std::vector<uint8_t>(span.begin, span.end) : std::vector<uint8_t>{};
  }
  // Outlined effects put the shape they make into the text object's own container, and its first
  // node is taken. The result is null before composition and for text that makes no outline.
  static Object *generatedOf(Object *object) {
    return static_cast<Object *>(TV_FirstNode(record(object).container.objects));
  }

  Object *draw(const std::string &words) {
    // The command leaves the new object's id as its result, so it must be read before another
    // command runs. A null return means that the command failed or that the id names no object.
    if (run("DrawTextObj " + words) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // A text object holding the items, on page 1 at the origin given.
  Object *withText(const std::string &at, const TextStream &body) {
    // The string goes straight into the DrawTextObj command, so it may carry more than a position,
    // as in "1 1 ROTATE 30" or "1 1 TEXTMORPH WARP".
    Object *object = draw(at);
    if (!object) return nullptr;
    EXPECT_EQ(Mwrite_textobjdata(object, body.bytes().data(), body.size()), 1);
    // Without this flag linesOf would trust the lines already there and not compose the text just
    // written.
    object->flags |= TEXTOBJ_STALE;
    return object;
  }

  // Composition happens only if the object is marked stale, and it also updates the object's box,
  // so tests call this for that effect alone. The entries are returned as a copy: a test can hold
  // them and compare them with the live lines after a later change.
  std::vector<LineEntry> linesOf(Object *object) {
    TextObj &t = record(object);
    if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, page1);
    const auto *entries = static_cast<const LineEntry *>(t.lines->data);
    return {entries, entries + t.linecount};
  }

  // The type sizes the text's commands set, in order.
  static std::vector<uint32_t> commandValues(Object *object, uint32_t code) {
    // Works for any command whose payload starts with a number, not just sizes. It reads the
    // entire text, so a duplicate or an added command shows up as an extra value, which inForce
    // would hide.
    std::vector<uint32_t> values;
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(record(object).text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, left, item)) {
      // Characters are passed over first, because the code is compared just for items that are
      // commands.
      if (item.character || item.code != code) continue;
      const uint8_t *p = item.payload;
      int32_t l = static_cast<int32_t>(item.length);
      uint32_t v = 0;
      // The number is read through copies of the payload pointer and length, since the reader
      // moves both forward; the cursor of the outer loop must stay at the item boundary.
      TV_GetVNumL(&p, &l, &v);
      values.push_back(v);
    }
    return values;
  }

  // The value of a command in force at the first character: the last such
  // command before it, or `otherwise`.
  static uint32_t inForce(Object *object, uint32_t code, uint32_t otherwise) {
    // Starting from the caller's value makes a missing command count as the default. With sizes 12
    // and then 24 before the first letter the result is 24; with no size command it is what was
    // passed in.
    uint32_t value = otherwise;
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(record(object).text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    talvenor::vlm::TextItem item{};
    // The walk ends at the first character, so commands that take effect later in the text are
    // left out.
    while (talvenor::vlm::nextTextItem(cursor, left, item) && !item.character) {
      if (item.code != code) continue;
      const uint8_t *p = item.payload;
      int32_t l = static_cast<int32_t>(item.length);
      TV_GetVNumL(&p, &l, &value);
    }
    return value;
  }

  // Walks the packed elements by their sizes and counts them: 24 bytes of MOVETO and LINETO give
  // 2. A null or empty path gives 0, as the loop tests the pointer before the end.
  static int elementCount(MHandle path) {
    const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(path);
    int n = 0;
    for (const uint8_t *at = span.begin; at && at < span.end; ++n) {
      uint16_t type = 0;
      // Copied bytewise because elements are packed with no padding; one of 2 bytes can leave the
      // next off a four-byte boundary.
      std::memcpy(&type, at, 2);
      // The mask drops flag bits kept beside the type. Sizes are a 4-byte head plus 4 bytes for
      // each coordinate: one point makes 12, three make 28, two make 20. Types without points take
      // 2 bytes, and a wrong size here would make the walk read coordinates as types.
      switch (type & PATH_TYPEMASK) {
        case PATH_MOVETO:
        case PATH_LINETO: at += 12; break;
        case PATH_CURVETO: at += 28; break;
        case PATH_CLOSECURVE: at += 20; break;
        default: at += 2; break;
      }
    }
    return n;
  }
};

// ====================================================== the commands

TEST_F(TextObjects, DrawTextObjWithOnlyXFailsWithInvalidParameter) {
  // One coordinate is not a position, so the command must fail and leave its error code rather
  // than place the object at a guessed y.
  EXPECT_EQ(run("DrawTextObj 1"), 0);
  EXPECT_EQ(error(), 2u);
}

// 12 points with 2 points of automatic leading make a 14 point line whose
// first baseline lies 66 % of it down: 9.24 points.
TEST_F(TextObjects, PointIsBaselineMovesTheOriginUpByTheFirstBaselineDistance) {
  // The four defaults are set before drawing, as the origin is worked out when the object is made
  // and while it still has no text of its own.
  gd->textdefaults->typeSize = 12 * kPoint;
  gd->textdefaults->leadingMode = 1;
  gd->textdefaults->leading = 2 * kPoint;
  gd->textdefaults->baselineLeadMode = 0;
  Object *plain = draw("1 2");
  Object *baseline = draw("1 2 POINTISBASELINE");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(baseline, nullptr);
  // The difference is positive because y grows downward and the object given by its baseline
  // starts higher. The product is taken in 64 bits and divided last, so neither overflow nor early
  // rounding spoils the 9.24 points.
  EXPECT_EQ(record(plain).y1 - record(baseline).y1, static_cast<COORD>(int64_t{14} * kPoint * 6600 / 10000));
  EXPECT_EQ(record(plain).x1, record(baseline).x1);
}

TEST_F(TextObjects, WarpNeedsItemOneOfTheExtensionAndAPathBeforeItShapesText) {
  // Item 0 by itself stands for an extension without warping: the command still succeeds, but the
  // WARP word leaves the mode at none.
  ASSERT_NO_FATAL_FAILURE(installEffects(false));
  Object *without = draw("1 1 TEXTMORPH WARP");
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(record(without).mode, TEXTMORPH_NONE);
  // The items are cleared before the program restarts with both of them. From the next line on the
  // first object belongs to a program that has ended, so it is not looked at again.
  VLM_FreeInstalledItems();
  ASSERT_NO_FATAL_FAILURE(installEffects(true));
  // With item 1 present the mode is taken even though there is no path yet; composition then
  // treats the text as plain, which the missing outline below shows.
  Object *with = withText("1 2 TEXTMORPH WARP", TextStream().chars(U"Warp"));
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(record(with).mode, TEXTMORPH_WARP);
  ASSERT_FALSE(linesOf(with).empty());
  EXPECT_EQ(TV_FirstNode(record(with).container.objects), nullptr) << "no path: plain text, no outline";
}

TEST_F(TextObjects, EffectWordsAreReadOnlyWithTheExtension) {
  // No extension is installed here, so the unknown effect words must not make the command fail.
  // The object is drawn as if they were absent, with neither mode nor flags set.
  Object *object = draw("1 1 TEXTMORPH ALONG SCALETOFIT TRUE");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(record(object).effectflags, 0);
}

TEST_F(TextObjects, AlongNeedsAPathAndTakesAnEffectBoxTwoInchesWideInThePathsProportions) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Along"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // The command answers 1 although the mode cannot be taken, so a script sees success; the record
  // has to be read to tell that nothing changed.
  ASSERT_EQ(run("EditTextObj TEXTMORPH ALONG" + id), 1);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE) << "no path: nothing changes";
  // 100 by 50 units in the horizontal measure (inches by default).
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50" + id), 1);
  ASSERT_EQ(run("EditTextObj TEXTMORPH ALONG" + id), 1);
  const TextObj &t = record(object);
  EXPECT_EQ(t.mode, TEXTMORPH_ALONG);
  // The width is fixed at 2 inches and the height follows the path's shape: 2 inches times 50/100
  // gives 1 inch. The path's own size, 100 units across, does not matter.
  EXPECT_EQ(t.effectbox.right - t.effectbox.left, 2 * kInch);
  EXPECT_EQ(t.effectbox.bottom - t.effectbox.top, kInch);
}

TEST_F(TextObjects, PathWordsStopAtTheFirstOtherWord) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"x"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // MOVETO, LINETO and ONPATH are path words and make one element each, hence 3. SCALETOFIT is not
  // one, so the path ends there and the word is read as an option of the command.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 100 ONPATH SCALETOFIT TRUE" + id), 1);
  EXPECT_EQ(elementCount(record(object).path), 3);
  EXPECT_TRUE(record(object).effectflags & TEXTMORPH_SCALETOFIT);
  // The id comes first here so that the unfinished MOVETO is the end of the line. The words
  // replace the path as a whole, so the three earlier elements go even though no new one could be
  // read.
  ASSERT_EQ(run("EditTextObj" + id + " TEXTMORPHPATH MOVETO 0"), 1);
  EXPECT_EQ(elementCount(record(object).path), 0) << "a moveto without its y is not read";
}

// In WARP the box is the object's own; plain text would set it from its
// lines when composed.
TEST_F(TextObjects, APositionSmallerThanAPointBecomesOnePointEachWay) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1 TEXTMORPH WARP", TextStream().chars(U"x"));
  ASSERT_NE(object, nullptr);
  // WARP with a path is what keeps the box from being set by composition; without the path the
  // text would count as plain and its lines would widen the box again.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 LINETO 1 1 CLOSEPATH OBJECTID " + idOf(object)), 1);
  // The size asked for is 0.0069 inch each way, times 72 about 0.497 point, and both extents are
  // raised to a full point.
  ASSERT_EQ(run("EditTextObj POSITION 1 1 1.0069 1.0069 OBJECTID " + idOf(object)), 1);  // 0.5 point
  const TextObj &t = record(object);
  EXPECT_EQ(t.x2 - t.x1, kPoint);
  EXPECT_EQ(t.y2 - t.y1, kPoint);
}

// The box is resized by script from 100 x 20 points: the type follows the
// height, its horizontal size the width, capped at 655 %.
TEST_F(TextObjects, ResizingRescalesTheType) {
  // Size follows the height ratio and type width is the width ratio over the height ratio, in
  // ten-thousandths. For 200 x 40 that is 12 x 2 = 24 points and 2/2 = 10000; for 200 x 20 it is
  // 12 points and 2/1 = 20000; for 1000 x 20 the 100000 is cut to 65500.
  struct Case {
    COORD width, height;
    uint32_t size, typewidth;
  } cases[] = {{200, 40, 24, 10000}, {200, 20, 12, 20000}, {1000, 20, 12, 65500}};
  for (const Case &c : cases) {
    Object *object = withText("1 1", TextStream().size(12 * kPoint).chars(U"Type"));
    ASSERT_NE(object, nullptr);
    TextObj &t = record(object);
    // The box is written by hand so that the ratios come out round. The text must not be composed
    // between this and the resize, since composing plain text sets the box from its lines.
    t.x1 = kInch, t.y1 = kInch, t.x2 = kInch + 100 * kPoint, t.y2 = kInch + 20 * kPoint;
    ASSERT_EQ(resize_textobj(object, c.width * kPoint, c.height * kPoint, 100 * kPoint, 20 * kPoint, nullptr), 1);
    // The value in force before the first letter is read, not the list of commands, so it does not
    // matter whether the resize rewrote the size command or added another after it.
    EXPECT_EQ(inForce(object, TEXT_TYPESIZE, static_cast<uint32_t>(gd->textdefaults->typeSize)), c.size * kPoint)
        << c.width << " x " << c.height;
    // 10000, the full natural width, is the fallback, so the first case passes whether or not a
    // width command was written.
    EXPECT_EQ(inForce(object, TEXT_TYPEWIDTH, 10000), c.typewidth) << c.width << " x " << c.height;
  }
}

TEST_F(TextObjects, ResizingABoxWithoutExtentKeepsTheType) {
  Object *object = withText("1 1", TextStream().size(12 * kPoint).chars(U"Type"));
  ASSERT_NE(object, nullptr);
  // The old width is 0, so there is no width ratio to work with. The call still succeeds and must
  // leave the one size command as it was, with none added.
  ASSERT_EQ(resize_textobj(object, 200 * kPoint, 40 * kPoint, 0, 20 * kPoint, nullptr), 1);
  EXPECT_EQ(commandValues(object, TEXT_TYPESIZE), std::vector<uint32_t>{12u * kPoint});
}

TEST_F(TextObjects, GetTextObjOnAnotherKindFailsWithNoTextObj) {
  // The id names an existing object of the wrong kind, so this checks the kind test and not the
  // lookup by id.
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(run("GetTextObj OBJECTID " + idOf(box)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTEXTOBJ));
}

TEST_F(TextObjects, GetTextObjAnswersTheEffectAndTheComposedPosition) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Answer"));
  ASSERT_NE(object, nullptr);
  // The object is still stale from withText here. Asking for the position forces a composition,
  // because the box of plain text is not known until its lines are set.
  ASSERT_EQ(run("GetTextObj OBJECTID " + idOf(object) + " POSITION P TEXTMORPH M SCALETOFIT S"), 1);
  EXPECT_EQ(text(variable("M")), "NONE");
  EXPECT_EQ(text(variable("S")), "FALSE");
  ASSERT_NE(variable("P"), nullptr);
  // The position is answered as one variable with four named entries, so each name is looked up in
  // it by itself.
  for (const char *name : {"LEFT", "TOP", "RIGHT", "BOTTOM"}) EXPECT_NE(entry("P", name), nullptr) << name;
  EXPECT_FALSE(object->flags & TEXTOBJ_STALE) << "composed for the answer";
  EXPECT_GT(record(object).x2, record(object).x1) << "the composed text widens the box";
}

// An empty text object goes at the next DrawTextObj; every older step can
// still be taken back, the purge's removal first.
TEST_F(TextObjects, EmptyTextObjectsArePurgedAndUndoStillWorks) {
  // Several undo steps must be held at once for this test to walk back through them; with fewer
  // levels the oldest would be dropped.
  ASSERT_EQ(run("SetUndoLevels 8"), 1);
  Object *empty = draw("1 1");
  ASSERT_NE(empty, nullptr);
  // The id is kept apart because the object is about to be purged, after which the record must not
  // be read through the pointer.
  const uint32_t emptyId = empty->id;
  ASSERT_EQ(run("EditTextObj POSITION 1 1 3 3 OBJECTID " + std::to_string(emptyId)), 1);
  // The purge runs inside this DrawTextObj and shares its undo step. The letters are then written
  // straight into the object, which makes no step of its own, so one Undo takes back both the
  // drawing and the purge.
  Object *next = withText("2 2", TextStream().chars(U"kept"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(talvenor::vlm::objectOfId(std::to_string(emptyId).c_str()), nullptr) << "purged";
  ASSERT_EQ(run("Undo"), 1);  // the second DrawTextObj, with the purge
  Object *back = talvenor::vlm::objectOfId(std::to_string(emptyId).c_str());
  // The same address must come back: the older undo step for POSITION refers to this object, and a
  // rebuilt copy would leave that step without its target.
  ASSERT_EQ(back, empty);
  ASSERT_EQ(run("Undo"), 1);  // the EditTextObj, on the object brought back
  // Equal edges are the zero width the object had when drawn, before POSITION gave it 2 inches.
  EXPECT_EQ(record(back).x2, record(back).x1);
  ASSERT_EQ(run("Undo"), 1);  // the first DrawTextObj
  EXPECT_EQ(talvenor::vlm::objectOfId(std::to_string(emptyId).c_str()), nullptr);
}

// ======================================================= composition

TEST_F(TextObjects, PlainLinesGrowTheBoxFromTheOriginAndAlignAgainstTheWidest) {
  const TextStream three = TextStream()
                               .chars(U"Wide line here")
                               .command(TEXT_NEWLINE, 5)
                               .chars(U"Short")
                               .command(TEXT_NEWLINE, 5)
                               .chars(U"Medium one");
  Object *object = withText("1 1", three);
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 3u);
  const TextObj &t = record(object);
  EXPECT_EQ(t.x1, kInch);
  EXPECT_EQ(t.y1, kInch);
  // The expected box is built as the union of the line boxes and the origin, so a missing last
  // line or a box left from an earlier composition would show as a difference.
  COORD right = t.x1, bottom = t.y1;
  for (const LineEntry &e : lines) {
    EXPECT_EQ(e.linebox.left, kInch) << "left aligned";
    right = std::max(right, e.linebox.right), bottom = std::max(bottom, e.linebox.bottom);
  }
  EXPECT_EQ(t.x2, right);
  EXPECT_EQ(t.y2, bottom);
}

TEST_F(TextObjects, CentredLinesMoveByHalfTheirSlack) {
  TextStream body;
  // Alignment 1 centres the lines. It stands before the first letter, so both lines are under it.
  body.command(TEXT_ALIGNMENT, 0, TextStream::values({1}))
      .chars(U"Wide line here")
      .command(TEXT_NEWLINE, 5)
      .chars(U"Short");
  Object *object = withText("1 1", body);
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 2u);
  const COORD wide = lines[0].linebox.right - lines[0].linebox.left;
  const COORD narrow = lines[1].linebox.right - lines[1].linebox.left;
  EXPECT_EQ(lines[0].linebox.left, kInch);
  EXPECT_EQ(lines[1].linebox.left, kInch + ((wide - narrow) >> 1));
  // A zero here says that the line has had its alignment step, so a later pass will not move it a
  // second time.
  EXPECT_EQ(lines[1].paragraphline, 0) << "the alignment is applied";
}

TEST_F(TextObjects, TypingIntoATurnedObjectKeepsItsFirstLineInPlace) {
  Object *object = withText("1 1 ROTATE 30", TextStream().chars(U"A"));
  ASSERT_NE(object, nullptr);
  // The first composition gives the object its real box and centre; a position taken before it
  // would belong to the empty box.
  linesOf(object);
  // Inside this test the name stands for a map and not for a pixel: it takes the box's top left
  // corner through the object's turn to the page. The map is built anew at each call because it
  // depends on the centre, which changes.
  auto shown = [&] {
    TM2D *map = VLM_CreateObjectPageTM2D(object);
    COORD x = 0, y = 0;
    TV_ApplyTM2D(map, &x, &y, record(object).x1, record(object).y1);
    TV_FreeTM2D(map);
    return std::pair<COORD, COORD>{x, y};
  };
  const auto before = shown();
  const COORD centre = object->centerx;
  const TextStream more = TextStream().chars(U" longer text");
  ASSERT_EQ(Mwrite_textobjdata(object, more.bytes().data(), more.size()), 1);
  object->flags |= TEXTOBJ_STALE;
  linesOf(object);
  const auto after = shown();
  // An object turns about its centre, so a box that widens would swing its first line to another
  // spot unless the box is moved to make up for it. This check proves that the centre did change
  // and the test is not passing idly.
  EXPECT_NE(object->centerx, centre) << "the centre moved with the box";
  // Two units of slack allow for rounding in the turn by 30 degrees, once when the box is
  // corrected and once when it is mapped back.
  EXPECT_NEAR(after.first, before.first, 2);
  EXPECT_NEAR(after.second, before.second, 2);
}

// Every line justified: the second lacks the first's last "0", 10 points
// at the size chosen. Half the slack goes to its 4 spaces (1.25 points
// each), the rest to the 20 gaps between its 21 glyphs (0.25 points each);
// its left edge stays and its right meets the first's.
TEST_F(TextObjects, AJustifiedLineGivesHalfItsSlackToItsSpacesAndTheRestToItsGlyphGaps) {
  const std::u32string shorter = U"ab cd eh ik mnpqrstuz";
  gd->textdefaults->trackTable = 0;  // no tracking: the lines are their glyphs
  // The size at which the "0" is 10 points wide as the composer takes it.
  const Metrics zero = measure(U"0", 20 * kPoint);
  ASSERT_EQ(zero.widths.size(), 1u);
  // Widths are in ten-thousandths of the type size, so the size wanted is 10 points x 10000 /
  // width: a figure 5000 wide would need 20 points. Adding width - 1 rounds up, so that the
  // composer's own rounding down does not fall short of 10 points.
  const auto size = static_cast<COORD>((int64_t{10} * kPoint * 10000 + zero.widths[0] - 1) / zero.widths[0]);
  const TextStream natural = TextStream().size(size).chars(shorter + U"0").command(TEXT_NEWLINE, 5).chars(shorter);
  // A left-aligned copy is set first to confirm the slack is exactly 10 points with this font. If
  // it were not, the shares checked further down would mean nothing.
  Object *left = withText("1 3", natural);
  ASSERT_NE(left, nullptr);
  const std::vector<LineEntry> plain = linesOf(left);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(plain[0].linebox.right - plain[1].linebox.right, 10 * kPoint) << "the slack of the second line";

  TextStream body;
  // Alignment 3 justifies, and the flush value extends that to a last line however short it is.
  // The line checked below is the last one, which would otherwise be free to keep its natural
  // width.
  body.command(TEXT_ALIGNMENT, 0, TextStream::values({3}))
      .command(TEXT_LASTLINEFLUSH, 0, TextStream::values({0xFFFFFFFFu}))
      .size(size)
      .chars(shorter + U"0")
      .command(TEXT_NEWLINE, 5)
      .chars(shorter);
  Object *object = withText("1 1", body);
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].wordextra, 125 * kPoint / 100);
  EXPECT_EQ(lines[1].glyphextra, 25 * kPoint / 100);
  EXPECT_EQ(lines[1].linebox.left, kInch);
  // The right edges must match exactly: 4 spaces x 1.25 plus 20 gaps x 0.25 use up all 10 points,
  // and a remainder lost in rounding would show here.
  EXPECT_EQ(lines[1].linebox.right, lines[0].linebox.right);
  EXPECT_EQ(lines[0].wordextra, 0) << "the widest line has no slack";
  EXPECT_EQ(lines[1].paragraphline, 0) << "the alignment is applied";
}

// A line of 100 points on a circle 250 points round: drawn at 250 %, its
// box the circle's grown by 2.5 line heights on every side.
TEST_F(TextObjects, ALineScaledToFitACircleIsDrawnAtTheRatioOfTheirLengths) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  // Ten figures at the size that sets each 10 points wide, untracked.
  gd->textdefaults->trackTable = 0;
  const Metrics zero = measure(U"0", 20 * kPoint);
  ASSERT_EQ(zero.widths.size(), 1u);
  const auto size = static_cast<COORD>((int64_t{10} * kPoint * 10000 + zero.widths[0] - 1) / zero.widths[0]);
  const TextStream line = TextStream().size(size).chars(U"0000000000");
  // The same line is also set as plain text, because the line height and the natural width cannot
  // be read from the scaled one.
  Object *plainText = withText("1 5", line);
  Object *object = withText("1 1", line);
  ASSERT_NE(plainText, nullptr);
  ASSERT_NE(object, nullptr);
  const LineEntry natural = linesOf(plainText).at(0);
  const COORD height = natural.linebox.bottom - natural.linebox.top;
  // Ten figures of 10 points each. The ratio of 250 to 100 below rests on this, so the test stops
  // if the font gives anything else.
  ASSERT_EQ(natural.width, 100 * kPoint);
  // A circle of four curves, two units across; its box makes it 250 points
  // round.
  const std::string circle =
      "MOVETO 0 1 CURVETO 0 0.447715 0.447715 0 1 0 CURVETO 1.552285 0 2 0.447715 2 1 "
      "CURVETO 2 1.552285 1.552285 2 1 2 CURVETO 0.447715 2 0 1.552285 0 1";
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH " + circle + " TEXTMORPH ALONG SCALETOFIT TRUE OBJECTID " + idOf(object)),
            1);
  // The diameter is the length round divided by pi, 250 / 3.14159 or about 79.6 points, so the
  // unit circle mapped into this box has the length wanted.
  const auto across = static_cast<COORD>(std::llround(250.0 * kPoint / M_PI));
  CBBox box{kInch, kInch, kInch + across, kInch + across};
  // For an object along a path this attribute is the effect box and not the object's own box, so
  // it sizes the circle directly.
  const TagItem at[] = {{0x8000004Au, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  ASSERT_EQ(Mset_textobjattr(object, at), 1);
  object->flags |= TEXTOBJ_STALE;
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 1u);
  // The line entry keeps its natural width in spite of the scale, which is worked out when the
  // line is drawn, as the size scale below shows.
  EXPECT_EQ(lines[0].width, natural.width);
  const double grown = double(box.left) - lines[0].linebox.left;
  // Type at 250 % stands 2.5 natural line heights off the path, so the line box grows by that
  // much. Half a percent of a line height is allowed for the rounded diameter and box.
  EXPECT_NEAR(grown, 2.5 * height, 0.005 * height);
  EXPECT_NEAR(double(lines[0].linebox.bottom) - box.bottom, 2.5 * height, 0.005 * height);

  // The renderer's baseline path for the line, and its scale.
  TextObj &t = record(object);
  // The view is put together by hand the way a renderer would, and must describe the text as it
  // now stands: its bytes, their length and the lines just composed. Editing the object after this
  // point would leave it out of date.
  ContainerView view{};
  view.kind = TEXTKIND_TEXTOBJ;
  view.element = VLM_ParentLE(page1);
  view.page = page1;
  view.owner = object;
  view.text = t.text;
  view.end = static_cast<uint32_t>(talvenor::vlm::textBytes(t.text).length);
  view.lines = t.lines;
  view.linecount = static_cast<int32_t>(t.linecount);
  view.ownerdata[0] = object;
  PositionStruct *position = VLM_CreatePositionStruct(gd->measuringoutput, &view);
  ASSERT_NE(position, nullptr);
  // The event builds the path for the line set here, so this has to come before the call.
  position->line = static_cast<const LineEntry *>(t.lines->data);
  const TagItem context[] = {{0x80000002u, reinterpret_cast<uintptr_t>(position)}, {TAG_END, 0}};
  ASSERT_EQ(textstructevent_textobj(&view, TSTR_BUILDBASELINEPATH, context), 1u);
  EXPECT_NE(position->baselinepath, nullptr);
  // The scale is in ten-thousandths: 250 / 100 x 10000 = 25000. The slack of 50 is needed because
  // a flattened curve is a little shorter than the curve itself.
  EXPECT_NEAR(position->sizescale, 25000, 50) << "250 points over 100, curves flattened";
  // The release must run before the struct is freed, since the baseline path belongs to the text
  // object's handler; it also clears the pointer, so no use of the old path remains.
  EXPECT_EQ(textstructevent_textobj(&view, TSTR_RELEASE, context), 1u);
  EXPECT_EQ(position->baselinepath, nullptr);
  VLM_FreePositionStruct(position);
}

// The outlined effects warp the text's own outline as the warp functions
// warp it into the object box: BETWEEN between its first two subpaths and
// not at all with one; WARP into its shape by rows with DISTORTX and by
// columns without.
TEST_F(TextObjects, OutlinedEffectsWarpTheTextsOutlineByTheirPathAndSwitches) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  const TextStream body = TextStream().size(24 * kPoint).chars(U"Warped");
  // The same text set from the page's origin: its outline is the one the
  // effects start from.
  Object *unwarped = withText("0 0", body);
  ASSERT_NE(unwarped, nullptr);
  linesOf(unwarped);
  // This is the box that POSITION 1 1 3 2 gives each object below; the two must be kept the same,
  // or the expected outlines are warped into another place.
  const CBBox box{kInch, kInch, 3 * kInch, 2 * kInch};
  const std::string triangle = "MOVETO 0 0 LINETO 2 0 LINETO 0 1 CLOSEPATH";
  using Warp = std::function<int32_t(Object *, MHandle)>;
  // The number of columns picks the direction: 0 fills the shape by rows, as DISTORTX does, and 1
  // by columns. The box is captured by reference and outlives the functions made here.
  const auto inShape = [&box](int16_t columns) -> Warp {
    return [&box, columns](Object *g, MHandle path) { return VLM_PathInPath(g, &box, path, columns, 0, nullptr); };
  };
  // The path holds both guides in one run of elements, so each is cut out by its index, 0 for the
  // top and 1 for the bottom. The pieces point into the path's own bytes and are valid only while
  // it is unchanged.
  const Warp between = [&box](Object *g, MHandle path) {
    const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(path);
    const auto length = static_cast<uint32_t>(span.end - span.begin);
    const uint8_t *top = nullptr, *bottom = nullptr;
    uint32_t topLength = 0, bottomLength = 0;
    getbaselinepath(span.begin, length, 0, &top, &topLength, nullptr);
    getbaselinepath(span.begin, length, 1, &bottom, &bottomLength, nullptr);
    return VLM_PathBetweenPaths(g, &box, top, topLength, bottom, bottomLength, 0, 0, nullptr);
  };
  struct Case {
    const char *name;
    std::string words;
    Warp warp;
  } cases[] = {
      {"BETWEEN, one subpath", "MOVETO 0 0 LINETO 2 0 TEXTMORPH BETWEEN", [](Object *, MHandle) { return 1; }},
      {"BETWEEN, two subpaths", "MOVETO 0 0 LINETO 2 0 MOVETO 0 1 LINETO 2 1 TEXTMORPH BETWEEN", between},
      {"WARP with DISTORTX", triangle + " TEXTMORPH WARP DISTORTX TRUE", inShape(0)},
      {"WARP", triangle + " TEXTMORPH WARP", inShape(1)},
  };
  std::vector<std::vector<uint8_t>> made;
  for (const Case &c : cases) {
    Object *object = withText("1 1", body);
    ASSERT_NE(object, nullptr) << c.name;
    ASSERT_EQ(run("EditTextObj TEXTMORPHPATH " + c.words + " POSITION 1 1 3 2 OBJECTID " + idOf(object)), 1) << c.name;
    linesOf(object);
    Object *generated = generatedOf(object);
    ASSERT_NE(generated, nullptr) << c.name;
    // Each case warps a new clone, because the warp functions change the object given to them and
    // the next case needs the outline untouched.
    Object *expected = VLM_PathObjClone(unwarped, nullptr);
    ASSERT_NE(expected, nullptr) << c.name;
    EXPECT_EQ(c.warp(expected, record(object).path), 1) << c.name;
    // The elements are compared byte for byte, so types, flags and coordinates must all agree; a
    // result that is merely close fails.
    EXPECT_EQ(pathBytes(generated), pathBytes(expected)) << c.name;
    made.push_back(pathBytes(generated));
    // The clone was made without a parent, so no document will free it and the test deletes it
    // itself.
    VLM_ObjectEvent(expected, OBJEVENT_DELETE, TAG_END);
  }
  // Equal outlines would mean that the guides or the switch had been ignored on both sides of the
  // comparison, which the checks in the loop could not notice.
  EXPECT_NE(made[0], made[1]) << "two guides bend the outline";
  EXPECT_NE(made[2], made[3]) << "rows and columns fill the shape differently";
}

// The outline of set text keeps each glyph's own width: the text turned
// into a path spans its line, and the effects that bend it into the box
// by straight guides or a rectangle keep the glyphs' share of the width.
TEST_F(TextObjects, OutlinedTextKeepsEachGlyphsShareOfTheWidth) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  const TextStream body = TextStream().size(36 * kPoint).chars(U"MM");
  struct Extent {
    // Starting with the edges reversed lets the first point set both; no separate test for an
    // empty extent is needed while points are being added.
    double left = INFINITY, right = -INFINITY;
    double width() const { return right - left; }
  };
  // The x extent of the whole path and of its first subpath (the first
  // glyph's one contour).
  const auto extents = [](Object *path) {
    std::pair<Extent, Extent> out;
    const std::vector<uint8_t> bytes = pathBytes(path);
    const uint8_t *end = bytes.data() + bytes.size();
    int moves = 0;
    for (const uint8_t *at = bytes.data(); wholePathElement(at, end); at = nextPathElement(at, end)) {
      const uint16_t type = pathElementType(at);
      // A subpath begins at each MOVETO, so a count of 1 means that the walk is still in the first
      // one.
      if ((type & PATH_TYPEMASK) == PATH_MOVETO) ++moves;
      const uint32_t size = pathElementSize(type);
      // Elements of 4 bytes or fewer hold no points and are passed over; the size is unsigned, so
      // subtracting 4 from 2 would wrap to a huge count. Coordinates lie in x, y pairs, so
      // stepping by two visits the x values, control points included.
      for (uint32_t i = 0; size > 4 && i < (size - 4) / 4; i += 2) {
        const double x = pathCoord(at, i);
        out.first.left = std::min(out.first.left, x), out.first.right = std::max(out.first.right, x);
        if (moves == 1)
          out.second.left = std::min(out.second.left, x), out.second.right = std::max(out.second.right, x);
      }
    }
    return out;
  };

  // Plain text turned into a path spans its line but for the side
  // bearings at its ends.
  Object *plain = withText("1 1", body);
  ASSERT_NE(plain, nullptr);
  const std::vector<LineEntry> lines = linesOf(plain);
  ASSERT_EQ(lines.size(), 1u);
  Object *clone = VLM_PathObjClone(plain, nullptr);
  ASSERT_NE(clone, nullptr);
  const auto [whole, first] = extents(clone);
  VLM_ObjectEvent(clone, OBJEVENT_DELETE, TAG_END);
  // The outline may be narrower than the line by the blank margins at the two ends, for which a
  // tenth is allowed, but not wider.
  EXPECT_GT(whole.width(), 0.9 * lines[0].width);
  EXPECT_LE(whole.width(), 1.0 * lines[0].width);
  // Two equal letters take about half each. This measured share, not a plain 0.5, is what the
  // warped outlines are held to, since margins make it differ from half.
  const double share = first.width() / whole.width();
  EXPECT_GT(share, 0.35) << "the first of two glyphs takes about half the width";
  EXPECT_LT(share, 0.6);

  const std::string rectangle = "MOVETO 0 0 LINETO 2 0 LINETO 2 1 LINETO 0 1 CLOSEPATH";
  const std::string guides = "MOVETO 0 0 LINETO 2 0 MOVETO 0 1 LINETO 2 1";
  const std::string cases[] = {
      "MOVETO 0 0 LINETO 2 0 TEXTMORPH BETWEEN",
      guides + " TEXTMORPH BETWEEN",
      guides + " TEXTMORPH BETWEEN DISTORTX TRUE",
      guides + " TEXTMORPH BETWEEN BENDLINES TRUE",
      rectangle + " TEXTMORPH WARP",
      rectangle + " TEXTMORPH WARP DISTORTX TRUE",
  };
  for (const std::string &words : cases) {
    SCOPED_TRACE(words);
    Object *object = withText("1 1", body);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(run("EditTextObj TEXTMORPHPATH " + words + " POSITION 1 1 4 2 OBJECTID " + idOf(object)), 1);
    linesOf(object);
    Object *generated = generatedOf(object);
    ASSERT_NE(generated, nullptr);
    const auto [warped, glyph] = extents(generated);
    // A share does not depend on the size of the box, so the outline warped to 3 inches can be
    // compared with the natural one. Letters squeezed or spread unevenly would change it by more
    // than the 0.02 allowed.
    const double bent = glyph.width() / warped.width();
    EXPECT_GT(bent, 0.35) << "the first glyph keeps about half the box";
    EXPECT_NEAR(bent, share, 0.02);
  }
}

// ============================================================ editing

class TextObjectEdits : public TextObjects {
 protected:
  // Built anew for each edit from the record's present text handle, so callers do not carry one
  // over to another object. The last member, left null, is not needed by these edits.
  TextEdit editOf(Object *object) {
    return TextEdit{TEXTKIND_TEXTOBJ, VLM_ParentLE(object), record(object).text, object, nullptr};
  }
  // The offsets are byte offsets into the item stream, not character counts. They agree in these
  // tests where the text is plain letters, but a command before the text shifts them. Equal
  // offsets make a caret.
  TextSelect *selectOn(Object *object, uint32_t start, uint32_t end) {
    TextEdit edit = editOf(object);
    return reinterpret_cast<TextSelect *>(
        VLM_TextEditEvent(&edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END));
  }
  // Commands are left out, so the result can be compared with plain strings. Characters are cut to
  // one byte, which suits the ASCII text used here.
  static std::string plain(Object *object) {
    std::string out;
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(record(object).text);
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    talvenor::vlm::TextItem item{};
    while (talvenor::vlm::nextTextItem(cursor, left, item))
      if (item.character) out.push_back(static_cast<char>(item.character));
    return out;
  }
};

TEST_F(TextObjectEdits, AnInsertionAtACaretSelectsTheInsertedBytes) {
  Object *object = withText("1 1", TextStream().chars(U"abcdef"));
  ASSERT_NE(object, nullptr);
  TextSelect *caret = selectOn(object, 3, 3);
  TextSelect *before = selectOn(object, 1, 3);
  TextSelect *from = selectOn(object, 3, 5);
  ASSERT_NE(caret, nullptr);
  TextEdit edit = editOf(object);
  const uint8_t bytes[] = {'x', 'y', 'z'};
  // Three bytes go in at offset 3. An end at or past the offset moves on by 3, so 3-3 becomes 3-6
  // and 1-3 becomes 1-6; a start moves only when it lies past the offset, so 3-5 keeps its 3.
  ASSERT_EQ(VLM_TextEditEvent(&edit, TEE_INSERTTEXT, TEETAG_Offset, 3, TEETAG_Data, bytes, TEETAG_Length, 3, TAG_END),
            1u);
  EXPECT_EQ(plain(object), "abcxyzdef");
  EXPECT_EQ(caret->start, 3u);
  EXPECT_EQ(caret->end, 6u);
  EXPECT_EQ(before->end, 6u) << "an end at the offset grows";
  EXPECT_EQ(from->start, 3u) << "a start at the offset stays";
  EXPECT_TRUE(object->flags & TEXTOBJ_STALE);
}

TEST_F(TextObjectEdits, ADeletionPullsOffsetsInsideItToItsStart) {
  Object *object = withText("1 1", TextStream().chars(U"0123456789abcdefghijklmn"));
  ASSERT_NE(object, nullptr);
  linesOf(object);
  TextObj &t = record(object);
  ASSERT_GE(t.linecount, 1u);
  auto *line = static_cast<LineEntry *>(t.lines->data);
  // The line is given offsets by hand so that it falls wholly inside the deleted range, which a
  // composed one-line text could not provide.
  line->start = 4, line->end = 8;
  TextSelect *select = selectOn(object, 5, 20);
  TextEdit edit = editOf(object);
  // Bytes 2 to 11 go. The selection's start at 5 and both ends of the line lie inside and fall
  // back to 2, leaving the line empty; the selection's end at 20 lies beyond and becomes 20 - 10 =
  // 10.
  ASSERT_EQ(VLM_TextEditEvent(&edit, TEE_DELETETEXT, TEETAG_Offset, 2, TEETAG_Length, 10, TAG_END), 1u);
  EXPECT_EQ(select->start, 2u);
  EXPECT_EQ(select->end, 10u);
  EXPECT_EQ(line->start, 2u);
  EXPECT_EQ(line->end, 2u);
  EXPECT_EQ(plain(object), "01cdefghijklmn");
}

TEST_F(TextObjectEdits, UndoAndRedoOfAnInsertionRestoreTextLinesAndSelections) {
  Object *object = withText("1 1", TextStream().chars(U"abcdef"));
  ASSERT_NE(object, nullptr);
  linesOf(object);
  TextSelect *select = selectOn(object, 4, 5);
  // Passing this capture with the edit is what makes it undoable; it has to be closed before Undo
  // can take the step back.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "test");
  ASSERT_NE(capture, nullptr);
  TextEdit edit = editOf(object);
  const uint8_t bytes[] = {'1', '2'};
  ASSERT_EQ(VLM_TextEditEvent(&edit, TEE_INSERTTEXT, TEETAG_Offset, 2, TEETAG_Data, bytes, TEETAG_Length, 2,
                              TEETAG_Capture, capture, TAG_END),
            1u);
  VLM_EndUndoCapture(capture);
  // The pointer goes to the live line entry, not a copy from linesOf, so it shows the offsets
  // being corrected in place by the edit and by Undo with no composition between.
  const LineEntry *line = static_cast<const LineEntry *>(record(object).lines->data);
  EXPECT_EQ(line->end, 8u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(plain(object), "abcdef");
  EXPECT_EQ(select->start, 4u);
  EXPECT_EQ(select->end, 5u);
  EXPECT_EQ(line->end, 6u);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(plain(object), "ab12cdef");
  // Redo must move the offsets again as the edit did: the insertion of 2 at offset 2 takes 4-5 to
  // 6-7.
  EXPECT_EQ(select->start, 6u);
  EXPECT_EQ(select->end, 7u);
}

TEST_F(TextObjectEdits, EditsOutsideTheTextAreRefused) {
  Object *object = withText("1 1", TextStream().chars(U"abc"));
  ASSERT_NE(object, nullptr);
  TextEdit edit = editOf(object);
  const uint8_t bytes[] = {'x'};
  // The text is 3 bytes long. Offset 4 is past its end, and the deletion from 2 of 2 bytes would
  // reach 4, so both are refused whole and nothing is cut down to fit.
  EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_INSERTTEXT, TEETAG_Offset, 4, TEETAG_Data, bytes, TEETAG_Length, 1, TAG_END),
            0u);
  EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_DELETETEXT, TEETAG_Offset, 2, TEETAG_Length, 2, TAG_END), 0u);
  EXPECT_EQ(VLM_TextEditEvent(&edit, TEE_DELETETEXT, TEETAG_Offset, 2, TAG_END), 0u) << "no length";
  EXPECT_EQ(plain(object), "abc");
}

TEST_F(TextObjectEdits, GetPositionNamesTheKindAndTheObjectAsItsOneContainer) {
  Object *object = withText("1 1", TextStream().chars(U"abc"));
  ASSERT_NE(object, nullptr);
  TextSelect *select = selectOn(object, 1, 2);
  // Seven letters and the terminator fill these 8 bytes exactly, so a longer kind name would need
  // a larger array.
  char name[8] = {};
  int32_t containers = 0;
  Object *frame = nullptr;
  ASSERT_EQ(VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_KindName, name, TSETAG_ContainerCount, &containers,
                                TSETAG_StartFrame, &frame, TAG_END),
            1u);
  EXPECT_STREQ(name, "TEXTOBJ");
  EXPECT_EQ(containers, 1);
  EXPECT_EQ(frame, object);
}

TEST_F(TextObjectEdits, ScriptEditingWorksInATextObject) {
  Object *object = withText("1 1", TextStream().chars(U"Hello"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("SelectText INOBJECT " + idOf(object)), 1) << errorText();
  ASSERT_EQ(TV_CountNodes(document->textselections), 1);
  EXPECT_EQ(static_cast<TextSelect *>(TV_FirstNode(document->textselections))->kind, TEXTKIND_TEXTOBJ);
  // Selecting into the object leaves the insertion point at the start of its text, so these words
  // land before "Hello".
  ASSERT_EQ(run("Insert \"Oh \""), 1) << errorText();
  ASSERT_EQ(run("TextCursor EOL"), 1) << errorText();
  ASSERT_EQ(run("Insert \" there\""), 1) << errorText();
  EXPECT_EQ(plain(object), "Oh Hello there");
  // The object is selected again so that the search starts from a known place, as the insertions
  // have moved the cursor to the end.
  ASSERT_EQ(run("SelectText INOBJECT " + idOf(object)), 1) << errorText();
  ASSERT_EQ(run("ReplaceText FIND Hello REPLACE Bye ALL"), 1) << errorText();
  EXPECT_EQ(plain(object), "Oh Bye there");
}

// A range from the middle of the first line to the middle of the third,
// highlighted by the text tool: the first line from the start to its right
// edge, the second whole, the third from its left edge to the end.
TEST_F(TextObjectEdits, TheHighlightOfAThreeLineRangeCoversItsSpans) {
  if (!openWindow()) GTEST_SKIP() << "the test window has no host window";
  Object *object = withText("1 1", TextStream()
                                       .size(24 * kPoint)
                                       .chars(U"First line")
                                       .command(TEXT_NEWLINE, 5)
                                       .chars(U"The second line")
                                       .command(TEXT_NEWLINE, 5)
                                       .chars(U"The third"));
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 3u);
  // A selected object draws handles, and their pixels would be mixed up with those of the
  // highlight.
  ASSERT_EQ(run("SelectObject NONE"), 1);
  const auto middle = [](const CBBox &b) { return (b.top + b.bottom) / 2; };
  const auto across = [](const CBBox &b, int percent) {
    // The percentage is taken in 64 bits, because an extent in page units times 95 can pass what
    // 32 bits hold.
    return static_cast<COORD>(b.left + int64_t{b.right - b.left} * percent / 100);
  };
  // "First| line" to "The |third".
  struct Spot {
    const char *name;
    COORD x, y;
    bool covered;
  } spots[] = {
      {"first line, before the start", across(lines[0].linebox, 15), middle(lines[0].linebox), false},
      {"first line, after the start", across(lines[0].linebox, 85), middle(lines[0].linebox), true},
      {"second line, its left", across(lines[1].linebox, 5), middle(lines[1].linebox), true},
      {"second line, its right", across(lines[1].linebox, 95), middle(lines[1].linebox), true},
      {"third line, before the end", across(lines[2].linebox, 15), middle(lines[2].linebox), true},
      {"third line, after the end", across(lines[2].linebox, 85), middle(lines[2].linebox), false},
  };
  VLM_DamageDWindow(window);
  std::vector<uint32_t> before;
  // These are the pixels without a selection. The test then asks only whether each one changed, so
  // it holds whether a spot falls on paper or on a letter.
  for (const Spot &s : spots) before.push_back(shown(s.x, s.y));

  namespace driver = talvenor::host::test;
  driver::SetClockMode(driver::ClockMode::Manual);              // no blink
  // Selection offsets count the bytes of the size command too, so the offset after "First" is its
  // length plus 5. The third line has no command of its own, and its start plus 4 comes right
  // after "The ".
  const uint32_t head = TextStream().size(24 * kPoint).size();  // the size command before the text
  ASSERT_NE(selectOn(object, head + 5, lines[2].start + 4), nullptr);
  // The tool is left before the mode changes and entered after, so that the old tool clears up
  // under its own mode and the text tool sets up its highlight.
  VLM_LeaveTool(window);
  window->toolmode = window->mousemode = TOOL_TEXT;
  VLM_EnterTool(window);
  VLM_DamageDWindow(window);
  driver::RunUntilIdle();
  EXPECT_EQ(VLM_TestTextCaretShown(window), 1);
  for (size_t i = 0; i < std::size(spots); ++i)
    EXPECT_EQ(shown(spots[i].x, spots[i].y) != before[i], spots[i].covered) << spots[i].name;
  VLM_LeaveTool(window);
  // The manual clock is shared by the whole host, so it is put back or later tests would wait on
  // timers that do not run.
  driver::SetClockMode(driver::ClockMode::RealTime);
}

// ====================================================== kind handlers

TEST_F(TextObjects, ScalingPlainTextDoublesItsTypeAlongTextScalesOnlyItsPath) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *plainText = withText("1 1", TextStream().size(12 * kPoint).chars(U"Scale"));
  Object *along = withText("1 3", TextStream().size(12 * kPoint).chars(U"Scale"));
  ASSERT_NE(plainText, nullptr);
  ASSERT_NE(along, nullptr);
  // The path gives ALONG something to follow; without one the mode would not be taken, and both
  // objects would be scaled as plain text.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 0 TEXTMORPH ALONG OBJECTID " + idOf(along)), 1);
  linesOf(plainText), linesOf(along);
  for (Object *object : {plainText, along}) {
    TM2D *map = TV_CreateTM2D(vlmApp);
    TM2D *scale = TV_CreateTM2D(vlmApp);
    // The factors are given as fractions, 2/1 across and 2/1 down. An even scale changes the size
    // alone, so 12 points should become 24.
    TV_ScaleTM2D(scale, 2, 1, 2, 1);
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_TM2D, map, OBJTAG_ScaleTM2D, scale, TAG_END), 1u);
    TV_FreeTM2D(map), TV_FreeTM2D(scale);
  }
  EXPECT_EQ(inForce(plainText, TEXT_TYPESIZE, 0), 24u * kPoint);
  // The full list is checked here, so a second size command put in by the scaling would be caught
  // as well as a changed value.
  EXPECT_EQ(commandValues(along, TEXT_TYPESIZE), std::vector<uint32_t>{12u * kPoint});
}

TEST_F(TextObjects, NudgingMovesTheDrawnLinesWithoutComposing) {
  Object *object = withText("1 1", TextStream().chars(U"Nudge"));
  ASSERT_NE(object, nullptr);
  const std::vector<LineEntry> before = linesOf(object);
  ASSERT_FALSE(before.empty());
  COORD offset[2] = {kInch, kInch / 2};
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, TAG_END), 1u);
  EXPECT_FALSE(object->flags & TEXTOBJ_STALE);
  // The entries are read directly rather than through linesOf, which makes it plain that the nudge
  // itself moved them; the lines in the earlier copy give the old places.
  const auto *after = static_cast<const LineEntry *>(record(object).lines->data);
  EXPECT_EQ(after->linebox.left, before[0].linebox.left + kInch);
  EXPECT_EQ(after->linebox.top, before[0].linebox.top + kInch / 2);
  EXPECT_EQ(record(object).x1, 2 * kInch);
}

TEST_F(TextObjects, TheBoxAttributeAnswersTheEffectBoxOnlyAlongAPath) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Box"));
  ASSERT_NE(object, nullptr);
  CBBox box{};
  // The attribute's value is the address that the answer is written to, so one tag list serves
  // both questions and the box holds the newest answer.
  const TagItem ask[] = {{0x8000004Au, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  ASSERT_EQ(Mget_textobjattr(object, ask), 1);
  EXPECT_EQ(box.left, record(object).x1);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50 TEXTMORPH ALONG OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(Mget_textobjattr(object, ask), 1);
  EXPECT_EQ(box.right - box.left, 2 * kInch);
  EXPECT_EQ(box.bottom - box.top, kInch);
}

TEST_F(TextObjects, DataWrittenIntoANewObjectIsSetAtItsFirstComposition) {
  // Made through the host function instead of a command, the object must start out stale by
  // itself; unlike withText, this test does not set the flag.
  Object *object = Mnew_textobj(page1, kInch, kInch, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->flags & TEXTOBJ_STALE);
  const TextStream body = TextStream().chars(U"Plug-in text");
  ASSERT_EQ(Mwrite_textobjdata(object, body.bytes().data(), body.size()), 1);
  const std::vector<LineEntry> lines = linesOf(object);
  ASSERT_EQ(lines.size(), 1u);
  // The line ends at the last byte written, so none of the data was dropped or left outside the
  // lines.
  EXPECT_EQ(lines[0].end, body.size());
  EXPECT_GT(record(object).x2, kInch);
}

// The text object goes with the last segment of its effect path: through
// DeletePoint in an undo step that brings it back, and through the event
// without a capture, freed at once.
TEST_F(TextObjects, DeletingTheLastEffectPathSegmentDeletesTheObject) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  ASSERT_EQ(run("SetUndoLevels 8"), 1);
  for (const bool throughCommand : {true, false}) {
    Object *object = withText("1 1", TextStream().chars(U"Along"));
    ASSERT_NE(object, nullptr);
    const std::string number = idOf(object), id = " OBJECTID " + number;
    ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 TEXTMORPH ALONG" + id), 1);
    // Index 1 is the second and last point of this path, and taking it away leaves a single point
    // with no segment.
    ASSERT_EQ(run("SelectPoint POINTINDEX 1" + id), 1) << errorText();
    if (throughCommand) {
      ASSERT_EQ(run("DeletePoint"), 1) << errorText();
      EXPECT_EQ(talvenor::vlm::objectOfId(number.c_str()), nullptr) << "the object went with its last segment";
      ASSERT_EQ(run("Undo"), 1);
      // Getting the same pointer back shows that the undo step kept the object itself instead of
      // freeing it, so the record can be read again through it.
      ASSERT_EQ(talvenor::vlm::objectOfId(number.c_str()), object);
      EXPECT_EQ(elementCount(record(object).path), 2);
      EXPECT_EQ(record(object).mode, TEXTMORPH_ALONG);
      continue;
    }
    OBEntry *entry = nullptr;
    // The body is empty on purpose: the walk moves entry along with the object and stops when it
    // reaches the one wanted, and that entry, which holds the selected point, is what the event
    // needs.
    for (Object *o = VLM_FirstObject(document->selection, &entry); o && o != object; o = VLM_NextObject(&entry)) {
    }
    ASSERT_NE(entry, nullptr);
    // With no capture to hold the object, the pointer is dead after this call. The check that
    // follows therefore looks it up by the number saved earlier.
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_DELETEPOINT, OBJTAG_Data, entry, TAG_END), 1u);
    EXPECT_EQ(talvenor::vlm::objectOfId(number.c_str()), nullptr) << "no capture: freed at once";
  }
}

// The colour list of a text object holds the colours its text is set in,
// then its own fill's.
TEST_F(TextObjects, TheColourListHoldsTheTextsColoursAndTheObjectsPaint) {
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1);
  // The name is stored with its length in front, 3 and then the letters. A different name needs
  // its first byte changed to match.
  const std::vector<uint8_t> name{3, 'R', 'e', 'd'};
  const std::vector<uint8_t> reference = TextStream().command(STYLETAG_COLOR, 0, name).bytes();
  // The reference is nested: its length goes into one byte before it, so it must stay under 256
  // bytes, and the whole is then wrapped in a colour command inside a fill command.
  std::vector<uint8_t> colour{1, static_cast<uint8_t>(reference.size())};
  colour.insert(colour.end(), reference.begin(), reference.end());
  const std::vector<uint8_t> fill = TextStream().command(FSD_COLOR, 0, colour).bytes();
  // The fill command stands between the letters, so "a" is set in the default black and "b" in
  // Red, which gives the order the list is expected to have.
  Object *object = withText("1 1", TextStream().chars(U"a").command(FSD_FILL, 0, fill).chars(U"b"));
  ASSERT_NE(object, nullptr);
  // The object's own fill counts toward the list only when it is filled, and setting the flag
  // makes its black a duplicate that must not be listed twice.
  object->flags |= OBFLAG_FILLED;
  List *list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_COLORLIST, OBJTAG_Data, list, TAG_END), 1u);
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    names.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  TV_FreeList(list);
  ColorEdit black{};
  VLM_DefaultBlackColor(&black);
  EXPECT_EQ(names, (std::vector<std::string>{generatecolorname(&black), "Red"}))
      << "the text's two colours; the fill's black is there already";
}

// An object callback reaches the outline a WARP text object made, once the
// object itself said to go on.
TEST_F(TextObjects, AnObjectCallbackGoesOnToTheGeneratedOutline) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Warp"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 2 0 LINETO 0 1 CLOSEPATH TEXTMORPH WARP "
                "POSITION 1 1 3 2 OBJECTID " +
                idOf(object)),
            1);
  linesOf(object);
  ASSERT_NE(generatedOf(object), nullptr);
  // Both are static because the callback is a plain function pointer, and a lambda that becomes
  // one cannot capture. They are reset for each round below.
  static std::vector<Object *> called;
  static int32_t answer;
  const ObjectCallback note = [](Object *o, const TagItem *) {
    called.push_back(o);
    return answer;
  };
  for (const int32_t given : {1, 0}) {
    called.clear();
    answer = given;
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_OBJECTCALLBACK, OBJTAG_Callback, note, TAG_END),
              static_cast<uintptr_t>(given));
    // An answer of 1 lets the call go on to the outline after the object; 0 stops it at the
    // object. The order in the list is checked along with its members.
    const std::vector<Object *> expected =
        given ? std::vector<Object *>{object, generatedOf(object)} : std::vector<Object *>{object};
    EXPECT_EQ(called, expected) << "answered " << given;
  }
}

// The reshape tool shows an ALONG object's effect path where its points
// are edited, over the effect box, with a handle on each point and a mark
// on the selected one.
TEST_F(TextObjects, TheReshapeToolShowsTheEffectPathOverTheEffectBox) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  if (!openWindow()) GTEST_SKIP() << "the test window has no host window";
  Object *object = withText("1 1", TextStream().size(12 * kPoint).chars(U"Al"));
  ASSERT_NE(object, nullptr);
  // From (1, 1) to (3, 2) inches on the page once mapped onto the effect
  // box; the box of the lines lies a line height outside.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50 TEXTMORPH ALONG OBJECTID " + idOf(object)), 1);
  linesOf(object);
  // Three nearby pixels are read for each place, at the point itself, to its right and below, so
  // that a handle is noticed even if its middle looks like what was there before.
  const auto spot = [&](double x, double y) {
    talvenor::host::test::RunUntilIdle();
    return std::vector<uint32_t>{shown(COORD(x * kInch), COORD(y * kInch)),
                                 shown(COORD(x * kInch) + 25400, COORD(y * kInch)),
                                 shown(COORD(x * kInch), COORD(y * kInch) + 25400)};
  };
  // The first two are the ends of the path and the third is the middle of the segment, which shows
  // that the path is drawn between its handles.
  const std::pair<double, double> points[] = {{1, 1}, {3, 2}, {2, 1.5}};
  ASSERT_EQ(run("SelectObject NONE"), 1);
  VLM_DamageDWindow(window);
  // The reference is taken with nothing selected, before the tool changes, so every later
  // difference comes from the selection and the reshape tool.
  std::vector<std::vector<uint32_t>> paper;
  for (const auto &[x, y] : points) paper.push_back(spot(x, y));
  ASSERT_EQ(run("SelectObject OBJECTID " + idOf(object)), 1) << errorText();
  VLM_LeaveTool(window);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  VLM_EnterTool(window);
  VLM_DamageDWindow(window);
  std::vector<std::vector<uint32_t>> handled;
  for (size_t i = 0; i < std::size(points); ++i) {
    handled.push_back(spot(points[i].first, points[i].second));
    EXPECT_NE(handled[i], paper[i]) << "at " << points[i].first << ", " << points[i].second << " inches";
  }
  // The path's end selected: its mark is added where its handle is.
  ASSERT_EQ(run("SelectPoint POINTINDEX 1 OBJECTID " + idOf(object)), 1) << errorText();
  EXPECT_NE(spot(3, 2), handled[1]) << "the selected point is marked";
  // The point that was not selected must look as before; otherwise the change at the other end
  // could come from a general redraw.
  EXPECT_EQ(spot(1, 1), handled[0]);
}

// ==================================================== effect commands

TEST_F(TextObjects, EffectPathCommandsNeedItemOne) {
  ASSERT_NO_FATAL_FAILURE(installEffects(false));
  Object *object = withText("1 1", TextStream().chars(U"x"));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(run("ClearTextMorphPath OBJECTID " + idOf(object)), 0);
}

// The ellipse the text is warped into leaves in the command's undo step:
// Undo brings it back and the text object's path and mode with it.
TEST_F(TextObjects, MakeTextMorphPathWarpsTextIntoAShapeAndUndoBringsTheShapeBack) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  ASSERT_EQ(run("SetUndoLevels 8"), 1);
  Object *object = withText("1 1", TextStream().chars(U"Warp me"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("DrawEllipse 3 3 1 0.5"), 1) << errorText();
  const std::string ellipseId = std::to_string(resultInt());
  ASSERT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + idOf(object) + " " + ellipseId), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::objectOfId(ellipseId.c_str()), nullptr) << "consumed";
  EXPECT_EQ(record(object).mode, TEXTMORPH_WARP);
  EXPECT_GT(elementCount(record(object).path), 0);
  EXPECT_TRUE(object->flags & OBFLAG_FILLED);
  // The ellipse is centred at 3 inches with a radius of 1 across, so its left edge and the box's
  // lie at 2. A tenth of a point is allowed because the box is taken from a curved outline.
  EXPECT_NEAR(record(object).x1, 2 * kInch, kPoint / 10) << "the box is the outline's";
  // One Undo has to restore the shape, the mode and the path together; with separate steps the
  // ellipse would be back while the text was still warped.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_NE(talvenor::vlm::objectOfId(ellipseId.c_str()), nullptr) << "back";
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(elementCount(record(object).path), 0);
}

TEST_F(TextObjects, MakeTextMorphPathNeedsATextObjectAndTwoTargets) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Alone"));
  ASSERT_NE(object, nullptr);
  // One text object with no shape to go with it is refused, and so are two shapes without a text
  // object further down. In the second case the boxes must both survive.
  EXPECT_EQ(run("MakeTextMorphPath OBJECTID " + idOf(object)), 0);
  Object *a = drawBox("1 1 2 2"), *b = drawBox("3 3 4 4");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + idOf(a) + " " + idOf(b)), 0);
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(a).c_str()), a) << "nothing consumed";
}

TEST_F(TextObjects, ReleaseAndClearResetTheEffect) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Along"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // With no words after it the path is left empty. The mode and fill flag are then set by hand to
  // get an object that is marked as warped but has no outline to release.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH" + id), 1);
  object->flags |= OBFLAG_FILLED;
  record(object).mode = TEXTMORPH_WARP;
  ASSERT_EQ(run("ReleaseTextMorphPath" + id), 1);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(record(object).path, nullptr);
  EXPECT_FALSE(object->flags & OBFLAG_FILLED);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 TEXTMORPH ALONG" + id), 1);
  // Counted after the edit and just before the release, so the increase of one can come only from
  // the path object that the release makes and selects.
  const size_t before = TV_CountNodes(document->selection);
  ASSERT_EQ(run("ReleaseTextMorphPath" + id), 1);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
  EXPECT_EQ(TV_CountNodes(document->selection), before + 1) << "the released path is selected";
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 TEXTMORPH ALONG" + id), 1);
  // Clearing differs from releasing in what becomes of the path: it is dropped, while the text
  // object ends up in the same state.
  ASSERT_EQ(run("ClearTextMorphPath" + id), 1);
  EXPECT_EQ(record(object).path, nullptr);
  EXPECT_EQ(record(object).mode, TEXTMORPH_NONE);
}

TEST_F(TextObjects, AddTextMorphPointMakesAPathFirstAndAddsThePoint) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1", TextStream().chars(U"Point"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // The object has no path yet, so this command has to make one before it can add to it. The count
  // of 2 at the end shows that nothing else was put in beside the two points.
  ASSERT_EQ(run("AddTextMorphPoint MOVETO 1 1" + id), 1) << errorText();
  ASSERT_EQ(run("AddTextMorphPoint LINETO 2 1" + id), 1) << errorText();
  EXPECT_EQ(elementCount(record(object).path), 2);
}

// Only a plain text object becomes WARP text; one with an effect keeps it
// and takes the shape as its path.
TEST_F(TextObjects, MakeTextMorphPathTurnsOnlyPlainTextIntoWarpText) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  struct Case {
    const char *effect;  // EditTextObj words before, or none
    uint16_t mode;
  } cases[] = {{"", TEXTMORPH_WARP},
               {"TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 TEXTMORPH ALONG", TEXTMORPH_ALONG},
               {"TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 MOVETO 0 1 LINETO 1 1 TEXTMORPH BETWEEN", TEXTMORPH_BETWEEN}};
  for (const Case &c : cases) {
    Object *object = withText("1 1", TextStream().chars(U"Shape me"));
    ASSERT_NE(object, nullptr) << c.effect;
    // The first case has no words: the object stays plain, and it is the one expected to become
    // WARP.
    if (*c.effect) {
      ASSERT_EQ(run(std::string("EditTextObj ") + c.effect + " OBJECTID " + idOf(object)), 1);
    }
    ASSERT_EQ(run("DrawEllipse 3 3 1 0.5"), 1) << errorText();
    const std::string ellipse = std::to_string(resultInt());
    ASSERT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + idOf(object) + " " + ellipse), 1) << errorText();
    EXPECT_EQ(record(object).mode, c.mode) << c.effect;
    EXPECT_EQ(talvenor::vlm::objectOfId(ellipse.c_str()), nullptr) << c.effect;
    // The longest path given above, BETWEEN's two guides, has 4 elements, so more than 4 proves
    // that the ellipse replaced the path and was not ignored.
    EXPECT_GT(elementCount(record(object).path), 4) << c.effect << ": the ellipse's curves";
  }
}

// Of two text objects the rearmost takes the other's glyph outlines as its
// path, whatever order the targets are named in, and the other goes.
TEST_F(TextObjects, MakeTextMorphPathOnTwoTextObjectsGivesTheRearmostTheOthersGlyphs) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *rear = withText("1 1", TextStream().size(24 * kPoint).chars(U"Rear"));
  Object *front = withText("1 3", TextStream().size(72 * kPoint).chars(U"O"));
  ASSERT_NE(rear, nullptr);
  ASSERT_NE(front, nullptr);
  const std::string frontId = idOf(front);
  // The front object is named first on purpose. If the order of the ids decided, it would survive
  // and the rear one would be consumed.
  ASSERT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + frontId + " " + idOf(rear)), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::objectOfId(frontId.c_str()), nullptr) << "consumed";
  EXPECT_EQ(record(rear).mode, TEXTMORPH_WARP);
  // An "O" is two closed curves: more than a rectangle's six elements.
  int moves = 0;
  const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(record(rear).path);
  for (const uint8_t *at = span.begin; at && at < span.end;) {
    uint16_t type = 0;
    std::memcpy(&type, at, 2);
    // Each contour opens with one MOVETO, so counting them counts the contours. The element sizes
    // are the ones elementCount uses and have to be kept in step with it.
    if ((type & PATH_TYPEMASK) == PATH_MOVETO) ++moves;
    at += (type & PATH_TYPEMASK) == PATH_CURVETO      ? 28
          : (type & PATH_TYPEMASK) == PATH_CLOSECURVE ? 20
          : (type & PATH_TYPEMASK) <= PATH_LINETO     ? 12
                                                      : 2;
  }
  EXPECT_EQ(moves, 2) << "the glyph's two contours";
  EXPECT_GT(elementCount(record(rear).path), 6);
}

// With only a text object selected, ALERT tells the user that the command
// needs a text object and a shape; without it nothing is shown.
TEST_F(TextObjects, MakeTextMorphPathWithOneObjectAlertsOnlyWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  window = VLM_TestOpenDWindow(document, 400, 300, 1000);
  ASSERT_NE(window, nullptr);
  Object *object = withText("1 1", TextStream().chars(U"Alone"));
  ASSERT_NE(object, nullptr);
  // Neither command below names a target, so both work on the selection. This makes sure that it
  // holds the one text object and nothing more.
  ASSERT_EQ(selected(), std::vector<Object *>{object});
  struct Seen {
    int count = 0;
    int32_t type = 0;
    std::string message;
  } seen;
  // The hook answers 1 in place of the user, so no dialog waits for a click. It cannot capture, so
  // the record of what was shown reaches it through the data pointer.
  TV_TestSetAlertAnswer(
      [](int32_t type, const char *message, const char *, void *data) {
        auto &s = *static_cast<Seen *>(data);
        ++s.count, s.type = type, s.message = message ? message : "";
        return 1;
      },
      &seen);
  for (const bool alert : {true, false}) {
    // Cleared for each round, so that the second one cannot pass or fail on what the first left
    // behind.
    seen = Seen{};
    EXPECT_EQ(run(alert ? "MakeTextMorphPath ALERT" : "MakeTextMorphPath"), 0);
    EXPECT_EQ(seen.count, alert ? 1 : 0);
    if (alert) {
      EXPECT_EQ(seen.type, 2);
      EXPECT_FALSE(seen.message.empty());
    }
  }
  // The hook holds the address of a local, so it is taken out before the test returns and an alert
  // in a later test cannot write through it.
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(record(object).path, nullptr) << "nothing changed";
}

// A point given on the page lands there on a turned object: its path units
// mapped through the effect box and the object's turn give the point back.
TEST_F(TextObjects, AddTextMorphPointOnATurnedObjectLandsUnderThePagePoint) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *object = withText("1 1 ROTATE 30", TextStream().chars(U"Turned"));
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50 TEXTMORPH ALONG" + id), 1);
  // If the turn were lost, the mapping to the page would be trivial and the checks below would
  // pass without testing it.
  ASSERT_NE(object->angle1, 0);
  linesOf(object);  // the box and the centre it turns about as composed
  // A quarter of the way into the effect box, inside the path's bounds
  // (where the mapping stays as it is) and away from the centre it turns
  // about.
  const TextObj &t = record(object);
  TM2D *page = VLM_CreateObjectPageTM2D(object);
  ASSERT_NE(page, nullptr);
  COORD x = 0, y = 0;
  // A quarter of the effect box is half an inch in from its left and a quarter inch down from its
  // top, then turned with the object to find the page point a user would click.
  TV_ApplyTM2D(page, &x, &y, t.effectbox.left + (t.effectbox.right - t.effectbox.left) / 4,
               t.effectbox.top + (t.effectbox.bottom - t.effectbox.top) / 4);
  TV_FreeTM2D(page);
  char words[96];
  // The command takes inches, so the page units are divided by kInch; six decimals keep the
  // rounding of the text well below the tolerance used at the end.
  std::snprintf(words, sizeof words, "AddTextMorphPoint LINETO %.6f %.6f", double(x) / kInch, double(y) / kInch);
  ASSERT_EQ(run(words + id), 1) << errorText();
  ASSERT_EQ(elementCount(t.path), 3);
  const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(t.path);
  COORD added[2] = {};
  // The new point is the third element: two elements of 12 bytes come before it, and its own head
  // takes 4 more.
  std::memcpy(added, span.begin + 24 + 4, sizeof added);
  // 100 units of the path fill 2 inches: an inch of the page is 50 units.
  EXPECT_NEAR(added[0], 25 * kInch, 50 * 4);
  // Half an inch times 50 gives 25 units across and a quarter inch times 50 gives 12.5 down. An
  // error of 4 page units grows by the same factor, hence 50 * 4.
  EXPECT_NEAR(added[1], 25 * kInch / 2, 50 * 4);
  TM2D *back = VLM_CreateObjectPageTM2D(object);
  TM2D *effect = textobjEffectMap(object);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(effect, nullptr);
  COORD px = 0, py = 0;
  // The effect map comes first, from path units to the object's box, and the object's turn second;
  // in the other order the turn would be applied to path units.
  TV_ApplyTM2D(effect, &px, &py, added[0], added[1]);
  TV_ApplyTM2D(back, &px, &py, px, py);
  TV_FreeTM2D(back), TV_FreeTM2D(effect);
  EXPECT_NEAR(px, x, 4);
  EXPECT_NEAR(py, y, 4);
}

// ============================================================== export

// A page with text along a circle, text warped into an ellipse and plain
// text exports to a sound PDF file whose text reads the plain and the
// along texts; the warped text is outlines.
TEST_F(TextObjects, APageOfTheThreeEffectsExportsToPDF) {
  ASSERT_NO_FATAL_FAILURE(installEffects());
  Object *plainText = withText("1 1", TextStream().size(14 * kPoint).chars(U"Plainly"));
  Object *along = withText("1 3", TextStream().size(14 * kPoint).chars(U"Circling"));
  Object *warped = withText("4 6", TextStream().size(14 * kPoint).chars(U"Squeezed"));
  ASSERT_NE(plainText, nullptr);
  ASSERT_NE(along, nullptr);
  ASSERT_NE(warped, nullptr);
  // A circle two inches across whose path starts at its top, going right.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 1 0 CURVETO 1.552285 0 2 0.447715 2 1 "
                "CURVETO 2 1.552285 1.552285 2 1 2 CURVETO 0.447715 2 0 1.552285 0 1 "
                "CURVETO 0 0.447715 0.447715 0 1 0 TEXTMORPH ALONG OBJECTID " +
                idOf(along)),
            1);
  ASSERT_EQ(run("DrawEllipse 5 7 1.5 0.75"), 1) << errorText();
  // The ellipse's id is read from the last result, so no other command may run between drawing it
  // and this line.
  ASSERT_EQ(run("MakeTextMorphPath OBJECTIDLIST 2 " + idOf(warped) + " " + std::to_string(resultInt())), 1);
  ASSERT_EQ(record(warped).mode, TEXTMORPH_WARP);
  const std::string file = path("effects.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + file + "\""), 1) << errorText();
  // The tools are looked for after the export, so a machine without them still checks that the
  // command itself succeeds.
  if (!haveCommand("qpdf") || !haveCommand("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is missing";
  EXPECT_EQ(std::system(("qpdf --check \"" + file + "\" >/dev/null 2>&1").c_str()), 0);
  // Glyphs set round a curve may be read into lines of their own.
  std::string text = commandOutput("pdftotext \"" + file + "\" - 2>&1");
  // Spaces and line ends are taken out before searching, so a word whose letters were split over
  // several lines is still found whole.
  std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
  EXPECT_NE(text.find("Plainly"), std::string::npos) << text;
  EXPECT_NE(text.find("Circling"), std::string::npos) << text;
  // This also guards the other two checks: a warped object exported as text would be found here,
  // while its outlines leave nothing for the reader to extract.
  EXPECT_EQ(text.find("Squeezed"), std::string::npos) << "outlines, not text: " << text;
}

}  // namespace
