// EPS objects and the EPS filter: the record DrawEPS and the host make,
// the fitting of a frameless graphic, the data host functions, the files
// the tools write placed as EPS objects (with and without their preview),
// the four layouts written, the PDF output drawing the preview, and the
// renderings an export asks for.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "tests/filter_fixture.h"
#include "tests/object_fixture.h"

namespace eps_test {
namespace {

// A point is 1/72 inch, so 1828800 / 72 = 25400 units, the factor the placing tests use to turn a
// file's box comment into coordinates.
constexpr COORD kInch = 1828800;

// The cast checks nothing: the object must be of kind KIND_EPS, or the fields read belong to
// another record.
EPSObj &eps(Object *object) { return *reinterpret_cast<EPSObj *>(object); }

// A file that cannot be opened gives an empty vector and no error, so a caller has to check the
// size before it indexes the bytes.
std::vector<uint8_t> readAll(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode and the string's own length let Ctrl-D and NUL bytes through unchanged. The stream
// closes on return, so a command run next finds the whole file.
void writeAll(const std::string &file, const std::string &bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// Lowest byte first: C5 D0 D3 C6 reads as 0xC6D3D0C5, the mark of a DOS EPS file. The bytes are
// widened before the shift, so a high top byte does not land in a sign bit. Nothing checks that at
// + 3 is inside the vector.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
// Highest byte first, as the IFF and MacBinary lengths are stored: 00 00 01 02 reads as 258. The
// caller must know that four bytes are there.
uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | uint32_t{b[at + 3]};
}

std::string fixture(const std::string &name) {
  return std::string(TALVENOR_PROGRAM_SOURCE) + "/../Filters/EPS/tests/fixtures/" + name;
}

// The shell's "command -v" ends with status 0 when it finds the tool, and std::system then returns
// 0. Tests that need an outside tool ask here first, so a machine without it skips the check and
// does not fail.
bool have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints, its errors included.
std::string output(const std::string &command) {
  // The command's exit status is dropped and a failed popen gives an empty string, so callers
  // judge by the text alone. A tool's error message ends up in that text and so in the failure
  // report.
  std::string text;
  if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

const std::string kNativeFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Documents/docfilter.dfl";

// The program started with the EPS and TIFF filters as its filters.
class EpsObjects : public ObjectTest {
 protected:
  // Calls the settings folder's SetUp and does the rest itself, because TALVENOR_RESOURCES must
  // name the folder with the filters before start() runs the program.
  void SetUp() override {
    SettingsFolder::SetUp();
    std::vector<std::string> filters = {kNativeFilter};
    for (const char *name : {"EPS.gfl", "EPS.rsc", "TIFF.gfl", "TIFF.rsc"})
      filters.push_back(std::string(TALVENOR_RUN_DIR) + "/Filters/" + name);
    // The variable stays set for as long as filters_ holds its value, which is until TearDown
    // resets it.
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), filters));
    // A failure here ends SetUp, and the test framework then leaves out the test body but still
    // runs TearDown.
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    CurDocument = document;
  }
  // The alert answer goes first: a test may have given it a pointer to a local vector, which is
  // gone by now, and an alert raised during the rest of the teardown would write to it. The
  // resources variable is kept until the base class has finished.
  void TearDown() override {
    TV_TestSetAlertAnswer(nullptr, nullptr);
    ObjectTest::TearDown();
    filters_.reset();
  }

