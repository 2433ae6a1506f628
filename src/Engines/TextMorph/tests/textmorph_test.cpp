// The text-effect extension: its preset shapes built with its own code, and
// the extension itself in the running program (the run tree's Engines
// folder), its edit-frame requester answered by synthetic control events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorModule.h"
#include "TextMorph.h"
#include "VellumetHost.h"
#include "host_testing.h"
#include "kinds/kinds.h"
#include "shell/shell.h"
#include "tests/command_tools.h"
#include "tests/object_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/testfont.h"
#include "windows/windows.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr COORD inches(double value) { return static_cast<COORD>(value * 1828800 + (value < 0 ? -0.5 : 0.5)); }

// One element of a built path: its type, where it starts and its numbers.
struct Element {
  uint16_t type;
  uint32_t at;
  std::vector<COORD> points;
};

std::vector<Element> elementsOf(const Bytes &bytes, uint32_t from = 0) {
  std::vector<Element> elements;
  uint32_t at = from;
  while (at + 2 <= bytes.size()) {
    uint16_t type = 0;
    std::memcpy(&type, bytes.data() + at, 2);
    Element e{type, at, {}};
    const int count = type == kMorphCurveTo ? 6 : type <= kMorphLineTo ? 2 : 0;
    for (int i = 0; i < count; ++i) {
      COORD value = 0;
      std::memcpy(&value, bytes.data() + at + 4 + 4 * i, 4);
      e.points.push_back(value);
    }
    elements.push_back(e);
    at += count == 6 ? kMorphCurveSize : count ? kMorphPointSize : kMorphMarkerSize;
  }
  return elements;
}

// A shape built into a handle that already holds `before` bytes of 0xAB:
// what the call answered, the counter and the handle's bytes.
struct Built {
  int32_t answer = 0;
  uint32_t used = 0;
  Bytes bytes;
  int16_t forced = -1, distort = -1, kind = -1;
};

Built build(uint16_t id, uint32_t before = 0) {
  Built built;
  const TextMorphPathRow *row = findmorphrow(id);
  if (!row) return built;
  MHandle handle = TV_MHAlloc(nullptr, before, 4);
  if (!handle) return built;
  std::memset(TV_MHLock(handle), 0xAB, before);
  TV_MHUnlock(handle);
  built.used = before;
  built.answer = row->func(handle, &built.used, &built.forced, &built.distort, &built.kind);
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(handle));
  built.bytes.assign(data, data + handle->size);
  TV_MHUnlock(handle);
  TV_MHFree(handle);
  return built;
}

std::vector<uint16_t> expectedIds() {
  std::vector<uint16_t> ids;
  for (uint16_t id = 21; id <= 119; ++id)
    if (!(id >= 70 && id <= 79) && !(id >= 90 && id <= 94) && id != 116) ids.push_back(id);
  return ids;
}

// ============================================================ the presets

TEST(TextMorphShapes, TheTableHoldsEightyThreePresetsInButtonOrderEndedByZero) {
  std::vector<uint16_t> ids;
  const TextMorphPathRow *row = textmorphpath_func;
  for (; row->id; ++row) {
    EXPECT_EQ(row->pad, 0);
    EXPECT_NE(row->func, nullptr);
    ids.push_back(row->id);
  }
  EXPECT_EQ(row->func, nullptr);
  EXPECT_EQ(ids.size(), 83u);
  EXPECT_EQ(ids, expectedIds());
  for (uint16_t none : {0, 20, 70, 79, 90, 94, 116, 120, 199}) EXPECT_EQ(findmorphrow(none), nullptr) << none;
}

// Element offsets: markers are two bytes, so what follows one is unaligned.
TEST(TextMorphShapes, ElementsArePackedInHostOrderWithTwoByteMarkers) {
  struct Case {
    uint16_t id;
    uint32_t before, used;
    std::vector<std::pair<uint16_t, uint32_t>> elements;  // type and offset
  };
  const Case cases[] = {
      {21, 0, 60, {{1, 0}, {2, 12}, {2, 24}, {1, 36}, {2, 48}}},
      {82, 0, 164, {{1, 0}, {3, 12}, {3, 40}, {14, 68}, {1, 70}, {2, 82}, {15, 94}, {1, 96}, {3, 108}, {3, 136}}},
      {83, 0, 70, {{15, 0}, {1, 2}, {3, 14}, {3, 42}}},
      {101, 40, 108, {{1, 40}, {3, 52}, {3, 80}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const Built built = build(c.id, c.before);
    ASSERT_EQ(built.answer, 1);
    EXPECT_EQ(built.used, c.used);
    ASSERT_EQ(built.bytes.size(), c.used);
    EXPECT_EQ(Bytes(built.bytes.begin(), built.bytes.begin() + c.before), Bytes(c.before, 0xAB))
        << "what the buffer held stays";
    std::vector<std::pair<uint16_t, uint32_t>> got;
    for (const Element &e : elementsOf(built.bytes, c.before)) got.emplace_back(e.type, e.at);
    EXPECT_EQ(got, c.elements);
    for (const Element &e : elementsOf(built.bytes, c.before))
      if (e.type <= kMorphCurveTo) {
        EXPECT_EQ(built.bytes[e.at + 2] | built.bytes[e.at + 3], 0) << "spare word";
      }
  }
}

TEST(TextMorphShapes, CoordinatesAreTheShapesInchesExactly) {
  const Built along = build(101);
  const std::vector<Element> e = elementsOf(along.bytes);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].points, (std::vector<COORD>{0, inches(0.75)}));
  EXPECT_EQ(e[1].points, (std::vector<COORD>{inches(0.5), 0, inches(1.5), 0, inches(2), inches(0.75)}));
  EXPECT_EQ(e[2].points,
            (std::vector<COORD>{inches(2.5), inches(1.5), inches(3.5), inches(1.5), inches(4), inches(0.75)}));

  // Shape 36: a LINETO pair in its bottom edge, which starts at 1.83 and
  // ends at 1.93; negative and two-decimal values exact.
  const std::vector<Element> s = elementsOf(build(36).bytes);
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[0].points, (std::vector<COORD>{-4700016, 2615184}));
  EXPECT_EQ(s[5].type, kMorphMoveTo);
  EXPECT_EQ(s[5].points[1], inches(1.83));
  EXPECT_EQ(s[7].type, kMorphLineTo);
  EXPECT_EQ(s[7].points, (std::vector<COORD>{0, inches(4.92)}));
  EXPECT_EQ(s[8].type, kMorphLineTo);
  EXPECT_EQ(s[8].points, (std::vector<COORD>{inches(1.54), inches(3.4)}));
  EXPECT_EQ(s[9].type, kMorphCurveTo);
  EXPECT_EQ(s[9].points[5], inches(1.93));
  // Eighths: shape 99 reaches 0.125 and 3.625 inches.
  EXPECT_EQ(elementsOf(build(99).bytes)[1].points[3], 228600);
}

TEST(TextMorphShapes, QueriesAnswerKindForcedAndDefaultDistortion) {
  struct Case {
    uint16_t id;
    int16_t kind, forced, distort;
  };
  for (const Case &c : {Case{110, 1, 1, 1}, Case{43, 1, 0, 1}, Case{80, 2, 0, 0}, Case{21, 1, 0, 0}, Case{32, 1, 1, 1},
                        Case{57, 1, 1, 1}, Case{119, 2, 0, 0}}) {
    int16_t kind = -1, forced = -1, distort = -1;
    ASSERT_EQ(findmorphrow(c.id)->func(nullptr, nullptr, &forced, &distort, &kind), 1) << c.id;
    EXPECT_EQ(kind, c.kind) << c.id;
    EXPECT_EQ(forced, c.forced) << c.id;
    EXPECT_EQ(distort, c.distort) << c.id;
  }
}