  // The command's integer result is the new object's id, which is looked up to get the object.
  // NULL means that the command failed or that the id is unknown; errorText() tells more in the
  // first case.
  Object *draw(const std::string &words) {
    if (!run("DrawEPS " + words)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // The one selected EPS object, NULL when the selection is anything else.
  Object *placed() {
    // This works after PlaceGraphic because the command leaves the new object as the selection. A
    // test that has to go on with an earlier object must select that one again.
    const std::vector<Object *> now = selected();
    return now.size() == 1 && now.front()->kind == KIND_EPS ? now.front() : nullptr;
  }

  // Copies datalength bytes rather than reading up to a NUL, so stray NULs at the end would show.
  // An object without data gives an empty string, the same as one with data of length 0.
  static std::string data(Object *object) {
    const EPSObj &e = eps(object);
    return e.data ? std::string(static_cast<const char *>(e.data->data), e.datalength) : std::string();
  }

  // Stands in for the alert's dialog: the text and the buttons are kept as "message|buttons" and 1
  // is the answer. The data pointer must be the vector handed to TV_TestSetAlertAnswer, which has
  // to live as long as alerts can come.
  static int32_t keepAlert(int32_t, const char *message, const char *buttons, void *data) {
    static_cast<std::vector<std::string> *>(data)->push_back(std::string(message) + "|" + buttons);
    return 1;
  }

  // Sends the bound event with a map made for this one call. The stretching test does this after
  // it sets the graphic's box and before it reads contentscale.
  static void bound(Object *object) {
    TM2D *map = TV_CreateTM2D(vlmApp);
    VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
  }

  // Optional because the folder is known only in SetUp, and because TearDown has to end the
  // setting at a chosen moment.
  std::optional<ScopedEnv> filters_;
};

// ---------------------------------------------------------- the record

TEST_F(EpsObjects, DrawEpsWithoutFileIsAnExternalPlaceholderConstrainedEvenWhenFree) {
  Object *object = draw("1 1 3 2 FREE");
  ASSERT_NE(object, nullptr) << errorText();
  const EPSObj &e = eps(object);
  EXPECT_EQ(object->kind, KIND_EPS);
  EXPECT_TRUE(object->flags & OBFLAG_CONSTRAINED) << "FREE has no lasting effect";
  EXPECT_TRUE(object->flags & OBFLAG_FRAMED);
  EXPECT_EQ(e.link & EPS_EXTERNAL, EPS_EXTERNAL);
  EXPECT_EQ(e.path, nullptr);
  EXPECT_EQ(e.data, nullptr);
  EXPECT_EQ(e.datakind, EPSDATA_POSTSCRIPT);
  EXPECT_EQ(e.graphicbox.right, kInch);
  EXPECT_EQ(e.graphicbox.bottom, kInch);
  // Scales count in thousandths, so 1000 is 100 %.
  EXPECT_EQ(e.contentscale[0], 1000);
  EXPECT_EQ(e.frame.right - e.frame.left, 2 * kInch);
  // Drawn into a bitmap, it is its placeholder: the frame's diagonals cross
  // its middle, where a blank bitmap stays white.
  List *list = VLM_CreateOBList();
  VLM_AddObjectToOBList(list, object);
  TVD_Bitmap *bitmap = VLM_RenderObjects(document, list, 3, 0, 72, 72);
  VLM_FreeOBList(list);
  ASSERT_NE(bitmap, nullptr);
  uint32_t width = 0, height = 0;
  TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, TAG_END);
  // The second pixel is in the middle column at a quarter of the height. There the diagonals pass
  // at 1/4 and 3/4 of the width, so the middle between them must be blank.
  uint32_t centre = 0, offDiagonal = 0;
  TVD_ReadBitmapRow(bitmap, static_cast<uint16_t>(width / 2), static_cast<uint16_t>(height / 2), 1, &centre);
  TVD_ReadBitmapRow(bitmap, static_cast<uint16_t>(width / 2), static_cast<uint16_t>(height / 4), 1, &offDiagonal);
  TVD_FreeBitmap(bitmap);
  // The top byte of the pixel is masked off, so the comparison with white rests on the lower three
  // bytes.
  EXPECT_NE(centre & 0xFFFFFF, 0xFFFFFFu) << "the diagonals cross in the middle";
  EXPECT_EQ(offDiagonal & 0xFFFFFF, 0xFFFFFFu) << "inside the frame, off the diagonals, nothing";
  EXPECT_EQ(run("DrawEPS 1 1 2"), 0) << "three words";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

TEST_F(EpsObjects, AFramelessGraphicIsStretchedToItsFrame) {
  Object *object = draw("1 1 5 5 FRAMELESS");
  ASSERT_NE(object, nullptr) << errorText();
  // The graphic is 2 inches wide and 1 high, the frame 4 by 4: 4 / 2 gives 200 % across and 4 / 1
  // gives 400 % down, so the two directions are fitted apart and the proportions are not kept.
  const CBBox graphic{0, 0, 2 * kInch, kInch};
  const TagItem tags[] = {{0x80000088u, reinterpret_cast<uintptr_t>(&graphic)}, {TAG_END, 0}};
  ASSERT_EQ(Mset_epsattr(object, tags), 1);
  bound(object);
  EXPECT_EQ(eps(object).contentscale[0], 2000) << "200 %";
  EXPECT_EQ(eps(object).contentscale[1], 4000) << "400 %";
  ASSERT_EQ(run("GetEPS CONTENTSCALE s OBJECTID " + idOf(object)), 1) << errorText();
  EXPECT_EQ(text(entry("s", "H")), "200%");
  EXPECT_EQ(text(entry("s", "V")), "400%");
  // Framed, the graphic keeps its scale.
  Object *framed = draw("1 1 5 5");
  ASSERT_NE(framed, nullptr);
  // Same frame and same graphic box as before, so the FRAMELESS word is the one difference between
  // the two results.
  ASSERT_EQ(Mset_epsattr(framed, tags), 1);
  bound(framed);
  EXPECT_EQ(eps(framed).contentscale[0], 1000);
}

TEST_F(EpsObjects, TheHostsObjectHoldsWhatFiltersWriteAndAnswersPageZero) {
  Object *object = Mnew_eps(page1, kInch, kInch, 2 * kInch, 2 * kInch, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->flags & OBFLAG_FRAMED) << "the host's object is frameless";
  EXPECT_EQ(eps(object).link, 0u) << "internal";
  // Two writes in a row must join: the second goes after the first five bytes and does not replace
  // them, which makes ten.
  ASSERT_EQ(Mwrite_epsdata(object, reinterpret_cast<const uint8_t *>("%!PS-"), 5), 1);
  ASSERT_EQ(Mwrite_epsdata(object, reinterpret_cast<const uint8_t *>("Adobe"), 5), 1);
  EXPECT_EQ(data(object), "%!PS-Adobe");
  // The handle starts out smaller than the ten bytes held, so the read has to fit it to the data.
  // The length comes back separately and is what bounds the string below.
  MHandle out = TV_MHAlloc(vlmApp, 3, 0);
  uint32_t length = 0;
  ASSERT_EQ(Mread_epsdata(object, out, &length), 1);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::string(static_cast<const char *>(out->data), length), "%!PS-Adobe");
  TV_MHFree(out);
  ASSERT_EQ(run("GetEPS DRAWPAGE p DRAWPAGECOUNT n OBJECTID " + idOf(object)), 1) << errorText();
  ASSERT_NE(variable("p"), nullptr);
  ASSERT_NE(variable("n"), nullptr);
  EXPECT_EQ(variable("p")->integer, 0);
  EXPECT_EQ(variable("n")->integer, 0);
  // A copy has data of its own.
  Object *copy = reinterpret_cast<Object *>(
      VLM_ObjectEvent(object, OBJEVENT_DUPLICATE, OBJTAG_Parent, page1, OBJTAG_Mode, 1, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(data(copy), "%!PS-Adobe");
  // Equal bytes in different handles: were the handle shared, changing or freeing the data of one
  // object would reach the other.
  EXPECT_NE(eps(copy).data, eps(object).data);
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(run("GetEPS DRAWPAGE p OBJECTID " + idOf(box)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOEPS));
}

TEST_F(EpsObjects, DissolveEpsLeavesThePreviewSelectedWhereItWas) {
  ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE " + fixture("dos-im.eps")), 1) << errorText();
  Object *object = placed();
  ASSERT_NE(object, nullptr);
  auto *preview = static_cast<Object *>(TV_FirstNode(eps(object).preview));
  ASSERT_NE(preview, nullptr);
  // Copied by value on purpose: the command moves this same preview object, so a reference would
  // compare its frame with itself.
  const CBBox frame = reinterpret_cast<const PictureObj *>(preview)->frame;
  void *parent = object->node.parent;
  ASSERT_EQ(run("DissolveEPS OBJECTID " + idOf(object)), 1) << errorText();
  // The selection holds the very pointer taken before, so the preview was moved out to the page
  // and not copied.
  EXPECT_EQ(selected(), std::vector<Object *>{preview});
  EXPECT_EQ(preview->node.parent, parent);
  const CBBox now = reinterpret_cast<const PictureObj *>(preview)->frame;
  EXPECT_EQ(now.left, frame.left) << "content coordinates taken as they are";
  EXPECT_EQ(now.bottom, frame.bottom);
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(preview->node.parent, object) << "the preview back in its object";
}

// A placed EPS object undone goes to the redo step with its PostScript,
// preview and file path, comes back whole with Redo, and undone again goes
// with the redo step when a new step drops it (the leak checker sees what
// would stay behind).
TEST_F(EpsObjects, APlacedEpsObjectUndoneKeepsItsDataForRedoAndFreesItAfter) {
  ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE " + fixture("dos-im.eps")), 1) << errorText();
  Object *object = placed();
  ASSERT_NE(object, nullptr);
  // Id and PostScript are taken as copies now, because after Undo the object can no longer be
  // looked up and after Redo it is found again by its id.
  const std::string id = idOf(object), postscript = data(object);
  ASSERT_FALSE(postscript.empty());
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr) << "the EPS object went";
  ASSERT_EQ(run("Redo"), 1) << errorText();
  Object *back = talvenor::vlm::objectOfId(id.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(data(back), postscript) << "its PostScript came back";
  EXPECT_FALSE(TV_IsListEmpty(eps(back).preview)) << "and its preview";
  EXPECT_STREQ(eps(back).path, fixture("dos-im.eps").c_str()) << "and its file path";
  ASSERT_EQ(run("Undo"), 1) << errorText();
  ASSERT_NE(drawBox("3 3 4 4"), nullptr) << "a new step drops the redo step";
}

TEST_F(EpsObjects, EditEpsInternalDropsTheDataAndTheNextDrawingReadsTheFile) {
  Object *object = draw("1 1 3 3 FILE \"" + fixture("plain-im.eps") + "\"");
  ASSERT_NE(object, nullptr) << errorText();
  EXPECT_EQ(eps(object).data, nullptr) << "read at the first drawing";
  List *list = VLM_CreateOBList();
  VLM_AddObjectToOBList(list, object);
  // The picture is not looked at. Drawing is what makes the object read its file, and that effect
  // is what the next checks see.
  TVD_Bitmap *bitmap = VLM_RenderObjects(document, list, 3, 0, 36, 36);
  TVD_FreeBitmap(bitmap);
  ASSERT_NE(eps(object).data, nullptr) << "the drawing read the file";
  EXPECT_STREQ(eps(object).format, "EPS");
  ASSERT_EQ(run("EditEPS INTERNAL OBJECTID " + idOf(object)), 1) << errorText();
  // INTERNAL clears the external link and throws away the data already read, but the object can
  // still find its file: the second drawing below fills the data again.
  EXPECT_EQ(eps(object).data, nullptr);
  EXPECT_EQ(eps(object).link & EPS_EXTERNAL, 0u);
  bitmap = VLM_RenderObjects(document, list, 3, 0, 36, 36);
  TVD_FreeBitmap(bitmap);
  VLM_FreeOBList(list);
  EXPECT_EQ(data(object).substr(0, 4), "%!PS");
  EXPECT_NE(eps(object).data, nullptr) << "read again, kept in the document";
  ASSERT_EQ(run("SetEPS NAME Figure OBJECTID " + idOf(object)), 1) << errorText();
  ASSERT_EQ(run("GetEPS NAME n OBJECTID " + idOf(object)), 1) << errorText();
  EXPECT_EQ(text(variable("n")), "Figure");
}

// The mask's objects are deleted into the step: Undo brings them back and
// takes the frame path away again; Redo makes the mask again.
TEST_F(EpsObjects, MakeEpsMaskThenUndoBringsTheMaskObjectsBack) {
  Object *object = draw("1 1 3 3");
  ASSERT_NE(object, nullptr) << errorText();
  // The box lies inside the EPS object's frame, so making it the mask shrinks the frame from 1 to
  // 1.5 inches at the left: 1828800 * 3 / 2 = 2743200.
  Object *box = drawBox("1.5 1.5 2.5 2.5");
  ASSERT_NE(box, nullptr);
  void *parent = box->node.parent;
  ASSERT_EQ(run("MakeEPSMask " + idList({object, box})), 1) << errorText();
  EXPECT_TRUE(talvenor::vlm::epsHasMask(object));
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(box).c_str()), nullptr) << "the box became the mask";
  EXPECT_EQ(eps(object).frame.left, kInch * 3 / 2);
  ASSERT_EQ(run("Undo"), 1) << errorText();
  // The old pointer may be read here because the step kept the deleted box, and Undo puts that
  // same object back under its parent.
  EXPECT_EQ(box->node.parent, parent) << "the box is back";
  EXPECT_NE(talvenor::vlm::objectOfId(idOf(box).c_str()), nullptr);
  EXPECT_FALSE(talvenor::vlm::epsHasMask(object));
  EXPECT_EQ(eps(object).frame.left, kInch);
  ASSERT_EQ(run("Redo"), 1) << errorText();
  EXPECT_TRUE(talvenor::vlm::epsHasMask(object)) << "redo makes the mask again";
  EXPECT_EQ(eps(object).frame.left, kInch * 3 / 2);
  // Undone once more so that the box is on the page again. The command below then fails for want
  // of an EPS object and not because the box's id is unknown.
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_FALSE(talvenor::vlm::epsHasMask(object));
  EXPECT_EQ(run("MakeEPSMask " + idList({box, drawBox("4 4 5 5")})), 0) << "no EPS object";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOEPS));
}