// Every preset: the same bytes each time and the same outputs as its query;
// between shapes are two subpaths without markers, along shapes carry
// markers only where the shapes have them.
TEST(TextMorphShapes, EveryPresetBuildsTheSameBytesAndAnswersAsItsQuery) {
  const std::set<uint16_t> marked = {81, 82, 83, 102, 103, 104, 118, 119}, onPath = {82, 104, 119};
  int between = 0;
  for (const TextMorphPathRow *row = textmorphpath_func; row->id; ++row) {
    SCOPED_TRACE(row->id);
    const Built first = build(row->id), second = build(row->id);
    ASSERT_EQ(first.answer, 1);
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(first.used, first.bytes.size());
    int16_t kind = -1, forced = -1, distort = -1;
    row->func(nullptr, nullptr, &forced, &distort, &kind);
    EXPECT_EQ(kind, first.kind);
    EXPECT_EQ(forced, first.forced);
    EXPECT_EQ(distort, first.distort);
    int moves = 0, markers = 0, ons = 0, aboves = 0;
    for (const Element &e : elementsOf(first.bytes)) {
      moves += e.type == kMorphMoveTo;
      markers += e.type >= kMorphAbovePath;
      ons += e.type == kMorphOnPath;
      aboves += e.type == kMorphAbovePath;
    }
    EXPECT_EQ(aboves, 0);
    EXPECT_EQ(ons > 0, onPath.count(row->id) == 1);
    if (kind == kMorphBetween) {
      ++between;
      EXPECT_EQ(moves, 2);
      EXPECT_EQ(markers, 0);
    } else {
      EXPECT_EQ(kind, kMorphAlong);
      EXPECT_GE(moves, 1);
      EXPECT_LE(moves, 3);
      EXPECT_EQ(markers > 0, marked.count(row->id) == 1);
      EXPECT_EQ(forced | distort, 0);
    }
  }
  EXPECT_EQ(between, 65);
}

TEST(TextMorphShapes, ABuilderThatCannotGrowLeavesHandleAndCounter) {
  MHandle handle = TV_MHAlloc(nullptr, 0, 4);
  ASSERT_NE(handle, nullptr);
  uint32_t used = 0;
  ASSERT_EQ(AddMoveTo(handle, &used, 1, 2), 1);
  OS_TestFailAllocationsAfter(0);
  const int32_t curve = AddCurveTo(handle, &used, 1, 2, 3, 4, 5, 6);
  const int32_t marker = AddBelowPath(handle, &used);
  uint32_t shapeUsed = used;
  const int32_t shape = findmorphrow(21)->func(handle, &shapeUsed, nullptr, nullptr, nullptr);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(curve, 0);
  EXPECT_EQ(marker, 0);
  EXPECT_EQ(shape, 0);
  EXPECT_EQ(used, 12u);
  EXPECT_EQ(shapeUsed, 12u);
  EXPECT_EQ(handle->size, 12u);
  TV_MHFree(handle);
}

// ============================================================ the extension

// The program with the run tree's extensions, a window on a document and a
// text object selected in it.
class TextMorphFrame : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    if (HasFatalFailure()) return;
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(run("DrawTextObj 1 1"), 1) << errorText();
    object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(run("SelectObject OBJECTID " + idOf(object)), 1) << errorText();
    TV_TestSetRequesterHook(answerRequester, &user);
  }

  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    if (window) VLM_TestCloseDWindow(window);
    ObjectTest::TearDown();
  }

  TextObj &text() { return *reinterpret_cast<TextObj *>(object); }

  // The extension event as the edit palette's edit-frame button sends it;
  // `event` absent when negative.
  uintptr_t sendEvent(int64_t event = 0, void *target = nullptr) {
    const TagItem tags[] = {{MODINFO_Name, TVMODULE_TEXT("TextMorph")},
                            {MODTAG_NoInteraction, 1},
                            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                            {event < 0 ? TAG_IGNORE : VLMINSTALL_Kind, static_cast<uintptr_t>(event < 0 ? 0 : event)},
                            {VLMINSTALL_SubKind, 14},
                            {MODTAG_Window, reinterpret_cast<uintptr_t>(window)},
                            {TAG_END, 0}};
    return TV_DoModuleA(gd->extensionmodules, MODCMD_ExtensionEvent, MODSUB_ENGINE_EXTENSION, target ? target : object,
                        tags);
  }

  // The requester opened on the object, the clicks made in turn (each
  // served before the next), then `then` run on it; the lines it executed.
  std::vector<std::string> pick(const std::vector<uint16_t> &clicks,
                                const std::function<void(WindowHandle *)> &then = {}) {
    user.parts[100] = [&](WindowHandle *requester) {
      for (size_t i = 0; i < clicks.size(); ++i) {
        const bool last = i + 1 == clicks.size();
        if (last && then) then(requester);
        clickRequesterControl(requester, clicks[i]);
        if (!last) talvenor::host::test::RunUntilIdle();
      }
    };
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 1, TAG_END);
    EXPECT_EQ(sendEvent(), 0u);
    return recordedCommands();
  }

  // What the requester shows as it opens: the lit buttons and each check
  // box's value and disabled state.
  struct Shown {
    std::vector<uint16_t> lit;
    std::map<uint16_t, std::pair<uintptr_t, uintptr_t>> boxes;
  };
  Shown opened() {
    Shown shown;
    user.parts[100] = [&](WindowHandle *requester) {
      for (uint16_t id = 20; id <= 199; ++id)
        if (TV_GetReqObjAttr(requester, id, CTRLATTR_State)) shown.lit.push_back(id);
      for (uint16_t id : {10, 11, 12})
        shown.boxes[id] = {TV_GetReqObjAttr(requester, id, CTRLATTR_State),
                           TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled)};
      clickRequesterControl(requester, 2);
    };
    EXPECT_EQ(sendEvent(), 0u);
    return shown;
  }

  static Bytes effectPath(Object *object) {
    const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(reinterpret_cast<TextObj *>(object)->path);
    return span.begin ? Bytes(span.begin, span.end) : Bytes{};
  }

  DWindow *window = nullptr;
  Object *object = nullptr;
  RequesterUser user;
};

TEST_F(TextMorphFrame, StartInstallsItemsZeroAndOneOfTheTextObjectKind) {
  EXPECT_STREQ(VLM_FindInstalledName(0, KIND_TEXTOBJ), "TextMorph");
  EXPECT_STREQ(VLM_FindInstalledName(1, KIND_TEXTOBJ), "TextMorph");
  EXPECT_EQ(VLM_FindInstalledName(2, KIND_TEXTOBJ), nullptr);
}

// Each pick as the user makes it, and the one line OK executes.
TEST_F(TextMorphFrame, OkExecutesOneEditTextObjLineForThePick) {
  const std::string path101 =
      "TEXTMORPHPATH MOVETO 0i 0.75i CURVETO 0.5i 0i 1.5i 0i 2i 0.75i CURVETO 2.5i 1.5i 3.5i 1.5i 4i 0.75i";
  struct Case {
    std::vector<uint16_t> clicks;
    std::vector<std::string> lines;
    uint16_t mode;
  };
  const Case cases[] = {
      {{101, 1}, {"EDITTEXTOBJ TEXTMORPH ALONG SCALETOFIT FALSE " + path101}, TEXTMORPH_ALONG},
      {{101, 10, 1}, {"EDITTEXTOBJ TEXTMORPH ALONG SCALETOFIT TRUE " + path101}, TEXTMORPH_ALONG},
      {{21, 1},
       {"EDITTEXTOBJ TEXTMORPH BETWEEN DISTORTX FALSE BENDLINES FALSE TEXTMORPHPATH MOVETO 0i 0i LINETO 3i 1i "
        "LINETO 6i 0i MOVETO 0i 3i LINETO 6i 3i"},
       TEXTMORPH_BETWEEN},
      {{83, 1},
       {"EDITTEXTOBJ TEXTMORPH ALONG SCALETOFIT FALSE TEXTMORPHPATH BELOWPATH MOVETO 0i 1.5i CURVETO 0i 2.33i "
        "0.66i 3i 1.5i 3i CURVETO 2.33i 3i 3i 2.33i 3i 1.5i"},
       TEXTMORPH_ALONG},
      {{20, 1}, {"EDITTEXTOBJ TEXTMORPH NONE"}, TEXTMORPH_NONE},
      {{101, 2}, {}, TEXTMORPH_NONE},
      {{101, 20, 1}, {"EDITTEXTOBJ TEXTMORPH NONE"}, TEXTMORPH_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.clicks));
    ASSERT_EQ(run("EditTextObj TEXTMORPH NONE"), 1);
    EXPECT_EQ(pick(c.clicks), c.lines);
    EXPECT_EQ(text().mode, c.mode);
  }
}