// The mask as points added to a bare frame, then each mask command and
// point event on it: what it leaves, and one Undo giving back the object
// and its mask as they were.
TEST_F(EpsObjects, MaskCommandsAndPointEventsFollowTheMaskAndUndoGivesItBack) {
  // Half an inch is 914400 units, so below 3 * kHalf is 1.5 inches and 5 * kHalf is 2.5 inches.
  constexpr COORD kHalf = kInch / 2;
  const std::string kSquare = "MOVETO 1.5 1.5 LINETO 2.5 1.5 LINETO 2.5 2.5 LINETO 1.5 2.5 CLOSEPATH";
  // One case: the mask to add, the commands run on it in order, and what must hold before Undo. A
  // single Undo follows the whole list, so only the last command may change the object.
  struct Case {
    const char *name;
    std::string mask;
    std::vector<std::string> commands;  // "{id}" stands for the object's id
    std::function<void(Object *object)> check;
  };
  auto frameIs = [](Object *object, COORD left, COORD top, COORD right, COORD bottom) {
    const CBBox &f = eps(object).frame;
    EXPECT_EQ(f.left, left);
    EXPECT_EQ(f.top, top);
    EXPECT_EQ(f.right, right);
    EXPECT_EQ(f.bottom, bottom);
  };
  const Case cases[] = {
      {"release",
       kSquare,
       {"ReleaseEPSMask OBJECTID {id}"},
       [&](Object *object) {
         EXPECT_FALSE(talvenor::vlm::epsHasMask(object));
         // Releasing the mask leaves the frame at the mask's bounds; it does not go back to the 1
         // to 3 inches the object was drawn with.
         frameIs(object, 3 * kHalf, 3 * kHalf, 5 * kHalf, 5 * kHalf);
         auto *path = static_cast<Object *>(TV_NextNode(object));
         ASSERT_NE(path, nullptr);
         ASSERT_EQ(path->kind, KIND_PATH) << "a path object directly in front";
         const CBBox &shape = reinterpret_cast<const PathObj *>(path)->frame;
         // Two units are 1/914400 inch, enough to let a rounding pass while a real shift still
         // fails.
         EXPECT_NEAR(shape.left, 3 * kHalf, 2) << "where the mask showed";
         EXPECT_NEAR(shape.right, 5 * kHalf, 2);
         EXPECT_NEAR(shape.bottom, 5 * kHalf, 2);
         const std::vector<Object *> chosen = selected();
         EXPECT_NE(std::find(chosen.begin(), chosen.end(), path), chosen.end()) << "selected";
       }},
      {"clear",
       kSquare,
       {"ClearEPSMask OBJECTID {id}"},
       [&](Object *object) {
         EXPECT_FALSE(talvenor::vlm::epsHasMask(object));
         EXPECT_FALSE(object->flags & OBFLAG_FRAMED);
         // The left and top edges go back to where the content starts, 1.5 - 0.5 = 1 inch, and the
         // right and bottom edges stay at 2.5. That frame is 1.5 inches wide over a graphic box of
         // 1 inch, hence the scale of 1500.
         frameIs(object, kInch, kInch, 5 * kHalf, 5 * kHalf);
         EXPECT_EQ(eps(object).contentoffset[0], 0);
         EXPECT_EQ(eps(object).contentscale[0], 1500) << "frameless: the graphic fitted to the frame";
       }},
      {"move a point",
       kSquare,
       {"SelectPoint POINTINDEX 2 OBJECTID {id}", "MovePoint OFFSET 0.5 0.5"},
       [&](Object *object) {
         // Points count from 0, so index 2 is the corner at 2.5 2.5, and the offset takes it to 3
         // 3. The other corners still hold the left and top edges at 1.5, which is why the content
         // offset does not change.
         frameIs(object, 3 * kHalf, 3 * kHalf, 3 * kInch, 3 * kInch);
         EXPECT_EQ(eps(object).contentoffset[0], -kHalf) << "the content stays";
         EXPECT_EQ(object->coordbox.right, 3 * kInch);
       }},
      {"delete a point",
       kSquare,
       {"SelectPoint POINTINDEX 0 OBJECTID {id}", "DeletePoint"},
       [&](Object *object) {
         EXPECT_TRUE(talvenor::vlm::epsHasMask(object));
         // A point takes 12 bytes and the close 2: 3 * 12 + 2 = 38, where the square with its four
         // points had 50.
         EXPECT_EQ(VLM_GetPathLength(eps(object).framepath), 3 * 12 + 2) << "three points and the close";
         // The points left are 2.5 1.5, 2.5 2.5 and 1.5 2.5. They still reach from 1.5 to 2.5 both
         // ways, so the frame keeps its size.
         frameIs(object, 3 * kHalf, 3 * kHalf, 5 * kHalf, 5 * kHalf);
       }},
      {"delete the last point",
       "MOVETO 1.5 1.5 LINETO 2.5 2.5",
       {"SelectPoint POINTINDEX 1 OBJECTID {id}", "DeletePoint"},
       [&](Object *object) {
         // This mask has two points and no close. Taking away index 1 leaves a single point, and
         // the object is then deleted along with its mask.
         EXPECT_EQ(talvenor::vlm::objectOfId(idOf(object).c_str()), nullptr) << "gone with its mask";
       }},
  };
  // The masks in the table all span 1.5 to 2.5 inches in both directions, so the checks before and
  // after the commands can be the same for the whole table. A new mask with other bounds would
  // need its own numbers here.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *object = draw("1 1 3 3");
    ASSERT_NE(object, nullptr) << errorText();
    const std::string id = idOf(object);
    ASSERT_EQ(run("AddEPSMaskPoint " + c.mask + " OBJECTID " + id), 1) << errorText();
    ASSERT_TRUE(talvenor::vlm::epsHasMask(object));
    // A copy, since the frame in the object changes with the commands and is compared with this
    // one after Undo.
    const CBBox mask = eps(object).frame;
    EXPECT_EQ(mask.left, 3 * kHalf) << "the points show where they were given";
    EXPECT_EQ(mask.bottom, 5 * kHalf);
    // The frame's left edge moved from 1 to 1.5 inches, so the offset becomes 1 - 1.5 = -0.5 inch
    // and the content is still drawn from 1 inch.
    EXPECT_EQ(eps(object).contentoffset[0], -kHalf) << "the content stays";
    // The handle holds four bytes more than VLM_GetPathLength counts, so both copies take 4 plus
    // the length. Without the 4 the comparison would miss the end of the path.
    const std::vector<uint8_t> path(
        static_cast<uint8_t *>(eps(object).framepath->data),
        static_cast<uint8_t *>(eps(object).framepath->data) + 4 + VLM_GetPathLength(eps(object).framepath));
    const uint32_t flags = object->flags;
    // Releasing a mask makes a path object on the page. Comparing the count after Undo shows that
    // this object went away again.
    const size_t objects = objectsOf(page1->objects).size();
    // Taken by value because the id is written into it. The first "{id}" is replaced and no other,
    // and a command without one, such as MovePoint, works on the point selected before it.
    for (std::string command : c.commands) {
      if (const size_t at = command.find("{id}"); at != std::string::npos) command.replace(at, 4, id);
      ASSERT_EQ(run(command), 1) << command << ": " << errorText();
    }
    c.check(object);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), object);
    EXPECT_EQ(objectsOf(page1->objects).size(), objects);
    EXPECT_EQ(object->flags & OBFLAG_FRAMED, flags & OBFLAG_FRAMED);
    ASSERT_TRUE(talvenor::vlm::epsHasMask(object)) << "the mask is back";
    const CBBox &now = eps(object).frame;
    EXPECT_EQ(now.left, mask.left);
    EXPECT_EQ(now.right, mask.right);
    EXPECT_EQ(eps(object).contentoffset[0], -kHalf);
    // The pointer is fetched again, because the path's memory may be elsewhere after the commands
    // and Undo.
    const auto *data = static_cast<uint8_t *>(eps(object).framepath->data);
    EXPECT_TRUE(std::vector<uint8_t>(data, data + 4 + VLM_GetPathLength(eps(object).framepath)) == path);
    // Clears the object away before the next case draws its own in the same place.
    run("DeleteObject OBJECTID " + id);
  }
  // Without a mask the commands change nothing; other kinds are passed
  // over, and a point can only be added to an EPS object.
  Object *bare = draw("1 1 3 3");
  ASSERT_NE(bare, nullptr);
  Object *box = drawBox("4 4 5 5");
  ASSERT_EQ(run("ReleaseEPSMask " + idList({bare, box})), 1) << errorText();
  ASSERT_EQ(run("ClearEPSMask " + idList({bare, box})), 1) << errorText();
  EXPECT_TRUE(bare->flags & OBFLAG_FRAMED);
  EXPECT_EQ(eps(bare).frame.left, kInch);
  // The box was drawn right after the bare object, so it is still the next node as long as
  // ReleaseEPSMask put no path between them.
  EXPECT_EQ(TV_NextNode(bare), static_cast<void *>(box)) << "nothing made";
  EXPECT_EQ(run("AddEPSMaskPoint MOVETO 4 4 LINETO 5 5 OBJECTID " + idOf(box)), 0);
}

// ------------------------------------------------------------ placing

TEST_F(EpsObjects, EachToolsFileIsPlacedWithItsBoxAndPreview) {
  struct Case {
    const char *name;
    bool preview;
  } cases[] = {{"plain-gs.eps", false},
               {"plain-im.eps", false},
               {"dos-im.eps", true},
               {"form-aeps.eps", false},
               {"macbinary.bin", false}};
  for (const Case &c : cases) {
    // A DOS EPS file is a TIFF file's wrapper too: the EPS filter is named.
    ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE " + fixture(c.name)), 1) << c.name << ": " << errorText();
    Object *object = placed();
    ASSERT_NE(object, nullptr) << c.name;
    const EPSObj &e = eps(object);
    EXPECT_STREQ(e.format, "EPS") << c.name;
    const std::string ps = data(object);
    ASSERT_GE(ps.size(), 4u) << c.name;
    EXPECT_EQ(ps.substr(0, 4), "%!PS") << c.name;
    EXPECT_NE(ps.back(), '\0') << c.name << ": trailing NULs dropped";
    // The box the file's comment gives, in points.
    const size_t at = ps.find("%%BoundingBox:");
    // The first box comment in the file is the one compared, so a fixture must give its numbers
    // there and not say (atend).
    ASSERT_NE(at, std::string::npos) << c.name;
    double l = 0, b = 0, r = 0, t = 0;
    ASSERT_EQ(std::sscanf(ps.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &l, &b, &r, &t), 4) << c.name;
    // The comment's order is left, lower, right, upper, and the numbers go into left, top, right,
    // bottom as they come: the lower y ends up in top and nothing is flipped. For 0 0 612 792 the
    // bottom is 792 * 25400 = 20116800.
    EXPECT_EQ(e.graphicbox.left, static_cast<COORD>(l * 25400)) << c.name;
    EXPECT_EQ(e.graphicbox.top, static_cast<COORD>(b * 25400)) << c.name;
    EXPECT_EQ(e.graphicbox.right, static_cast<COORD>(r * 25400)) << c.name;
    EXPECT_EQ(e.graphicbox.bottom, static_cast<COORD>(t * 25400)) << c.name;
    // The frame is as wide as the graphic's box, so a placed file starts at its natural size.
    EXPECT_EQ(e.frame.right - e.frame.left, e.graphicbox.right - e.graphicbox.left) << c.name;
    auto *preview = static_cast<Object *>(TV_FirstNode(e.preview));
    ASSERT_EQ(preview != nullptr, c.preview) << c.name;
    if (!preview) continue;
    ASSERT_EQ(preview->kind, KIND_PICTURE);
    const PictureObj &p = *reinterpret_cast<const PictureObj *>(preview);
    ASSERT_TRUE(p.bitmap && p.bitmap->bitmap) << c.name;
    uint16_t width = 0, height = 0;
    TVD_GetBitmapAttr(p.bitmap->bitmap, BMATTR_Width, &width, BMATTR_Height, &height, TAG_END);
    // Only dos-im.eps gets this far, the others having no preview, so its pixel file can be named
    // outright.
    const std::vector<uint8_t> expected = readAll(fixture("dos-im.pixels"));
    // One byte to a pixel: a preview of 64 by 48 needs 3072 bytes. The size must match before the
    // rows are compared.
    ASSERT_EQ(expected.size(), size_t{width} * height) << "a grey preview";
    std::vector<uint8_t> pixels, row(width);
    for (uint16_t y = 0; y < height; ++y) {
      // Read row by row into a buffer of exactly the width, so padding the bitmap may have at its
      // row ends does not get into the comparison.
      TVD_ReadBitmapRowA(p.bitmap->bitmap, 0, y, width, row.data());
      pixels.insert(pixels.end(), row.begin(), row.end());
    }
    EXPECT_TRUE(pixels == expected) << "the TIFF section's pixels";
  }
}