// The executed path is the shape's bytes, and the object keeps the switches.
TEST_F(TextMorphFrame, TheAppliedPathIsThePresetsBytes) {
  pick({101, 10, 1});
  EXPECT_EQ(text().mode, TEXTMORPH_ALONG);
  EXPECT_NE(text().effectflags & TEXTMORPH_SCALETOFIT, 0);
  EXPECT_EQ(effectPath(object), build(101).bytes);
  pick({82, 1});
  EXPECT_EQ(effectPath(object), build(82).bytes);
}

// A forced shape sends DISTORTX TRUE though its box was turned off.
TEST_F(TextMorphFrame, AForcedShapeSendsDistortXTrueWhateverItsBox) {
  const std::vector<std::string> lines = pick({32, 1}, [](WindowHandle *requester) {
    EXPECT_EQ(TV_GetReqObjAttr(requester, 11, CTRLATTR_Disabled), 1u);
    EXPECT_EQ(TV_GetReqObjAttr(requester, 11, CTRLATTR_State), 1u);
    TV_SetReqObjAttr(requester, 11, CTRLATTR_State, 0, TAG_END);
  });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("EDITTEXTOBJ TEXTMORPH BETWEEN DISTORTX TRUE BENDLINES FALSE TEXTMORPHPATH MOVETO 1i 0i", 0),
            0u)
      << lines[0];
  EXPECT_NE(text().effectflags & TEXTMORPH_DISTORTX, 0);
}

// Apply executes at once and the requester stays; Cancel then leaves what
// Apply set.
TEST_F(TextMorphFrame, ApplyThenCancelKeepsTheEffect) {
  const std::vector<std::string> lines = pick({57, 5, 2});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("EDITTEXTOBJ TEXTMORPH BETWEEN DISTORTX TRUE BENDLINES FALSE TEXTMORPHPATH", 0), 0u);
  EXPECT_EQ(text().mode, TEXTMORPH_BETWEEN);
  EXPECT_EQ(effectPath(object), build(57).bytes);
}

// Clicks in the group: the check boxes follow the picked shape's kind.
TEST_F(TextMorphFrame, PickingAShapeSetsTheCheckBoxesByItsKind) {
  struct Case {
    uint16_t id;
    uintptr_t scaleDisabled, distortDisabled, distortValue, bendDisabled;
  };
  for (const Case &c : {Case{43, 1, 0, 1, 0}, Case{21, 1, 0, 0, 0}, Case{110, 1, 1, 1, 0}, Case{80, 0, 1, 0, 1},
                        Case{20, 1, 1, 0, 1}}) {
    SCOPED_TRACE(c.id);
    pick({c.id, 2}, [&](WindowHandle *requester) {
      std::vector<uint16_t> lit;
      for (uint16_t id = 20; id <= 199; ++id)
        if (TV_GetReqObjAttr(requester, id, CTRLATTR_State)) lit.push_back(id);
      EXPECT_EQ(lit, std::vector<uint16_t>{c.id});
      EXPECT_EQ(TV_GetReqObjAttr(requester, 10, CTRLATTR_Disabled), c.scaleDisabled);
      EXPECT_EQ(TV_GetReqObjAttr(requester, 11, CTRLATTR_Disabled), c.distortDisabled);
      if (c.id != 20) {
        EXPECT_EQ(TV_GetReqObjAttr(requester, 11, CTRLATTR_State), c.distortValue);
      }
      EXPECT_EQ(TV_GetReqObjAttr(requester, 12, CTRLATTR_Disabled), c.bendDisabled);
    });
  }
}