TEST_F(EpsObjects, TheFilesOwnBoxCommentAndItsEndAreRead) {
  struct Case {
    const char *name, *text;
    CBBox box;
    size_t length;  // of the data kept; 0: refused
  } cases[] = {
      {"letter",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\nshowpage\n\x04\0\0",
       {0, 0, 15544800, 20116800},
       60},
      {"atend",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\nshowpage\n%%Trailer\n%%BoundingBox: 1 2 3 4\n",
       {25400, 50800, 76200, 101600},
       89},
      {"none", "%!PS-Adobe-3.0 EPSF-3.0\nshowpage\n", {}, 0},
      {"only ends", "%!PS\x04\x03\0", {}, 0},
  };
  for (const Case &c : cases) {
    const std::string file = path(std::string(c.name) + ".eps");
    // strlen stops at the first NUL, so the two NULs after the Ctrl-D of "letter" are added by
    // hand. That file has 63 bytes, of which the 60 up to the newline after showpage must be kept.
    writeAll(file, std::string(c.text, std::strlen(c.text) + (std::string(c.name) == "letter" ? 2 : 0)));
    // No filter is named here, so the program itself has to find the one that takes the file, or
    // refuse it.
    const int32_t done = run("PlaceGraphic FILE \"" + file + "\"");
    if (!c.length) {
      EXPECT_EQ(done, 0) << c.name;
      continue;
    }
    ASSERT_EQ(done, 1) << c.name << ": " << errorText();
    Object *object = placed();
    ASSERT_NE(object, nullptr) << c.name;
    const EPSObj &e = eps(object);
    EXPECT_EQ(e.graphicbox.left, c.box.left) << c.name;
    EXPECT_EQ(e.graphicbox.top, c.box.top) << c.name;
    EXPECT_EQ(e.graphicbox.right, c.box.right) << c.name;
    // With (atend) the numbers come from the trailer's comment: 1 2 3 4 gives a bottom of 4 *
    // 25400 = 101600.
    EXPECT_EQ(e.graphicbox.bottom, c.box.bottom) << c.name;
    EXPECT_EQ(e.datalength, c.length) << c.name << ": the Ctrl-D and NULs dropped";
  }
}

TEST_F(EpsObjects, ACutPreviewAlertsAndThePostScriptIsStillPlaced) {
  std::vector<std::string> alerts;
  TV_TestSetAlertAnswer(keepAlert, &alerts);
  ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE " + fixture("dos-cut.eps")), 1) << errorText();
  Object *object = placed();
  ASSERT_NE(object, nullptr);
  // Comparing whole lists fixes the number of alerts too: one, and no second for the same preview.
  EXPECT_EQ(alerts, std::vector<std::string>{"Unable to create EPS TIFF preview due to incorrect TIFF data|Continue"});
  EXPECT_EQ(data(object).substr(0, 4), "%!PS");
  // The picture made for it stays empty: nothing of the cut section shows.
  for (void *node = TV_FirstNode(eps(object).preview); node; node = TV_NextNode(node)) {
    const auto *p = reinterpret_cast<const PictureObj *>(node);
    EXPECT_TRUE(!p->bitmap || !p->bitmap->bitmap);
  }
}

// ------------------------------------------------------------ writing

TEST_F(EpsObjects, EachLayoutIsWrittenAsTheFormatAsks) {
  ASSERT_EQ(run("PlaceGraphic FILE " + fixture("plain-im.eps")), 1) << errorText();
  Object *object = placed();
  ASSERT_NE(object, nullptr);
  // The reference for the whole loop: the layouts differ in what they put around the PostScript,
  // and the bytes cut out again must equal this.
  const std::string ps = data(object);
  struct Case {
    const char *words, *file;
  } cases[] = {{"FORMAT ASCIIEPS", "ascii.eps"},
               {"FORMAT PCEPS", "dos.eps"},
               {"FORMAT AEPS", "iff.eps"},
               {"FORMAT MACEPS", "mac.eps"},
               {"", "default.eps"}};
  for (const Case &c : cases) {
    const std::string out = path(c.file);
    ASSERT_EQ(run("ExportGraphic FILE " + out + " FILTER EPS " + c.words), 1) << c.words << ": " << errorText();
    const std::vector<uint8_t> bytes = readAll(out);
    ASSERT_GE(bytes.size(), ps.size()) << c.words;
    std::string cut;
    const std::string layout = c.words;
    if (layout == "FORMAT ASCIIEPS") {
      cut.assign(bytes.begin(), bytes.end());
    } else if (layout == "FORMAT PCEPS") {
      // The DOS header is 30 bytes, lowest byte first: the mark at 0, the PostScript's offset at 4
      // and its length at 8, the TIFF's offset at 20 and its length at 24. With 1000 bytes of
      // PostScript the TIFF offset would be 1030.
      EXPECT_EQ(le32(bytes, 0), 0xC6D3D0C5u);
      EXPECT_EQ(le32(bytes, 4), 30u) << "the PostScript at 30";
      EXPECT_EQ(le32(bytes, 20), 30 + le32(bytes, 8)) << "the TIFF offset just past the PostScript";
      EXPECT_EQ(le32(bytes, 24), 0u) << "no preview";
      EXPECT_EQ(bytes[28], 0xFF);
      cut.assign(bytes.begin() + 30, bytes.begin() + 30 + le32(bytes, 8));
    } else if (layout == "FORMAT MACEPS") {
      // A MacBinary header takes 128 bytes, with the file's type and creator from byte 65 and the
      // data's length at 83, highest byte first. The PostScript follows the header directly.
      EXPECT_EQ(std::string(bytes.begin() + 65, bytes.begin() + 73), "EPSFVLM5");
      EXPECT_EQ(bytes[74], 1);
      // The name is the file's as it is being written.
      EXPECT_GT(bytes[1], 0);
      // The name has the 63 bytes from 2 to 64, just before the type, so a longer one would run
      // into it.
      EXPECT_LE(bytes[1], 63);
      cut.assign(bytes.begin() + 128, bytes.begin() + 128 + be32(bytes, 83));
    } else {
      // Both FORMAT AEPS and no format at all come here, so the IFF layout is also the default.
      // The BODY chunk starts at 28, its length is at 32 and its data at 36.
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM") << c.words;
      EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "AEPSPSHD") << c.words;
      EXPECT_EQ(bytes[24] << 8 | bytes[25], 64) << "the width in points";
      EXPECT_EQ(std::string(bytes.begin() + 28, bytes.begin() + 32), "BODY") << c.words;
      cut.assign(bytes.begin() + 36, bytes.begin() + 36 + be32(bytes, 32));
    }
    EXPECT_EQ(cut, ps) << c.words << ": the PostScript as it came";
    EXPECT_EQ(run("PlaceGraphic FILTER EPS FILE " + out), 1) << c.words << ": read back";
    EXPECT_EQ(data(placed()), ps) << c.words;
    // Reading the file back left the newly placed object selected. The export writes the
    // selection, so the original has to be chosen again or the next layout would be made from the
    // copy.
    VLM_ClearSelection(document);
    ASSERT_EQ(VLM_SelectObject(object), 1);
  }
  // Asked here rather than skipping the test, so that the layouts above are checked on machines
  // without Ghostscript too.
  if (have("gs")) {
    const std::string png = path("ascii.png");
    EXPECT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r36 -sOutputFile=" + png + " " +
                           path("ascii.eps") + " >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_TRUE(std::filesystem::exists(png));
  }
}