// A control id in the group's range without a preset picks nothing: no
// button stays lit and OK builds no command.
TEST_F(TextMorphFrame, AControlWithoutAPresetPicksNothing) {
  WindowHandle *shownRequester = nullptr;
  const std::vector<std::string> lines = pick({101, 1}, [&](WindowHandle *requester) {
    shownRequester = requester;
    WinMsg message{};
    message.window = requester;
    message.type = WINMSG_CONTROL;
    message.id = 75;
    EXPECT_EQ(editframe_callback(&message), 0);
    for (uint16_t id = 20; id <= 199; ++id) EXPECT_EQ(TV_GetReqObjAttr(requester, id, CTRLATTR_State), 0u) << id;
  });
  ASSERT_NE(shownRequester, nullptr);
  EXPECT_TRUE(lines.empty()) << joinedLines(lines);
  EXPECT_EQ(text().mode, TEXTMORPH_NONE);
}

// What the requester shows for the object's effect as it opens.
TEST_F(TextMorphFrame, TheRequesterOpensOnTheObjectsEffect) {
  // None: the no-shape button, the boxes off and disabled.
  Shown none = opened();
  EXPECT_EQ(none.lit, std::vector<uint16_t>{20});
  for (uint16_t id : {10, 11, 12}) EXPECT_EQ(none.boxes[id], std::make_pair(uintptr_t{0}, uintptr_t{1})) << id;

  // Shape 57 with DISTORTX off and BENDLINES on: 57 lit, DISTORTX disabled
  // and off as the object has it, BENDLINES enabled, SCALETOFIT on and
  // disabled.
  pick({57, 1});
  ASSERT_EQ(run("EditTextObj DISTORTX FALSE BENDLINES TRUE"), 1);
  Shown forced = opened();
  EXPECT_EQ(forced.lit, std::vector<uint16_t>{57});
  EXPECT_EQ(forced.boxes[10], std::make_pair(uintptr_t{1}, uintptr_t{1}));
  EXPECT_EQ(forced.boxes[11], std::make_pair(uintptr_t{0}, uintptr_t{1}));
  EXPECT_EQ(forced.boxes[12], std::make_pair(uintptr_t{1}, uintptr_t{0}));

  // Along, shape 104 with SCALETOFIT on.
  pick({104, 1});
  ASSERT_EQ(run("EditTextObj SCALETOFIT TRUE"), 1);
  Shown along = opened();
  EXPECT_EQ(along.lit, std::vector<uint16_t>{104});
  EXPECT_EQ(along.boxes[10], std::make_pair(uintptr_t{1}, uintptr_t{0}));
  EXPECT_EQ(along.boxes[11], std::make_pair(uintptr_t{0}, uintptr_t{1}));
  EXPECT_EQ(along.boxes[12], std::make_pair(uintptr_t{0}, uintptr_t{1}));

  // Between, a path that is no preset: nothing lit, DISTORTX enabled.
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 6 0.5 MOVETO 0 3 LINETO 6 3 TEXTMORPH BETWEEN"), 1);
  ASSERT_EQ(text().mode, TEXTMORPH_BETWEEN);
  Shown other = opened();
  EXPECT_TRUE(other.lit.empty()) << testing::PrintToString(other.lit);
  EXPECT_EQ(other.boxes[11].second, 0u);

  // Warp: nothing lit, the boxes as the resource has them (off, enabled).
  ASSERT_EQ(run("EditTextObj TEXTMORPH WARP"), 1);
  ASSERT_EQ(text().mode, TEXTMORPH_WARP);
  Shown warp = opened();
  EXPECT_TRUE(warp.lit.empty());
  for (uint16_t id : {10, 11, 12}) EXPECT_EQ(warp.boxes[id], std::make_pair(uintptr_t{0}, uintptr_t{0})) << id;
}

// Only event 0 opens the requester; the extension answers 0 to every event.
TEST_F(TextMorphFrame, OnlyEventZeroOpensTheRequester) {
  for (int64_t event : {int64_t{1}, int64_t{-1}, int64_t{7}}) {
    user.opened.clear();
    TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 1, TAG_END);
    EXPECT_EQ(sendEvent(event), 0u) << event;
    EXPECT_TRUE(user.opened.empty()) << event;
    EXPECT_TRUE(recordedCommands().empty()) << event;
  }
  EXPECT_EQ(sendEvent(0), 0u);
  EXPECT_EQ(user.opened, std::vector<uint16_t>{100});
}

// ============================================================ the frame

class TextMorphStart : public ProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    resources_.reset();
  }
  std::optional<ScopedEnv> resources_;
};

// Beside its resource file the extension installs its two items; without
// the file (its string table 100) it is not loaded at all.
TEST_F(TextMorphStart, TheExtensionStartsOnlyBesideItsResourceFile) {
  ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "TextMorph", 0, nullptr), nullptr);
  EXPECT_STREQ(VLM_FindInstalledName(0, KIND_TEXTOBJ), "TextMorph");

  namespace fs = std::filesystem;
  const fs::path run(TALVENOR_RUN_DIR), root(path("bare"));
  fs::create_directories(root / "Engines");
  for (const fs::directory_entry &entry : fs::directory_iterator(run))
    if (entry.path().filename() != "Engines") fs::create_symlink(entry.path(), root / entry.path().filename());
  // The extension itself copied, so that nothing finds the run tree's
  // folder through it.
  for (const fs::directory_entry &entry : fs::directory_iterator(run / "Engines"))
    if (entry.path().filename() == "TextMorph.ext")
      fs::copy_file(entry.path(), root / "Engines" / entry.path().filename());
    else if (entry.path().filename() != "TextMorph.rsc")
      fs::create_symlink(entry.path(), root / "Engines" / entry.path().filename());
  VLM_TestEndProgram();
  resources_.emplace("TALVENOR_RESOURCES", root.string());
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_EQ(TV_FindNodeName(gd->extensionmodules, "TextMorph", 0, nullptr), nullptr);
  EXPECT_EQ(VLM_FindInstalledName(0, KIND_TEXTOBJ), nullptr);
  EXPECT_EQ(VLM_FindInstalledName(1, KIND_TEXTOBJ), nullptr);
}

// ============================================================ round trip

Bytes fileBytes(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  return Bytes(text.begin(), text.end());
}

// The lines a STARTUP script runs: a text object set between the paths of
// shape 57 as the requester sets it, exported, saved in the native format,
// closed, opened again and exported again.
class TextMorphRoundTrip : public ProgramTest {
 protected:
  // With DEBUG, so that a filter's note of what it cannot store is heard.
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_NE(start({"DEBUG"}), nullptr) << said();
  }

  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  // The first text object of the current document's first page.
  static Object *firstTextObject() {
    void *page = CurDocument ? VLM_FindPage(&CurDocument->le, 1) : nullptr;
    for (void *node = TV_FirstNode(page ? get_obhlisthandle(page) : nullptr); node; node = TV_NextNode(node))
      if (static_cast<Object *>(node)->kind == KIND_TEXTOBJ) return static_cast<Object *>(node);
    return nullptr;
  }

  static Bytes effectPath(Object *object) {
    const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(reinterpret_cast<TextObj *>(object)->path);
    return span.begin ? Bytes(span.begin, span.end) : Bytes{};
  }
};