TEST_F(EpsObjects, ADosFileKeepsItsPreviewAsTiffWhenWrittenAgain) {
  if (!have("tiffinfo")) GTEST_SKIP() << "libtiff-tools is not installed";
  ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE " + fixture("dos-im.eps")), 1) << errorText();
  ASSERT_NE(placed(), nullptr);
  const std::string out = path("again.eps");
  ASSERT_EQ(run("ExportGraphic FILE " + out + " FILTER EPS FORMAT PCEPS"), 1) << errorText();
  const std::vector<uint8_t> bytes = readAll(out);
  ASSERT_GE(bytes.size(), 30u);
  const uint32_t at = le32(bytes, 20), length = le32(bytes, 24);
  ASSERT_GT(length, 0u);
  // The preview must end exactly where the file does. The offset is widened before the sum, so a
  // wild 32-bit value cannot wrap round to a match.
  ASSERT_EQ(size_t{at} + length, bytes.size());
  const std::string tiff = path("preview.tif");
  writeAll(tiff, std::string(bytes.begin() + at, bytes.end()));
  const std::string info = output("tiffinfo " + tiff);
  // The size is that of the preview in the file placed first, so it came through both reading and
  // writing.
  EXPECT_NE(info.find("Image Width: 64 Image Length: 48"), std::string::npos) << info;
}