TEST_F(TextMorphRoundTrip, AShape57ObjectSurvivesSaveReloadAndPDF) {
  const std::string font = addTestFont(path("fonts"));
  if (font.empty()) GTEST_SKIP() << "no " << kNimbusRoman << " (fonts-urw-base35)";
  const bool tools = haveCommand("qpdf") && haveCommand("pdftoppm") && haveCommand("pdftotext");
  ASSERT_STREQ(VLM_FindInstalledName(0, KIND_TEXTOBJ), "TextMorph");
  const std::string a = path("a.pdf"), b = path("b.pdf"), saved = path("Morph.vlm");
  for (const std::string &line :
       {std::string("NewDocument Morph"), std::string("NewMasterPage Default 8.5i 11i SINGLE PORTRAIT"),
        std::string("DrawTextObj 1i 2i PAGE 1")})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const std::string id = std::to_string(resultInt());
  for (const std::string &line :
       {"SelectText INOBJECT " + id, "SetFont \"" + font + "\"", std::string("SetTypeSize 36pt"),
        std::string("Insert \"Morphed\""),
        "EditTextObj OBJECTID " + id +
            " TEXTMORPHPATH MOVETO 1i 0i CURVETO 2i 1i 4i 1i 5i 0i MOVETO 0i 1.5i CURVETO 1i 3i 5i 3i 6i 1.5i"
            " TEXTMORPH BETWEEN DISTORTX TRUE BENDLINES FALSE POSITION 1i 2i 7i 5i",
        "ExportPDF FILE \"" + a + "\""})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  // The text set between the paths is outlines, not text: the page holds
  // its fill.
  const std::string page = commandOutput("qpdf --qdf --object-streams=disable \"" + a + "\" - 2>/dev/null");
  if (tools) {
    EXPECT_EQ(std::system(("qpdf --check \"" + a + "\" >/dev/null 2>&1").c_str()), 0);
    EXPECT_NE(page.find("\nf*\n"), std::string::npos) << page;
  }

  // The native filter names what it cannot store yet rather than saving
  // less than the page holds: until it stores text objects, the rest waits.
  testing::internal::CaptureStdout();
  const int32_t stored = run("SaveDocument FILE \"" + saved + "\" FILTER iff-doc FORCE NOSTATUS");
  const std::string said = testing::internal::GetCapturedStdout();
  if (!stored && said.find("text objects cannot be saved yet") != std::string::npos)
    GTEST_SKIP() << "the native document filter does not store text objects yet: " << said;
  ASSERT_EQ(stored, 1) << errorText() << said;
  for (const std::string &line :
       {std::string("CloseDocument FORCE"), "OpenDocument FILE \"" + saved + "\" FILTER iff-doc NOSTATUS",
        "ExportPDF FILE \"" + b + "\""})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();

  Object *reloaded = firstTextObject();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reinterpret_cast<TextObj *>(reloaded)->mode, TEXTMORPH_BETWEEN);
  EXPECT_EQ(effectPath(reloaded), build(57).bytes) << "the path came back byte for byte";

  // The requester on the reloaded object lights 57.
  std::vector<uint16_t> lit;
  RequesterUser user;
  user.parts[100] = [&](WindowHandle *requester) {
    for (uint16_t id = 20; id <= 199; ++id)
      if (TV_GetReqObjAttr(requester, id, CTRLATTR_State)) lit.push_back(id);
    clickRequesterControl(requester, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  const TagItem tags[] = {{MODINFO_Name, TVMODULE_TEXT("TextMorph")},
                          {MODTAG_NoInteraction, 1},
                          {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                          {VLMINSTALL_Kind, 0},
                          {VLMINSTALL_SubKind, KIND_TEXTOBJ},
                          {TAG_END, 0}};
  EXPECT_EQ(TV_DoModuleA(gd->extensionmodules, MODCMD_ExtensionEvent, MODSUB_ENGINE_EXTENSION, reloaded, tags), 0u);
  EXPECT_EQ(lit, std::vector<uint16_t>{57});

  if (!tools) GTEST_SKIP() << "qpdf, pdftoppm or pdftotext is missing (qpdf, poppler-utils)";
  EXPECT_EQ(std::system(("qpdf --check \"" + b + "\" >/dev/null 2>&1").c_str()), 0);
  for (const std::string &file : {a, b})
    ASSERT_EQ(std::system(("pdftoppm -r 100 \"" + file + "\" \"" + file + "\" 2>/dev/null").c_str()), 0) << file;
  const Bytes first = fileBytes(a + "-1.ppm"), second = fileBytes(b + "-1.ppm");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the two exports render alike";
}

}  // namespace