TEST_F(EpsObjects, AnOptionsAnswerOfNoKindFailsTheSave) {
  ASSERT_EQ(run("PlaceGraphic FILE " + fixture("plain-im.eps")), 1) << errorText();
  Object *object = placed();
  ASSERT_NE(object, nullptr);
  MHandle memory = TV_MHAlloc(vlmApp, 1, 0);
  FileHandle *file = TV_OpenMHandleFile(vlmApp, memory, OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(file, nullptr);
  // The program's host functions without the resolve, so that the object
  // handed over is the one written.
  std::vector<ModuleFunction> host;
  // A MODFUNC_CONTINUE row is not a function: its pointer leads to a further table where the walk
  // goes on, without stepping past that table's first row. The walk ends at an id of 0.
  for (const ModuleFunction *row = modfunctbl; row && row->mf_ID;) {
    if (row->mf_ID == MODFUNC_CONTINUE) {
      row = static_cast<const ModuleFunction *>(row->mf_Func);
      continue;
    }
    if (row->mf_ID != VLMHOST_NewResolveData) host.push_back(*row);
    ++row;
  }
  // The table ends with an id of 0, as the loop above expects of the program's own. Without this
  // row a reader would run past the vector.
  host.push_back({0, nullptr});
  // The two calls differ in the options alone. That 3 succeeds shows the file, the host table and
  // the object are in order, so the failure with 0 comes from the options.
  for (const uintptr_t options : {3u, 0u}) {
    // Both saves go to the same memory file, so the second has to start at its beginning and not
    // after the first one's bytes.
    TV_SeekFile(file, 0, OSFILE_SEEK_START);
    const uintptr_t saved = TV_DoModule(gd->filtermodules, MODCMD_Save, MODSUB_FILTER_EPS, object, MODINFO_Name, "EPS",
                                        MODTAG_File, file, MODTAG_HostFunctions, host.data(), MODTAG_Object, object,
                                        MODTAG_Options, options, MODTAG_NoInteraction, 1, TAG_END);
    EXPECT_EQ(saved != 0, options != 0) << "options " << options;
  }
  // The file works on the memory handle, so it is closed before the handle is freed.
  TV_CloseFile(file);
  TV_MHFree(memory);
}

// --------------------------------------------------------- other outputs

TEST_F(EpsObjects, ThePdfOutputShowsThePreviewOfAnObjectWithData) {
  if (!have("pdfimages")) GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE " + fixture("dos-im.eps")), 1) << errorText();
  ASSERT_NE(placed(), nullptr);
  const std::string pdf = path("placed.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + pdf + "\""), 1) << errorText();
  const std::string list = output("pdfimages -list '" + pdf + "'");
  // A heading of two lines, then one line for the preview's image.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
  EXPECT_NE(list.find("   64    48 "), std::string::npos) << list;
}

// ----------------------------------------------------------- renderings

TEST_F(EpsObjects, ABitmapExportOfABoxAndAnEllipseIsATiffAtTheAskedResolution) {
  if (!have("tiffinfo")) GTEST_SKIP() << "libtiff-tools is not installed";
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("DrawEllipse 3 3 0.5 0.5"), 1) << errorText();
  Object *ellipse = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(ellipse, nullptr);
  // Starts from an empty selection and adds both objects, so the export covers the box and the
  // ellipse whatever the drawing commands left selected.
  VLM_ClearSelection(document);
  ASSERT_EQ(VLM_SelectObject(box), 1);
  ASSERT_EQ(VLM_SelectObject(ellipse), 1);
  const std::string out = path("both.tif");
  ASSERT_EQ(run("ExportGraphic FILE " + out + " FILTER TIFF TYPE RGB DPI 150 150 COMPRESSION NONE"), 1) << errorText();
  const std::string info = output("tiffinfo " + out);
  EXPECT_NE(info.find("Resolution: 150, 150"), std::string::npos) << info;
}

}  // namespace
}  // namespace eps_test
