// Pictures: the record the commands make, the framed content and how the
// frame and content move, the content keys, the masks, undo of a linked
// picture's deletion, and the bitmap functions plug-ins reach.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "host_testing.h"

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"
#include "tests/filter_fixture.h"
#include "tests/object_fixture.h"
#include "tests/recording_fixture.h"
#include "../../../Filters/TIFF/tests/fixture_list.h"
// The cap on what pictures keep in memory, through the display library's
// testing header, which the program's tests do not otherwise need.
#include "../../../libs/disp/TalvenorDisp_testing.h"

namespace picture_test {
namespace {

PictureObj &pic(Object *object) { return *reinterpret_cast<PictureObj *>(object); }
TVD_Bitmap *bitmapOf(Object *object) { return pic(object).bitmap ? pic(object).bitmap->bitmap : nullptr; }

// A grey bitmap of the picture, `rows` giving its pixels ('.' white, '#'
// black), at a resolution.
TVD_Bitmap *greyBitmap(Object *picture, const std::vector<std::string> &rows, uint32_t dpi = 72) {
  const auto width = static_cast<uint32_t>(rows.front().size()), height = static_cast<uint32_t>(rows.size());
  const TagItem tags[] = {
      {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, dpi}, {BMATTR_YResolution, dpi}, {TAG_END, 0}};
  PictureBitmapHandle *handle = Mnew_bm(picture, width, height, 8, tags);
  if (!handle) return nullptr;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint32_t> values(width);
    for (uint32_t x = 0; x < width; ++x) values[x] = rows[y][x] == '#' ? 0 : 255;
    TVD_WriteBitmapRow(handle->bitmap, 0, static_cast<uint16_t>(y), static_cast<uint16_t>(width), values.data());
  }
  return handle->bitmap;
}

TVD_Bitmap *rgbBitmap(uint32_t width, uint32_t height) {
  return TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, width, height, 24, BMATTR_XResolution, 72, BMATTR_YResolution, 72,
                          TAG_END);
}

class Pictures : public ObjectTest {
 protected:
  Object *draw(const std::string &words) {
    if (!run("DrawPicture " + words)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // The picture's bounds made again as a load makes them.
  static void bound(Object *picture) {
    TM2D *map = TV_CreateTM2D(vlmApp);
    VLM_ObjectEvent(picture, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
  }

  static std::vector<uint16_t> typesOf(MHandle path) {
    std::vector<uint16_t> types;
    if (!path) return types;
    const auto length = static_cast<uint32_t>(VLM_GetPathLength(path));
    const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
    for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end))
      types.push_back(pathElementType(at) & PATH_TYPEMASK);
    return types;
  }

  // A system key sent to the picture as the document window sends it.
  static uintptr_t key(Object *picture, uint32_t code, uint16_t qualifiers) {
    WinMsg message{};
    message.type = WINMSG_SYSKEY;
    message.data = code;
    message.qualifiers = qualifiers;
    return VLM_ObjectEvent(picture, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END);
  }
};

TEST_F(Pictures, DrawPictureMakesTheRecordItsWordsAsk) {
  struct Case {
    const char *words;
    uint32_t link, framed;
    int32_t slant, scaleH, scaleV;
    uint16_t dpi, fpo;
  };
  const Case cases[] = {
      {"1 1 3 2", PICTURE_LINKED, OBFLAG_FRAMED, 0, 1000000, 1000000, 72, 0},
      {"1 1 3 2 FRAMELESS CONTENTROTATE -90", PICTURE_LINKED, 0, -90000, 1000000, 1000000, 72, 0},
      {"1 1 3 2 CONTENTSCALE 50 200 DPI 300 300 FPO COARSE", PICTURE_LINKED, OBFLAG_FRAMED, 0, 500000, 2000000, 300, 3},
      {"1 1 3 2 FPO CUSTOM 100", PICTURE_LINKED, OBFLAG_FRAMED, 0, 1000000, 1000000, 72, 0},
      {"1 1 3 2 CONTENTSKEW 10 20 FRAMELESS FRAMED", PICTURE_LINKED, OBFLAG_FRAMED, 10000, 1000000, 1000000, 72, 0},
  };
  for (const Case &c : cases) {
    Object *object = draw(c.words);
    ASSERT_NE(object, nullptr) << c.words;
    const PictureObj &p = pic(object);
    EXPECT_EQ(object->kind, KIND_PICTURE);
    EXPECT_EQ(p.link, c.link) << c.words;
    EXPECT_EQ(object->flags & OBFLAG_FRAMED, c.framed) << c.words;
    EXPECT_TRUE(object->flags & OBFLAG_CONSTRAINED);
    EXPECT_EQ(p.contentslant, c.slant) << c.words;
    EXPECT_EQ(p.contentscale[0], c.scaleH) << c.words;
    EXPECT_EQ(p.contentscale[1], c.scaleV) << c.words;
    EXPECT_EQ(p.dpi[0], c.dpi) << c.words;
    EXPECT_EQ(p.fpolevel, c.fpo) << c.words;
    EXPECT_EQ(p.frame.left, kInch);
    EXPECT_EQ(p.frame.right, 3 * kInch);
    EXPECT_EQ(p.placedsize[0], 2 * kInch);
    EXPECT_EQ(p.filekind, 5);
    EXPECT_EQ(p.bitmap, nullptr) << "a linked picture is read when it is drawn";
  }
  EXPECT_EQ(run("DrawPicture 1 1 3"), 0);
  EXPECT_EQ(error(), 2u);
  Object *embedded = draw("1 1 3 2 INTERNAL");
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(pic(embedded).link & PICTURE_LINKED, 0u);
  EXPECT_EQ(pic(embedded).bitmap, nullptr) << "no file: the immediate load fails";
}

TEST_F(Pictures, TheDefaultResolutionNeedsBothValues) {
  const char *one[] = {"DEFAULTPICTUREDPI", "300"};
  TV_SetAppArgCV(vlmApp, 2, one);
  Object *object = draw("1 1 2 2");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(pic(object).dpi[0], 72);
  EXPECT_EQ(pic(object).dpi[1], 72);
  const char *two[] = {"DEFAULTPICTUREDPI", "300", "150"};
  TV_SetAppArgCV(vlmApp, 3, two);
  object = draw("1 1 2 2");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(pic(object).dpi[0], 300);
  EXPECT_EQ(pic(object).dpi[1], 150);
}

TEST_F(Pictures, GetAndSetPictureReportTheFields) {
  Object *object = draw("1 2 3 4 CONTENTSCALE 50 125 FILE /nowhere/x.pnm FPO COARSE");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("SetPicture NAME Lake AUTHOR Me" + id), 1);
  ASSERT_EQ(run("GetPicture POSITION pos FRAME f CONTENTSCALE s FILEINFO fi NAME n AUTHOR a BITMAPSIZE b" + id), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(object->id));
  ASSERT_NE(entry("pos", "LEFT"), nullptr);
  EXPECT_FLOAT_EQ(entry("pos", "LEFT")->decimal, 1.0f);
  EXPECT_FLOAT_EQ(entry("pos", "BOTTOM")->decimal, 4.0f);
  EXPECT_EQ(text(variable("f")), "ON");
  EXPECT_EQ(text(entry("s", "H")), "50%");
  EXPECT_EQ(text(entry("s", "V")), "125%");
  EXPECT_EQ(text(entry("fi", "MODE")), "EXTERNAL");
  EXPECT_EQ(text(entry("fi", "FILE")), "/nowhere/x.pnm");
  EXPECT_EQ(text(variable("n")), "Lake");
  EXPECT_EQ(text(variable("a")), "Me");
  EXPECT_EQ(variable("b"), nullptr) << "no bitmap, no BITMAPSIZE";
  EXPECT_EQ(run("GetPicture FRAME f OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPICTURE));
  EXPECT_EQ(run("SetPicture NAME x OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPICTURE));
}

// A frameless picture refits its content on every bound; a framed one keeps
// its content's place unless SCALECONTENT stretches it.
TEST_F(Pictures, FramelessContentFollowsTheFrame) {
  Object *object = draw("1 1 3 2 FRAMELESS INTERNAL");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(greyBitmap(object, {std::string(144, '.'), std::string(144, '.')}), nullptr);
  PictureObj &p = pic(object);
  p.contentoffset[0] = 77;
  bound(object);
  // 144 pixels at 72 dpi are two inches: the two-inch frame shows 100 %.
  EXPECT_EQ(p.contentoffset[0], 0);
  EXPECT_EQ(p.contentscale[0], 1000000);
  EXPECT_EQ(p.contentscale[1], 36000000) << "two pixel rows stretched to an inch";
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("EditPicture POSITION 1 1 5 2" + id), 1);
  EXPECT_EQ(p.contentscale[0], 2000000);
  ASSERT_EQ(run("EditPicture FRAMED CONTENTOFFSET 0.5 0" + id), 1);
  ASSERT_EQ(run("EditPicture POSITION 2 1 5 2" + id), 1);
  EXPECT_EQ(p.contentoffset[0], -kInch / 2) << "the content stays where it showed";
  EXPECT_EQ(p.contentscale[0], 2000000);
  ASSERT_EQ(run("EditPicture POSITION 2 1 8 2 SCALECONTENT" + id), 1);
  EXPECT_EQ(p.contentscale[0], 4000000);
  EXPECT_EQ(p.contentoffset[0], -kInch);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(p.contentscale[0], 2000000);
}

// A resolution of 0 has no natural size: the words are refused before the
// fitting divides by it.
TEST_F(Pictures, AResolutionOfZeroIsRefused) {
  EXPECT_EQ(run("DrawPicture 1 1 2 2 DPI 0 72"), 0);
  EXPECT_EQ(error(), 2u);
  Object *object = draw("1 1 2 2 FRAMELESS INTERNAL");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(greyBitmap(object, {"..", ".."}), nullptr);
  EXPECT_EQ(run("EditPicture DPI 72 0 OBJECTID " + idOf(object)), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(pic(object).dpi[1], 72);
}

TEST_F(Pictures, NudgesMoveTheFrameTheContentOrBoth) {
  struct Case {
    uint16_t mode;
    COORD left, offset;
    bool framed;
  };
  const Case cases[] = {
      {0, 2 * kInch, 0, false}, {1, 2 * kInch, -kInch, true}, {2, kInch, kInch, true}, {3, kInch, 0, false}};
  for (const Case &c : cases) {
    Object *object = draw("1 1 3 2 FRAMELESS");
    ASSERT_NE(object, nullptr);
    const COORD offset[2] = {kInch, 0};
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_Mode, c.mode, TAG_END), 1u);
    EXPECT_EQ(pic(object).frame.left, c.left) << c.mode;
    EXPECT_EQ(pic(object).contentoffset[0], c.offset) << c.mode;
    EXPECT_EQ((object->flags & OBFLAG_FRAMED) != 0, c.framed) << c.mode;
  }
}

// The content keys, each one EditPicture command on the selected picture.
TEST_F(Pictures, ContentKeysScaleFitAndCentreTheContent) {
  constexpr uint32_t kUp = 0x80000034u, kFit = 0x80000006u, kCentre = 0x80000003u;
  struct Case {
    uint32_t code;
    uint16_t qualifiers;
    int32_t scaleH, scaleV;
    COORD x, y;
  };
  // A 2 x 1 inch content at 100 % in a 1-inch square frame.
  const Case cases[] = {
      {kUp, 1, 1050000, 1050000, -45720, -45720},  // the point under the centre stays
      {kUp, 3, 1010000, 1010000, -9144, -9144},      {kFit, 4, 500000, 1000000, 0, 0},
      {kFit, 6, 500000, 500000, 0, kInch / 4},  // fits the width, centred down
      {kCentre, 4, 1000000, 1000000, -kInch / 2, 0},
  };
  const std::vector<std::string> rows(72, std::string(144, '.'));
  for (const Case &c : cases) {
    Object *object = draw("1 1 2 2 INTERNAL");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(greyBitmap(object, rows), nullptr);
    EXPECT_EQ(key(object, c.code, c.qualifiers), 1u);
    const PictureObj &p = pic(object);
    const std::string which = std::to_string(c.code) + "/" + std::to_string(c.qualifiers);
    EXPECT_EQ(p.contentscale[0], c.scaleH) << which;
    EXPECT_EQ(p.contentscale[1], c.scaleV) << which;
    EXPECT_NEAR(p.contentoffset[0], c.x, 2) << which;
    EXPECT_NEAR(p.contentoffset[1], c.y, 2) << which;
    EXPECT_EQ(object->flags & OBFLAG_FRAMED, OBFLAG_FRAMED);
  }
  Object *object = draw("1 1 2 2");
  EXPECT_EQ(key(object, 0x41, 0), 0u) << "a key of no row is not taken";
}

TEST_F(Pictures, OptionUpWritesTheScaleAsPerCent) {
  Object *object = draw("1 1 2 2");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("StartRecording"), 1);
  EXPECT_EQ(key(object, 0x80000034u, 1), 1u);
  const std::string lines = recordedLines();
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  EXPECT_NE(lines.find("CONTENTSCALE 105% 105%"), std::string::npos) << lines;
}

TEST_F(Pictures, GeneratedMasksFollowTheInkAsStaircases) {
  Object *object = draw("1 1 2 2 INTERNAL");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(greyBitmap(object, {"......", ".##...", "..#...", "......", "....##", "......"}), nullptr);
  ASSERT_EQ(run("GeneratePictureMask OBJECTID " + idOf(object)), 1);
  const PictureObj &p = pic(object);
  const std::vector<uint16_t> types = typesOf(p.framepath);
  EXPECT_EQ(std::count(types.begin(), types.end(), PATH_MOVETO), 2) << "two blobs, two polygons";
  EXPECT_EQ(std::count(types.begin(), types.end(), PATH_CLOSEPATH), 2);
  constexpr COORD px = kInch / 72;
  EXPECT_EQ(p.frame.left, kInch + px) << "the frame fits the ink";
  EXPECT_EQ(p.frame.top, kInch + px);
  EXPECT_EQ(p.frame.right, kInch + 6 * px);
  EXPECT_EQ(p.frame.bottom, kInch + 5 * px);
  EXPECT_EQ(p.contentoffset[0], -px) << "the content stays where it was";
  EXPECT_TRUE(talvenor::vlm::pictureHasMask(object));

  Object *blank = draw("1 1 2 2 INTERNAL");
  ASSERT_NE(greyBitmap(blank, {"...", "..."}), nullptr);
  ASSERT_EQ(run("GeneratePictureMask OBJECTID " + idOf(blank)), 1);
  EXPECT_TRUE(typesOf(pic(blank).framepath).empty());
  EXPECT_FALSE(talvenor::vlm::pictureHasMask(blank)) << "an empty mask draws as the rectangle";
}

TEST_F(Pictures, ClearingAMaskShowsTheNaturalSize) {
  Object *object = draw("1 1 2 2 INTERNAL");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(greyBitmap(object, {std::string(144, '#'), std::string(144, '#')}), nullptr);
  const CBBox before = pic(object).frame;
  ASSERT_EQ(run("ClearPictureMask OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(pic(object).frame.right, before.right) << "no mask: nothing changes";
  ASSERT_EQ(run("GeneratePictureMask OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(run("ClearPictureMask OBJECTID " + idOf(object)), 1);
  const PictureObj &p = pic(object);
  EXPECT_EQ(p.framepath, nullptr);
  EXPECT_FALSE(object->flags & OBFLAG_FRAMED);
  EXPECT_EQ(p.frame.right - p.frame.left, 2 * kInch);
  EXPECT_EQ(p.frame.bottom - p.frame.top, 2 * kInch / 72);
  EXPECT_EQ(p.contentscale[0], 1000000);
}

TEST_F(Pictures, ReleasingAMaskLeavesAPathInFront) {
  Object *object = draw("1 1 2 2 INTERNAL");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(greyBitmap(object, {"##..", "##..", "...."}), nullptr);
  ASSERT_EQ(run("GeneratePictureMask OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(run("ReleasePictureMask OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(pic(object).framepath, nullptr);
  const std::vector<Object *> chosen = selected();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]->kind, KIND_PATH);
  EXPECT_EQ(TV_NextNode(object), static_cast<void *>(chosen[0])) << "directly in front";
  ASSERT_EQ(run("MakePictureMask OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
}

TEST_F(Pictures, MakingAMaskTakesTheOtherObjectsOutlines) {
  Object *object = draw("1 1 3 3 INTERNAL");
  ASSERT_NE(object, nullptr);
  Object *box = drawBox("1.5 1.5 2 2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("MakePictureMask " + idList({object, box})), 1) << errorText();
  const PictureObj &p = pic(object);
  EXPECT_FALSE(typesOf(p.framepath).empty());
  EXPECT_EQ(p.frame.left, kInch * 3 / 2);
  EXPECT_EQ(p.frame.right, 2 * kInch);
  EXPECT_EQ(p.contentoffset[0], -kInch / 2) << "the content does not move";
  EXPECT_EQ(run("MakePictureMask " + idList({drawBox("1 1 2 2"), drawBox("2 2 3 3")})), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPICTURE));
}

// A copy owns its file path and format name; undoing a linked picture's
// deletion restarts its watch, redoing stops it.
TEST_F(Pictures, CopiesAndUndoKeepTheLinkedFile) {
  const std::string file = path("x.pnm");
  FILE *f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("P5 1 1 255\n", f);
  std::fputc(0, f);
  std::fclose(f);
  Object *object = draw("1 1 2 2 FILE " + file);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(pic(object).watch, nullptr);
  ASSERT_EQ(run("Duplicate OBJECTID " + idOf(object) + " IDLIST ids"), 1);
  ASSERT_EQ(integers("ids").size(), 1u);
  Object *copy = talvenor::vlm::objectOfId(std::to_string(integers("ids")[0]).c_str());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, object);
  EXPECT_NE(pic(copy).path, pic(object).path);
  EXPECT_NE(pic(copy).watch, pic(object).watch);
  ASSERT_EQ(run("DeleteObject OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(pic(object).watch, nullptr);
  EXPECT_STREQ(pic(copy).path, file.c_str());
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_NE(pic(object).watch, nullptr);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(pic(object).watch, nullptr);
}

// ---------------------------------------------------------- bitmap access

TEST_F(Pictures, ResizingPicksTheNearestPixels) {
  struct Case {
    uint32_t from, to;
    std::vector<uint32_t> picked;
  };
  const Case cases[] = {{4, 2, {0, 2}}, {2, 4, {0, 0, 1, 1}}, {3, 3, {0, 1, 2}}, {6, 3, {0, 2, 4}}};
  for (const Case &c : cases) {
    TVD_Bitmap *source = rgbBitmap(c.from, 1);
    ASSERT_NE(source, nullptr);
    std::vector<uint32_t> row(c.from);
    for (uint32_t i = 0; i < c.from; ++i) row[i] = 0x010101 * (i + 1);
    TVD_WriteBitmapRow(source, 0, 0, static_cast<uint16_t>(c.from), row.data());
    TVD_Bitmap *made = VLM_ResizeBM(source, c.to, 1);
    ASSERT_NE(made, nullptr);
    std::vector<uint32_t> out(c.to);
    TVD_ReadBitmapRow(made, 0, 0, static_cast<uint16_t>(c.to), out.data());
    for (uint32_t k = 0; k < c.to; ++k) EXPECT_EQ(out[k], 0x010101 * (c.picked[k] + 1)) << c.from << "->" << c.to;
    uint32_t xdpi = 0;
    TVD_GetBitmapAttr(made, BMATTR_XResolution, &xdpi, TAG_END);
    EXPECT_EQ(xdpi, 72 * c.to / c.from) << "the resolution follows the size";
    TVD_FreeBitmap(made);
    TVD_FreeBitmap(source);
  }
}

TEST_F(Pictures, TheFenceCountsNearWhiteAsBackground) {
  TVD_Bitmap *bitmap = rgbBitmap(4, 3);
  ASSERT_NE(bitmap, nullptr);
  uint32_t rows[3][4] = {{0xFAFAFA, 0xE6FFFF, 0xE1FFFF, 0xFFFFFF},
                         {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                         {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}};
  for (uint16_t y = 0; y < 3; ++y) TVD_WriteBitmapRow(bitmap, 0, y, 4, rows[y]);
  BitmapFence *fence = TVD_CreateBitmapFence(vlmApp, bitmap);
  ASSERT_NE(fence, nullptr);
  ASSERT_EQ(fence->height, 3u);
  const std::vector<int32_t> entries(fence->entries, fence->entries + 6);
  // Lefts, then rights: (250, 250, 250) and (230, 255, 255) are
  // background, (225, 255, 255) ink; a white row has none.
  EXPECT_EQ(entries, (std::vector<int32_t>{2, -1, 0, 2, -1, 3}));
  freeBitmapFence(fence);
  TVD_FreeBitmap(bitmap);
}

TEST_F(Pictures, TheSmallBitmapTableHasItsFourteenEntries) {
  std::vector<uint32_t> ids;
  for (const ModuleFunction *row = picmodfunctbl; row->mf_ID; ++row) ids.push_back(row->mf_ID);
  EXPECT_EQ(ids, (std::vector<uint32_t>{53, 54, 15, 16, 56, 55, 58, 57, 60, 59, 62, 61, 89, 90}));
  EXPECT_EQ(TV_FindModuleFunc(picmodfunctbl, 88), nullptr);
  // The full table reaches a picture's bitmap through its handle.
  auto newBitmap = reinterpret_cast<PictureBitmapHandle *(*)(Object *, uint32_t, uint32_t, uint32_t, const TagItem *)>(
      TV_FindModuleFunc(modfunctbl, 53));
  ASSERT_NE(newBitmap, nullptr);
  Object *object = draw("1 1 2 2 FPO COARSE");
  ASSERT_NE(object, nullptr);
  const TagItem tags[] = {
      {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, 288}, {BMATTR_YResolution, 288}, {TAG_END, 0}};
  PictureBitmapHandle *handle = newBitmap(object, 400, 200, 8, tags);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(pic(object).bitmap, handle);
  EXPECT_EQ(handle->nodetype, NODETYPE_BITMAP);
  uint32_t fullWidth = 0, storedWidth = 0;
  TVD_GetBitmapAttr(handle->bitmap, BMATTR_FullWidth, &fullWidth, BMATTR_ReducedWidth, &storedWidth, TAG_END);
  EXPECT_EQ(fullWidth, 400u);
  EXPECT_EQ(storedWidth, 100u) << "a linked picture at COARSE keeps a quarter";
  auto freeBitmap = reinterpret_cast<int32_t (*)(PictureBitmapHandle *)>(TV_FindModuleFunc(modfunctbl, 54));
  ASSERT_NE(freeBitmap, nullptr);
  EXPECT_EQ(freeBitmap(handle), 1);
  EXPECT_EQ(pic(object).bitmap, nullptr);
}

// ------------------------------------------------------------ crop drags

namespace host = talvenor::host;

// The crop and crop-move drags on a document window without a display:
// the drag starts as the crop tool starts it (events 45 and 46) and the
// window's messages follow as the framework sends them. The oracle is the
// line recorded and the picture it leaves.
class PictureDrags : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    host::test::SetClockMode(host::test::ClockMode::Manual);
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    host::test::RunUntilIdle();
    CurDWindow = window;
    CurDocument = document;
  }
  void TearDown() override {
    host::test::SetClockMode(host::test::ClockMode::RealTime);
    Pictures::TearDown();
  }

  // A framed picture whose frame (1.5, 1.5) to (2.5, 2.5) inches shows the
  // middle of a 2-inch content from (1, 1) to (3, 3); `content` inches wide
  // and high when given.
  Object *croppable(double content = 2) {
    Object *object = draw("1.5 1.5 2.5 2.5");
    if (!object || !run("EditPicture INTERNAL OBJECTID " + idOf(object))) return nullptr;
    const auto pixels = static_cast<size_t>(content * 72);
    if (!greyBitmap(object, std::vector<std::string>(pixels, std::string(pixels, '.')))) return nullptr;
    PictureObj &p = pic(object);
    p.contentoffset[0] = p.contentoffset[1] = -kInch / 2;
    return object;
  }

  TM2D *ownMap(Object *object) {
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    TM2D *turned = parent ? talvenor::vlm::turnedMap(parent, *object) : nullptr;
    if (parent) TV_FreeTM2D(parent);
    return turned;
  }
  // The window pixel of a point of the picture's own coordinates.
  std::pair<int32_t, int32_t> pixelOfOwn(Object *object, COORD x, COORD y) {
    TM2D *map = ownMap(object);
    COORD px = x, py = y;
    if (map) TV_ApplyTM2D(map, &px, &py, x, y);
    if (map) TV_FreeTM2D(map);
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, px, py);
    return {pixel[0], pixel[1]};
  }
  std::pair<COORD, COORD> layoutOf(int32_t x, int32_t y) {
    int32_t point[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyITM2D(window->output, point, x, y);
    return {point[0], point[1]};
  }
  // The point of the picture's own coordinates under a window pixel.
  std::pair<COORD, COORD> ownOf(Object *object, int32_t x, int32_t y) {
    const auto [lx, ly] = layoutOf(x, y);
    COORD own[2] = {lx, ly};
    if (TM2D *map = ownMap(object)) {
      TV_InverseApplyTM2D(map, &own[0], &own[1], lx, ly);
      TV_FreeTM2D(map);
    }
    return {own[0], own[1]};
  }

  void send(uint16_t type, int32_t x, int32_t y, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    message.x = static_cast<int16_t>(x);
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    dwindow_event(&message);
  }

  // Event 45 with a hit rectangle `reach` pixels around a window pixel.
  uintptr_t grab(Object *object, int32_t x, int32_t y, int32_t reach = 2) {
    const auto a = layoutOf(x - reach, y - reach), b = layoutOf(x + reach, y + reach), start = layoutOf(x, y);
    CBBox rect{std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
               std::max(a.second, b.second)};
    COORD point[2] = {start.first, start.second};
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    const uintptr_t answer =
        VLM_ObjectEvent(object, OBJEVENT_CROP, OBJTAG_Box, &rect, OBJTAG_Point, point, OBJTAG_TM2D, parent, TAG_END);
    TV_FreeTM2D(parent);
    return answer;
  }
  // Event 41 as the object tool sends it for a press at a window pixel.
  uintptr_t grabHandle(Object *object, int32_t x, int32_t y, bool constrain) {
    const auto a = layoutOf(x - 2, y - 2), b = layoutOf(x + 2, y + 2), start = layoutOf(x, y);
    CBBox rect{std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
               std::max(a.second, b.second)};
    COORD point[2] = {start.first, start.second};
    WinMsg press{};
    press.window = window->window;
    press.type = WINMSG_BUTTONDOWN;
    press.x = static_cast<int16_t>(x);
    press.y = static_cast<int16_t>(y);
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    const uintptr_t answer =
        VLM_ObjectEvent(object, OBJEVENT_RESIZE, OBJTAG_TM2D, parent, OBJTAG_Box, &rect, OBJTAG_Point, point,
                        OBJTAG_Data, &press, OBJTAG_Output, window->output, OBJTAG_Mode, uintptr_t{constrain}, TAG_END);
    TV_FreeTM2D(parent);
    return answer;
  }
  uintptr_t grabContent(Object *object, int32_t x, int32_t y) {
    const auto start = layoutOf(x, y);
    COORD point[2] = {start.first, start.second};
    return VLM_ObjectEvent(object, OBJEVENT_CROPMOVE, OBJTAG_Point, point, TAG_END);
  }
  // Moves through the points, then the button goes up at the last.
  void dragTo(const std::vector<std::pair<int32_t, int32_t>> &points, uint16_t qualifiers = 0) {
    for (const auto &[x, y] : points) send(WINMSG_MOUSEMOVE, x, y, qualifiers);
    send(WINMSG_BUTTONUP, points.back().first, points.back().second, qualifiers);
  }

  std::vector<uint32_t> shown() {
    host::test::RunUntilIdle();
    std::vector<uint32_t> seen;
    for (int32_t y = 0; y < window->viewheight; ++y)
      for (int32_t x = 0; x < window->viewwidth; ++x) seen.push_back(host::test::ReadPixel(hostWindow, x, y));
    return seen;
  }
  uint32_t at(const std::vector<uint32_t> &seen, int32_t x, int32_t y) const {
    return seen[static_cast<size_t>(y) * window->viewwidth + x];
  }

  DWindow *window = nullptr;
  host::Window *hostWindow = nullptr;
};

// Each handle moves its sides toward the mouse, never past the content box
// nor past the opposite side; the command is EDITPICTURE POSITION ... ADJUST
// FRAMED, and a press that hardly moves issues nothing.
TEST_F(PictureDrags, CropHandlesMoveTheirSidesWithinTheContent) {
  const COORD q = kInch / 4;
  struct Case {
    const char *name;
    COORD hx, hy;    // the handle grabbed, own coordinates
    int32_t dx, dy;  // the mouse's move in pixels
    CBBox frame;     // the frame after the command
    bool exact[4];   // sides compared exactly (the others within a pixel)
  } cases[] = {
      {"left middle far left", 6 * q, 8 * q, -400, 0, {4 * q, 6 * q, 10 * q, 10 * q}, {true, true, true, true}},
      {"left middle past the right", 6 * q, 8 * q, 400, 0, {10 * q, 6 * q, 10 * q, 10 * q}, {true, true, true, true}},
      {"bottom right far out", 10 * q, 10 * q, 400, 400, {6 * q, 6 * q, 12 * q, 12 * q}, {true, true, true, true}},
      {"top middle a little up", 8 * q, 6 * q, 0, -20, {6 * q, 0, 10 * q, 10 * q}, {true, false, true, true}},
      {"a press that hardly moves", 10 * q, 10 * q, 2, 2, {6 * q, 6 * q, 10 * q, 10 * q}, {true, true, true, true}},
  };
  for (const Case &c : cases) {
    Object *object = croppable();
    ASSERT_NE(object, nullptr) << c.name;
    const auto [x, y] = pixelOfOwn(object, c.hx, c.hy);
    ASSERT_EQ(run("StartRecording"), 1);
    ASSERT_EQ(grab(object, x, y), 1u) << c.name;
    ASSERT_NE(window->dragcallback, nullptr) << c.name;
    dragTo({{x + c.dx / 2, y + c.dy / 2}, {x + c.dx, y + c.dy}});
    const std::vector<std::string> lines = recordedCommands();
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
    const CBBox &f = pic(object).frame;
    const bool moved = std::abs(c.dx) > 2 || std::abs(c.dy) > 2;
    ASSERT_EQ(lines.size(), moved ? 1u : 0u) << c.name << ": " << joinedLines(lines);
    if (moved) {
      EXPECT_EQ(lines[0].rfind("EDITPICTURE POSITION ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(" ADJUST FRAMED"), std::string::npos) << lines[0];
    }
    // A side the drag set freely is where the mouse was, to within a pixel
    // (the line writes it in the user's units).
    const COORD pixel = layoutOf(1, 0).first - layoutOf(0, 0).first;
    const auto [mx, my] = ownOf(object, x + c.dx, y + c.dy);
    const COORD got[4] = {f.left, f.top, f.right, f.bottom};
    const COORD want[4] = {c.exact[0] ? c.frame.left : mx, c.exact[1] ? c.frame.top : my,
                           c.exact[2] ? c.frame.right : mx, c.exact[3] ? c.frame.bottom : my};
    for (int side = 0; side < 4; ++side) {
      if (c.exact[side])
        EXPECT_EQ(got[side], want[side]) << c.name << " side " << side;
      else
        EXPECT_NEAR(got[side], want[side], pixel) << c.name << " side " << side;
    }
  }
}

// A hit rectangle over several handles grabs the highest numbered one, the
// left middle: only the left side follows the mouse.
TEST_F(PictureDrags, TheLeftMiddleHandleWinsWhenSeveralAreHit) {
  Object *object = croppable();
  ASSERT_NE(object, nullptr);
  const auto [x, y] = pixelOfOwn(object, 2 * kInch, 2 * kInch);
  ASSERT_EQ(grab(object, x, y, 400), 1u);
  dragTo({{x + 5, y + 5}, {x + 10, y + 10}});
  const CBBox &f = pic(object).frame;
  EXPECT_GT(f.left, 6 * kInch / 4);
  EXPECT_EQ(f.top, 6 * kInch / 4);
  EXPECT_EQ(f.right, 10 * kInch / 4);
  EXPECT_EQ(f.bottom, 10 * kInch / 4);
  EXPECT_EQ(grab(object, 5, 5), 0u) << "no handle, no drag";
  EXPECT_EQ(window->dragcallback, nullptr);
}

// Crop-moving keeps the content over the frame; a content smaller than the
// frame stays against the frame's right and bottom sides.
TEST_F(PictureDrags, CropMovesKeepTheContentOverTheFrame) {
  struct Case {
    const char *name;
    double content;  // inches
    int32_t dx, dy;
    COORD right, bottom;  // the content box's sides after the move, from the frame's
  } cases[] = {
      {"larger, dragged far down right", 2, 400, 400, kInch, kInch},
      {"smaller, dragged far up left", 0.5, -400, -400, 0, 0},
  };
  for (const Case &c : cases) {
    Object *object = croppable(c.content);
    ASSERT_NE(object, nullptr) << c.name;
    const auto [x, y] = pixelOfOwn(object, 2 * kInch, 2 * kInch);
    ASSERT_EQ(run("StartRecording"), 1);
    ASSERT_EQ(grabContent(object, x, y), 1u) << c.name;
    dragTo({{x + c.dx / 2, y + c.dy / 2}, {x + c.dx, y + c.dy}});
    const std::vector<std::string> lines = recordedCommands();
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << joinedLines(lines);
    EXPECT_EQ(lines[0].rfind("MOVE OFFSET ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" NOSNAP CONTENTONLY"), std::string::npos) << lines[0];
    const PictureObj &p = pic(object);
    const COORD size = static_cast<COORD>(c.content * kInch);
    EXPECT_EQ(p.frame.left + p.contentoffset[0] + size - p.frame.right, c.right) << c.name;
    EXPECT_EQ(p.frame.top + p.contentoffset[1] + size - p.frame.bottom, c.bottom) << c.name;
    EXPECT_EQ(p.frame.right - p.frame.left, kInch) << "the frame stays";
  }
}

// The crop feedback lies inside the picture's rotation: the frame drawn
// turned, gone again when the drag ends without a move.
TEST_F(PictureDrags, TheCropFeedbackTurnsWithThePicture) {
  Object *object = croppable();
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("Rotate 30 OBJECTID " + idOf(object)), 1) << errorText();
  const std::vector<uint32_t> before = shown();
  const PictureObj &p = pic(object);
  const auto [x, y] = pixelOfOwn(object, p.frame.right, p.frame.bottom);
  ASSERT_EQ(grab(object, x, y), 1u);
  send(WINMSG_MOUSEMOVE, x + 10, y + 10);
  const std::vector<uint32_t> during = shown();
  // The turned frame's left side, half-way down, carries the feedback; the
  // unturned frame's does not.
  const auto top = pixelOfOwn(object, p.frame.left, p.frame.top);
  const auto bottom = pixelOfOwn(object, p.frame.left, p.frame.bottom);
  const int32_t mx = (top.first + bottom.first) / 2, my = (top.second + bottom.second) / 2;
  int32_t changed = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) changed += at(during, mx + dx, my + dy) != at(before, mx + dx, my + dy);
  EXPECT_GT(changed, 0) << "the turned side is drawn";
  COORD ux = p.frame.left, uy = (p.frame.top + p.frame.bottom) / 2;
  if (TM2D *parent = VLM_CreateObjectParentTM2D(object)) {
    TV_ApplyTM2D(parent, &ux, &uy, p.frame.left, (p.frame.top + p.frame.bottom) / 2);
    TV_FreeTM2D(parent);
  }
  int32_t pixel[2] = {};
  VLM_SetDWindowTM2D(window);
  TVD_ApplyTM2D(window->output, pixel, ux, uy);
  const int32_t unturnedX = pixel[0], unturnedY = pixel[1];
  EXPECT_EQ(at(during, unturnedX, unturnedY), at(before, unturnedX, unturnedY)) << "no unturned side";
  send(WINMSG_DRAGABORT, x + 10, y + 10);
  EXPECT_TRUE(shown() == before) << "the feedback goes with the drag";
}

// The crop-move's feedback, moved with the drag: a drag that moves before
// the pointer delay has run out shows the frame and content boxes; one held
// still through the delay shows the picture's outline (its frame) alone;
// Control turns one into the other without moving. Turned pictures turn
// their feedback. The feedback is drawn in complement, so that drawn twice
// it leaves the view as it was, and it goes with the drag.
TEST_F(PictureDrags, TheCropMoveShowsBothBoxesUntilThePointerDelayThenTheOutline) {
  struct KeptDelay {
    uint16_t kept = gd->dragdelay;
    ~KeptDelay() { gd->dragdelay = kept; }
  } keptDelay;
  gd->dragdelay = 3;
  struct Case {
    const char *name;
    int32_t angle;
    int ticks;     // ticks while the button is held still
    bool control;  // Control pressed once moved
    bool boxes;    // the boxes shown, else the outline
  } cases[] = {
      {"moved at once", 0, 0, false, true},
      {"held through the delay", 0, 3, false, false},
      {"held for less than the delay", 0, 2, false, true},
      {"turned, moved at once", 30, 0, false, true},
      {"turned, held through the delay", 30, 3, false, false},
      {"moved at once, then control", 0, 0, true, false},
      {"held through the delay, then control", 30, 3, true, true},
  };
  for (const Case &c : cases) {
    Object *object = croppable();
    ASSERT_NE(object, nullptr) << c.name;
    if (c.angle) {
      ASSERT_EQ(run("Rotate " + std::to_string(c.angle) + " OBJECTID " + idOf(object)), 1) << errorText();
    }
    const std::vector<uint32_t> before = shown();
    const PictureObj &p = pic(object);
    const CBBox frame = p.frame;
    const COORD contentLeft = p.frame.left + p.contentoffset[0];
    const auto [x, y] = pixelOfOwn(object, 2 * kInch, 2 * kInch);
    ASSERT_EQ(grabContent(object, x, y), 1u) << c.name;
    for (int i = 0; i < c.ticks; ++i) send(WINMSG_TICK, x, y);
    send(WINMSG_MOUSEMOVE, x + 6, y + 4);
    send(WINMSG_MOUSEMOVE, x + 12, y + 8);
    if (c.control) send(WINMSG_QUALDOWN, x + 12, y + 8, QUAL_CONTROL);
    const std::vector<uint32_t> during = shown();
    // The move in the picture's own coordinates is the page move.
    const auto a = layoutOf(x, y), b = layoutOf(x + 12, y + 8);
    const COORD dx = b.first - a.first, dy = b.second - a.second;
    const COORD middle = (frame.top + frame.bottom) / 2 + dy;
    auto changedNear = [&](std::pair<int32_t, int32_t> pixel) {
      int32_t changed = 0;
      for (int32_t oy = -1; oy <= 1; ++oy)
        for (int32_t ox = -1; ox <= 1; ++ox)
          changed += at(during, pixel.first + ox, pixel.second + oy) != at(before, pixel.first + ox, pixel.second + oy);
      return changed;
    };
    EXPECT_GT(changedNear(pixelOfOwn(object, frame.left + dx, middle)), 0) << c.name << ": the moved frame";
    EXPECT_EQ(changedNear(pixelOfOwn(object, contentLeft + dx, middle)) > 0, c.boxes)
        << c.name << ": the moved content box";
    EXPECT_GT(changedNear(pixelOfOwn(object, frame.left + dx, frame.top + dy + (frame.bottom - frame.top) / 8)), 0)
        << c.name << ": the moved frame's side further up";
    EXPECT_EQ(changedNear(pixelOfOwn(object, (frame.left + contentLeft) / 2 + dx, middle)), 0)
        << c.name << ": nothing between the frame and the content";
    // Every pixel the feedback touches is complemented, so drawn again it
    // gives the view back; a redraw of the whole view shows it as it was,
    // and so does a move away and back.
    size_t complemented = 0, other = 0;
    for (size_t i = 0; i < during.size(); ++i)
      if (during[i] != before[i]) ++(((during[i] ^ before[i]) & 0xFFFFFF) == 0xFFFFFF ? complemented : other);
    EXPECT_GT(complemented, 0u) << c.name;
    EXPECT_EQ(other, 0u) << c.name << ": pixels drawn otherwise than complemented";
    send(WINMSG_REFRESH, 0, 0);
    EXPECT_TRUE(shown() == during) << c.name << ": redrawn";
    send(WINMSG_MOUSEMOVE, x + 20, y + 14);
    EXPECT_FALSE(shown() == during) << c.name << ": moved on";
    send(WINMSG_MOUSEMOVE, x + 12, y + 8);
    EXPECT_TRUE(shown() == during) << c.name << ": moved back";
    send(WINMSG_DRAGABORT, x + 12, y + 8);
    EXPECT_TRUE(shown() == before) << c.name << ": the feedback goes with the drag";
    EXPECT_EQ(p.contentoffset[0], -kInch / 2) << c.name << ": an aborted drag moves nothing";
  }
}

// The resize drag of the frame's handles ends in EDITPICTURE POSITION ...
// ADJUST SCALECONTENT: the content scales with the frame. Corners keep the
// proportions when Shift and the constrain default differ.
TEST_F(PictureDrags, ResizingTheFrameScalesItsContent) {
  const COORD q = kInch / 4;
  struct Case {
    const char *name;
    COORD hx, hy;
    int32_t dx, dy;
    bool constrain;
    uint16_t qualifiers;
    bool square;  // the frame stays as wide as high
  } cases[] = {
      {"right middle", 10 * q, 8 * q, 30, 0, true, 0, false},
      {"bottom right kept in proportion", 10 * q, 10 * q, 40, 10, true, 0, true},
      {"bottom right with shift", 10 * q, 10 * q, 40, 10, true, QUAL_SHIFT, false},
      {"bottom right unconstrained", 10 * q, 10 * q, 40, 10, false, 0, false},
      {"a press that hardly moves", 10 * q, 10 * q, 1, 2, true, 0, true},
  };
  for (const Case &c : cases) {
    Object *object = croppable();
    ASSERT_NE(object, nullptr) << c.name;
    const PictureObj &p = pic(object);
    const CBBox before = p.frame;
    const int32_t scale = p.contentscale[0];
    const auto [x, y] = pixelOfOwn(object, c.hx, c.hy);
    ASSERT_EQ(run("StartRecording"), 1);
    ASSERT_EQ(grabHandle(object, x, y, c.constrain), 1u) << c.name;
    ASSERT_NE(window->dragcallback, nullptr) << c.name;
    dragTo({{x + c.dx / 2, y + c.dy / 2}, {x + c.dx, y + c.dy}}, c.qualifiers);
    const std::vector<std::string> lines = recordedCommands();
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
    const bool moved = std::abs(c.dx) > 2 || std::abs(c.dy) > 2;
    ASSERT_EQ(lines.size(), moved ? 1u : 0u) << c.name << ": " << joinedLines(lines);
    const COORD width = p.frame.right - p.frame.left, height = p.frame.bottom - p.frame.top;
    if (!moved) {
      EXPECT_EQ(p.frame.right, before.right) << c.name;
      continue;
    }
    EXPECT_EQ(lines[0].rfind("EDITPICTURE POSITION ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" ADJUST SCALECONTENT"), std::string::npos) << lines[0];
    EXPECT_EQ(p.frame.left, before.left) << c.name << ": the opposite side stays";
    EXPECT_EQ(p.frame.top, before.top) << c.name;
    EXPECT_GT(width, kInch) << c.name;
    const COORD pixel = layoutOf(1, 0).first - layoutOf(0, 0).first;
    if (c.square)
      EXPECT_NEAR(width, height, pixel) << c.name;
    else
      EXPECT_GT(std::abs(width - height), pixel) << c.name;
    EXPECT_NEAR(p.contentscale[0], double(width) * scale / kInch, 1) << c.name << ": the content scaled";
  }
}

// A command run while the button is held (a script on a key) may delete
// the picture, and with no undo levels free it at once: whatever message
// comes next ends the drag, issues nothing and reads nothing of the
// picture, and a refresh before it draws no feedback.
TEST_F(PictureDrags, APictureDeletedDuringADragEndsIt) {
  ASSERT_EQ(run("SetUndoLevels 0"), 1);
  const COORD q = kInch / 4;
  enum Drag { kCrop, kCropMove, kResize };
  const struct {
    const char *drag;
    Drag kind;
    COORD hx, hy;  // the point grabbed, own coordinates
  } kDrags[] = {
      {"crop", kCrop, 10 * q, 10 * q}, {"crop-move", kCropMove, 8 * q, 8 * q}, {"resize", kResize, 10 * q, 10 * q}};
  const struct {
    const char *what;
    uint16_t next, qualifiers;
  } kNext[] = {
      {"a move", WINMSG_MOUSEMOVE, 0},
      {"shift pressed", WINMSG_QUALDOWN, QUAL_SHIFT},
      {"a tick outside the view", WINMSG_TICK, 0},
      {"the release", WINMSG_BUTTONUP, 0},
  };
  for (const auto &g : kDrags)
    for (const auto &n : kNext) {
      SCOPED_TRACE(std::string(g.drag) + ", then " + n.what);
      Object *object = croppable();
      ASSERT_NE(object, nullptr);
      const auto [x, y] = pixelOfOwn(object, g.hx, g.hy);
      const uintptr_t began = g.kind == kCrop       ? grab(object, x, y)
                              : g.kind == kCropMove ? grabContent(object, x, y)
                                                    : grabHandle(object, x, y, false);
      ASSERT_EQ(began, 1u);
      send(WINMSG_MOUSEMOVE, x + 10, y + 8);
      ASSERT_NE(window->dragcallback, nullptr) << "the drag holds the mouse";
      ASSERT_EQ(window->dragstate, 2) << "the drag is past its threshold";
      const std::string id = idOf(object);
      ASSERT_EQ(run("DeleteObject OBJECTID " + id), 1);
      ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr) << "the picture is gone";
      ASSERT_EQ(run("StartRecording"), 1);
      shown();  // the refresh the deletion asked for comes first
      ASSERT_NE(window->dragcallback, nullptr) << "a refresh leaves the end to the next message";
      // A tick moves the drag only with the mouse out of the view.
      const int32_t tx = n.next == WINMSG_TICK ? -5 : x + 20, ty = n.next == WINMSG_TICK ? -5 : y + 20;
      send(n.next, tx, ty, n.qualifiers);
      EXPECT_EQ(window->dragcallback, nullptr);
      EXPECT_NE(window->dragstate, 2);
      if (n.next != WINMSG_BUTTONUP) send(WINMSG_BUTTONUP, tx, ty);
      shown();
      const std::vector<std::string> lines = recordedCommands();
      EXPECT_TRUE(lines.empty()) << joinedLines(lines);
    }
}

// Event 53 names the handle under the rectangle and leaves in it the point
// that stays and the handle's own, for a resize of several objects.
TEST_F(PictureDrags, APointGrabNamesTheHandleAndItsAnchor) {
  Object *object = croppable();
  ASSERT_NE(object, nullptr);
  const COORD q = kInch / 4;
  const struct {
    COORD x, y;
    uintptr_t code;
    CBBox record;
  } cases[] = {{6 * q, 6 * q, 9, {10 * q, 10 * q, 6 * q, 6 * q}},
               {10 * q, 8 * q, 2, {6 * q, 8 * q, 10 * q, 8 * q}},
               {8 * q, 8 * q, 0, {}}};
  for (const auto &c : cases) {
    const auto [x, y] = pixelOfOwn(object, c.x, c.y);
    const auto a = layoutOf(x - 2, y - 2), b = layoutOf(x + 2, y + 2);
    CBBox rect{a.first, a.second, b.first, b.second};
    const CBBox asked = rect;
    TM2D *parent = VLM_CreateObjectParentTM2D(object);
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &rect, TAG_END), c.code);
    TV_FreeTM2D(parent);
    const CBBox want = c.code ? c.record : asked;
    EXPECT_EQ(rect.left, want.left) << c.code;
    EXPECT_EQ(rect.top, want.top) << c.code;
    EXPECT_EQ(rect.right, want.right) << c.code;
    EXPECT_EQ(rect.bottom, want.bottom) << c.code;
  }
}

// An open edit palette follows the crop: the frame's left and top as page
// coordinates of the picture.
TEST_F(PictureDrags, TheEditPaletteFollowsTheCrop) {
  WindowHandle *palette = talvenor::vlm::windows::editpaletteWindow();
  if (!palette) GTEST_SKIP() << "no edit palette in this scene";
  window->toolmode = window->mousemode = TOOL_CROP;
  refresh_editpalette();
  if (talvenor::vlm::windows::editpalettePage() != 3016) GTEST_SKIP() << "the palette shows no position page";
  Object *object = croppable();
  ASSERT_NE(object, nullptr);
  const auto [x, y] = pixelOfOwn(object, 6 * kInch / 4, 6 * kInch / 4);
  ASSERT_EQ(grab(object, x, y), 1u);
  send(WINMSG_MOUSEMOVE, x - 400, y - 400);
  auto field = [&](uint16_t id) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, id, CTRLATTR_String));
    return std::string(text ? text : "");
  };
  char text[TV_CTOA_SIZE];
  EXPECT_EQ(field(10), VLM_DWObjectHCtoA(object, kInch, text)) << "the clamped left side";
  EXPECT_EQ(field(12), VLM_DWObjectVCtoA(object, kInch, text)) << "the clamped top";
  send(WINMSG_DRAGABORT, x - 400, y - 400);
}

// ----------------------------------------------------------- linked files

const std::string kPictureFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Pictures/pnmfilter.gfl";
const std::string kNativeFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Documents/docfilter.dfl";

namespace driver = talvenor::host::test;

// The program started with the test bitmap filter (PGM and PPM files) and
// the test document filter as its filters; the locate requester answered
// by the test.
class LinkedPictures : public Pictures {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    std::vector<std::string> filters = {kPictureFilter, kNativeFilter};
    for (const char *name : extraFilters_) filters.push_back(std::string(TALVENOR_RUN_DIR) + "/Filters/" + name);
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), filters));
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    driver::SetFileDialogAnswerer(answer, this);
  }
  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    Pictures::TearDown();
  }

  static talvenor::host::FileDialogAnswer answer(const talvenor::host::FileDialogRequest &, void *data) {
    auto *self = static_cast<LinkedPictures *>(data);
    ++self->asked;
    // A person offered the requester again after a file no filter reads can
    // cancel; this answerer gives up after a few rounds so that a test
    // missing its filter fails instead of asking for ever.
    if (self->located.empty() || self->asked > 4) return {};
    return {true, {self->located}};
  }

  // A grey PGM file of a size, at a resolution, its folders made.
  std::string pgm(const std::string &name, uint32_t width, uint32_t height, uint32_t dpi = 72) {
    const std::string file = path(name);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "P5\n# dpi " << dpi << "\n" << width << " " << height << "\n255\n";
    out << std::string(size_t{width} * height, '\x80');
    return file;
  }

  static uint32_t attr(TVD_Bitmap *bitmap, uint32_t tag) {
    uint32_t value = 0;
    TVD_GetBitmapAttr(bitmap, tag, &value, TAG_END);
    return value;
  }

  // The words the test filter was handed last.
  static std::string filterWords() { return keptWords(kPictureFilter, "pnmfilter_lastwords"); }

  int asked = 0;
  std::string located;
  std::optional<ScopedEnv> filters_;
  // Filters of the build's own set the program starts with besides the test ones.
  std::vector<const char *> extraFilters_;
};

TEST_F(LinkedPictures, AScreenCopyIsReducedAndAnExportReadsTheFullFile) {
  const std::string file = pgm("pics/a.pgm", 40, 20);
  Object *object = draw("1 1 2 2 FILE " + file);
  ASSERT_NE(object, nullptr);
  PictureObj &p = pic(object);
  TVD_Bitmap *bitmap = loadpicture(nullptr, object, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_STREQ(p.format, "pnm");
  EXPECT_NE(p.filedate, 0u);
  EXPECT_EQ(attr(bitmap, BMATTR_FullWidth), 40u);
  EXPECT_EQ(attr(bitmap, BMATTR_ReducedWidth), 20u) << "DEFAULT keeps 36 dpi of 72";
  ASSERT_EQ(run("EditPicture FPO COARSE OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(p.bitmap, nullptr) << "a new level drops the copy";
  bitmap = loadpicture(nullptr, object, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(attr(bitmap, BMATTR_ReducedWidth), 10u);
  TVD_Bitmap *full = loadpicture(nullptr, object, 1);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(attr(full, BMATTR_ReducedWidth), 40u) << "an export reads every pixel";
  EXPECT_EQ(bitmapOf(object), bitmap) << "the screen copy stays";
  TVD_FreeBitmap(full);
  ASSERT_EQ(run("GetPicture BITMAPSIZE b FPOSIZE f OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(entry("b", "W") ? entry("b", "W")->integer : -1, 40);
  EXPECT_EQ(text(entry("f", "TYPE")), "COARSE");
  EXPECT_EQ(asked, 0);
}

// An embedded picture's bitmap is whole whatever its level, and the level
// it was given survives the load that reads its level back from the bitmap.
TEST_F(LinkedPictures, AnEmbeddedPictureIsReadWholeAndKeepsItsLevel) {
  const std::string file = pgm("pics/e.pgm", 40, 20);
  Object *object = draw("1 1 2 2 INTERNAL FPO COARSE FILE " + file);
  ASSERT_NE(object, nullptr);
  TVD_Bitmap *bitmap = bitmapOf(object);
  ASSERT_NE(bitmap, nullptr) << "an embedded picture is read at once";
  EXPECT_EQ(attr(bitmap, BMATTR_ReducedWidth), 40u);
  EXPECT_EQ(pic(object).fpolevel, 3);
  ASSERT_EQ(run("GetPicture FPOSIZE f OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(text(entry("f", "TYPE")), "COARSE");
  EXPECT_EQ(entry("f", "XDPI") ? entry("f", "XDPI")->integer : -1, 72);
}

TEST_F(LinkedPictures, AFileMovedWithItsDocumentIsFoundBesideIt) {
  document->le.filepath = TV_CreatePath(vlmApp, path("docs").c_str(), "doc.vlm");
  pgm("docs/a.pgm", 4, 4);
  Object *object = draw("1 1 2 2 FILE " + path("old/a.pgm"));
  ASSERT_NE(object, nullptr);
  ASSERT_NE(loadpicture(nullptr, object, 0), nullptr);
  EXPECT_EQ(std::string(pic(object).path), path("docs/a.pgm"));
  EXPECT_EQ(asked, 0) << "found in the document's folder without asking";
}

TEST_F(LinkedPictures, AFolderLocatedOnceFindsItsOtherFiles) {
  pgm("C/pics/a.pgm", 4, 4);
  pgm("C/pics/b.pgm", 4, 4);
  pgm("C/logos/x.pgm", 4, 4);
  located = path("C/pics/a.pgm");
  Object *first = draw("1 1 2 2 FILE " + path("A/B/pics/a.pgm"));
  Object *second = draw("1 1 2 2 FILE " + path("A/B/pics/b.pgm"));
  Object *third = draw("1 1 2 2 FILE " + path("A/B/logos/x.pgm"));
  ASSERT_TRUE(first && second && third);
  ASSERT_NE(loadpicture(nullptr, first, 0), nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(std::string(pic(first).path), path("C/pics/a.pgm"));
  // /A/B/pics went to /C/pics: what stood under /A/B now stands under /C.
  ASSERT_NE(loadpicture(nullptr, second, 0), nullptr);
  EXPECT_EQ(std::string(pic(second).path), path("C/pics/b.pgm"));
  ASSERT_NE(loadpicture(nullptr, third, 0), nullptr);
  EXPECT_EQ(std::string(pic(third).path), path("C/logos/x.pgm"));
  EXPECT_EQ(asked, 1) << "the learnt folders are tried before asking";
}

TEST_F(LinkedPictures, ACancelledSearchMarksTheFileMissingUntilItChanges) {
  const std::string file = pgm("pics/a.pgm", 4, 4);
  Object *object = draw("1 1 2 2 FILE " + file);
  ASSERT_NE(object, nullptr);
  PictureObj &p = pic(object);
  ASSERT_NE(p.watch, nullptr);
  std::filesystem::remove(file);
  EXPECT_EQ(loadpicture(nullptr, object, 0), nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(p.link & PICTURE_MISSING);
  EXPECT_EQ(loadpicture(nullptr, object, 0), nullptr);
  EXPECT_EQ(asked, 1) << "a missing file is not looked for again";
  ASSERT_EQ(run("GetPicture FILEINFO f OBJECTID " + idOf(object)), 1);
  pgm("pics/a.pgm", 4, 4);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_FILENOTIFY, OBJTAG_Data, p.watch, TAG_END), 1u);
  EXPECT_FALSE(p.link & PICTURE_MISSING);
  EXPECT_NE(loadpicture(nullptr, object, 0), nullptr);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_FILENOTIFY, OBJTAG_Data, uintptr_t{1}, TAG_END), 0u)
      << "another watch is not the picture's";
}

TEST_F(LinkedPictures, PlaceGraphicHandsTheFilterItsOptionsAndPlacesThePicture) {
  const std::string file = pgm("pics/a.pgm", 72, 36);
  struct Case {
    std::string words;
    std::string handed;
    COORD left, width;
  };
  const Case cases[] = {
      {"PlaceGraphic FILE " + file + " NOSTATUS DITHER", "PlaceGraphic DITHER", kInch, kInch},
      {"PlaceGraphic FILE " + file + " AT 4", "PlaceGraphic AT 4", kInch, kInch},
      {"PlaceGraphic FILE " + file + " AT 4 4", "PlaceGraphic AT 4 4", 4 * kInch - kInch / 2, kInch},
      {"PlaceGraphic FILE " + file + " MAXSIZE 0.5 0.5", "PlaceGraphic MAXSIZE 0.5 0.5", kInch, kInch},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(c.words), 1) << c.words << ": " << errorText();
    EXPECT_EQ(filterWords(), c.handed) << c.words;
    ASSERT_EQ(selected().size(), 1u) << c.words;
    Object *placed = selected().front();
    ASSERT_EQ(placed->kind, KIND_PICTURE) << c.words;
    const PictureObj &p = pic(placed);
    EXPECT_EQ(p.frame.left, c.left) << c.words;
    EXPECT_EQ(p.frame.right - p.frame.left, c.width) << c.words;
    EXPECT_NE(p.bitmap, nullptr) << c.words;
    EXPECT_STREQ(p.format, "pnm") << c.words;
  }
  EXPECT_EQ(run("PlaceGraphic FILE " + path("none.pgm")), 0) << "a file no filter reads";
}

// A file that is not there or that no filter reads places nothing, adds
// no undo step and fails with a reason, as the picture's own link command
// does for such a file.
TEST_F(LinkedPictures, PlaceGraphicOfAFileNoFilterReadsFailsWithAReason) {
  const std::string junk = path("pics/junk.pgm"), empty = path("pics/empty.pgm");
  std::filesystem::create_directories(std::filesystem::path(junk).parent_path());
  std::ofstream(junk, std::ios::binary) << "P5\nnot a picture at all";
  std::ofstream(empty, std::ios::binary).flush();
  const struct {
    const char *what;
    std::string file;
    uint32_t error;  // 0: any
  } kCases[] = {
      {"a file that is not there", path("none.pgm"), 0},
      {"a damaged picture", junk, ERR_INVALIDFILE},
      {"an empty file", empty, ERR_INVALIDFILE},
      {"a damaged picture with AUTO", junk + " AUTO", ERR_INVALIDFILE},
  };
  ASSERT_EQ(run("SetUndoLevels 32"), 1) << "a step added would show in the count";
  const size_t objects = objectsOf(page1->objects).size();
  const uint16_t steps = document->undocount;
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run("PlaceGraphic FILE " + c.file + " NOSTATUS"), 0);
    EXPECT_NE(error(), 0u);
    EXPECT_NE(errorText(), "");
    if (c.error) {
      EXPECT_EQ(error(), c.error) << errorText();
    }
    EXPECT_EQ(objectsOf(page1->objects).size(), objects);
    EXPECT_EQ(document->undocount, steps);
  }
  EXPECT_EQ(asked, 0) << "a named file asks nothing";
}

// Placed pictures keep few of their pixels in memory: the rest wait in
// scratch files, and every pixel is there when read, after the placed files
// are gone, after an undone and redone place, and in an export.
TEST_F(LinkedPictures, PlacedPicturesKeepFewPixelsInMemoryAndLoseNone) {
  constexpr size_t kCap = 200000;
  constexpr uint32_t kWidth = 400, kHeight = 300, kCount = 20;
  struct ResetCap {
    ~ResetCap() { TVD_TestSetScratchCap(0); }
  } reset;
  TVD_TestSetScratchCap(kCap);
  const auto pixel = [](uint32_t x, uint32_t y, uint32_t i) { return static_cast<char>(x * 3 + y * 7 + i * 29); };
  std::vector<std::string> files, expected;
  for (uint32_t i = 0; i < kCount; ++i) {
    std::string pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) pixels += pixel(x, y, i);
    files.push_back(path("placed/p" + std::to_string(i) + ".pgm"));
    std::filesystem::create_directories(path("placed"));
    std::ofstream(files.back(), std::ios::binary) << "P5\n" << kWidth << " " << kHeight << "\n255\n" << pixels;
    expected.push_back(pixels);
  }
  // Whatever else holds bitmaps, the pictures add at most the cap.
  const size_t before = TVD_TestResidentBitmapBytes();
  const auto added = [&] { return int64_t(TVD_TestResidentBitmapBytes()) - int64_t(before); };
  std::vector<Object *> placed;
  for (const std::string &file : files) {
    ASSERT_EQ(run("PlaceGraphic FILE " + file + " NOSTATUS AT 4 4"), 1) << errorText();
    ASSERT_EQ(selected().size(), 1u);
    placed.push_back(selected().front());
    EXPECT_EQ(pic(placed.back()).link & PICTURE_LINKED, 0u) << "placed by a script: embedded";
  }
  EXPECT_LE(added(), int64_t{kCap});
  EXPECT_LT(added(), int64_t{2 * kWidth * kHeight}) << "not twenty bitmaps, nor two";
  for (const std::string &file : files) std::filesystem::remove(file);

  const auto pixelsOf = [&](Object *object) {
    std::string pixels(size_t{kWidth} * kHeight, '\0');
    TVD_Bitmap *bitmap = bitmapOf(object);
    for (uint32_t y = 0; bitmap && y < kHeight; ++y)
      if (!TVD_ReadBitmapRowA(bitmap, 0, static_cast<uint16_t>(y), kWidth,
                              reinterpret_cast<uint8_t *>(pixels.data()) + size_t{y} * kWidth))
        return std::string("unreadable");
    return pixels;
  };
  for (uint32_t i = 0; i < kCount; ++i) EXPECT_TRUE(pixelsOf(placed[i]) == expected[i]) << "picture " << i;
  EXPECT_LE(added(), int64_t{kCap});

  // The last place undone and redone: the same picture, every pixel.
  const auto onPage = [&] { return objectsOf(page1->objects); };
  const size_t count = onPage().size();
  ASSERT_EQ(onPage().back(), placed.back());
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(onPage().size(), count - 1);
  ASSERT_EQ(run("Redo"), 1);
  ASSERT_EQ(onPage().size(), count);
  EXPECT_TRUE(pixelsOf(onPage().back()) == expected.back());

  // Exported, each picture's samples are its file's.
  if (std::system("command -v pdfimages >/dev/null && command -v qpdf >/dev/null") != 0)
    GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  const std::string pdf = path("placed.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + pdf + "\""), 1) << errorText();
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("pdfimages '" + pdf + "' '" + path("image") + "'").c_str()), 0);
  // pdfimages writes grey images as PGM or, in some versions, as PPM.
  std::vector<std::string> exported;
  for (uint32_t i = 0; i < kCount; ++i) {
    std::string grey;
    for (const char *form : {"P5", "P6"}) {
      char name[32];
      std::snprintf(name, sizeof name, "image-%03u.%s", i, form[1] == '5' ? "pgm" : "ppm");
      std::ifstream in(path(name), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      const std::string header = form + ("\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n");
      if (text.compare(0, header.size(), header) != 0) continue;
      const size_t step = form[1] == '5' ? 1 : 3;
      for (size_t at = header.size(); at < text.size(); at += step) grey += text[at];
    }
    EXPECT_EQ(grey.size(), size_t{kWidth} * kHeight) << "image " << i;
    exported.push_back(grey);
  }
  std::sort(exported.begin(), exported.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(exported == expected) << "the exported images are the placed files";
  EXPECT_LE(added(), int64_t{kCap});
}

// A linked picture whose file is gone when it is exported is looked for,
// the user asked, and on a cancel it is marked missing and exported as the
// placeholder: never with pixels it no longer has.
TEST_F(LinkedPictures, ALinkedFileGoneAtExportIsLookedForThenMarkedMissing) {
  const std::string file = pgm("pics/gone.pgm", 40, 20);
  Object *object = draw("1 1 2 2 FILE " + file);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(loadpicture(nullptr, object, 0), nullptr) << "the screen copy";
  std::filesystem::remove(file);
  const std::string pdf = path("gone.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + pdf + "\""), 1) << errorText();
  EXPECT_EQ(asked, 1) << "the locate requester";
  EXPECT_TRUE(pic(object).link & PICTURE_MISSING);
  if (std::system("command -v pdfimages >/dev/null && command -v qpdf >/dev/null") != 0)
    GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  const std::string listing = path("gone.list");
  std::system(("pdfimages -list '" + pdf + "' > '" + listing + "' 2>&1").c_str());
  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "no image, only the heading:\n" << text;
}

TEST_F(LinkedPictures, ExportGraphicNeedsASelection) {
  VLM_ClearSelection(document);
  CurDocument = document;
  EXPECT_EQ(run("ExportGraphic FILE " + path("out.pgm") + " FILTER pnm"), 0);
  EXPECT_NE(error(), 0u);
}

TEST_F(LinkedPictures, CollectOutputCopiesEachLinkedFileBesideTheDocument) {
  if (!TV_QueryModule(gd->filtermodules, "iff-doc", MODCMD_Save)) GTEST_SKIP() << "no native document filter";
  const std::string a = pgm("pics/a.pgm", 4, 4), b = pgm("other/b.pgm", 4, 4), twin = pgm("other/a.pgm", 2, 2);
  ASSERT_NE(draw("1 1 2 2 FILE " + a), nullptr);
  ASSERT_NE(draw("1 1 2 2 FILE " + a), nullptr);
  ASSERT_NE(draw("1 1 2 2 FILE " + b), nullptr);
  std::filesystem::create_directories(path("out"));
  CurDocument = document;
  ASSERT_EQ(run("CollectOutput FILE " + path("out/doc.vlm")), 1) << errorText();
  EXPECT_TRUE(std::filesystem::exists(path("out/doc.vlm")));
  EXPECT_EQ(std::filesystem::file_size(path("out/a.pgm")), std::filesystem::file_size(a));
  EXPECT_TRUE(std::filesystem::exists(path("out/b.pgm")));
  // Another file of the same name would overwrite the first one's copy.
  ASSERT_NE(draw("1 1 2 2 FILE " + twin), nullptr);
  std::filesystem::create_directories(path("out2"));
  EXPECT_EQ(run("CollectOutput FILE " + path("out2/doc.vlm")), 0);
  EXPECT_NE(errorText().find("a.pgm"), std::string::npos) << errorText();
  EXPECT_EQ(std::filesystem::file_size(path("out2/a.pgm")), std::filesystem::file_size(a)) << "the first copy stays";
}

// ------------------------------------------------------- TIFF files placed

// The program started with the TIFF filter too; the fixtures are what the
// image tools made, each beside the pixels the tools read from it.
class TiffPictures : public LinkedPictures {
 protected:
  TiffPictures() { extraFilters_ = {"TIFF.gfl", "TIFF.rsc"}; }

  static std::string fixture(const std::string &name) {
    return std::string(TALVENOR_PROGRAM_SOURCE) + "/../Filters/TIFF/tests/fixtures/" + name;
  }
  static std::vector<uint8_t> readAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A bitmap's pixels as the fixtures' references hold them: palette
  // entries as RGB, alpha last, the black-and-white model's 1 for black.
  static std::vector<uint8_t> referenceForm(TVD_Bitmap *bitmap) {
    uint16_t width = 0, height = 0, model = 0, alpha = 0, bytes = 0, entries = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_ColorModel, &model, BMATTR_Alpha,
                      &alpha, BMATTR_BytesPerPixel, &bytes, BMATTR_PaletteCount, &entries, TAG_END);
    std::vector<uint8_t> palette(768), row(size_t{width} * bytes), out;
    if (model == TVD_BITMAP_PALETTE) TVD_GetBitmapAttr(bitmap, MOD_BitmapPalette, palette.data(), TAG_END);
    const size_t skip = alpha ? 1 : 0;
    const bool plain = model != TVD_BITMAP_PALETTE && !alpha;
    out.reserve(size_t{width} * height * (model == TVD_BITMAP_PALETTE ? 3 + skip : bytes));
    for (uint16_t y = 0; y < height; ++y) {
      TVD_ReadBitmapRowA(bitmap, 0, y, width, row.data());
      if (plain) {  // a row as it is, in one step: a large picture has millions of pixels
        out.insert(out.end(), row.begin(), row.end());
        continue;
      }
      for (size_t at = 0; at < row.size(); at += bytes) {
        const uint8_t *pixel = row.data() + at + skip;
        if (model == TVD_BITMAP_PALETTE)
          out.insert(out.end(), palette.begin() + 3 * pixel[0], palette.begin() + 3 * pixel[0] + 3);
        else
          out.insert(out.end(), pixel, pixel + bytes - skip);
        if (alpha) out.push_back(row[at]);
      }
    }
    return out;
  }

  // What a shell command prints, its errors included.
  static std::string output(const std::string &command) {
    std::string text;
    if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
      char buffer[256];
      while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  }

  // The count of differing pixels ImageMagick's compare gives (it may warn
  // after it about tags it does not know).
  static std::string differing(const std::string &a, const std::string &b) {
    const std::string text = output("compare -metric AE " + a + " " + b + " null:");
    return text.substr(0, text.find_first_not_of("0123456789"));
  }

  static int32_t keepAlert(int32_t, const char *message, const char *buttons, void *data) {
    static_cast<std::vector<std::string> *>(data)->push_back(std::string(message) + "|" + buttons);
    return 1;
  }

  // The one selected picture's own bitmap, NULL when there is none.
  TVD_Bitmap *placedBitmap() {
    if (selected().size() != 1 || selected().front()->kind != KIND_PICTURE) return nullptr;
    const PictureObj &p = pic(selected().front());
    return p.bitmap ? p.bitmap->bitmap : nullptr;
  }
};

TEST_F(TiffPictures, PlacingEachFixtureGivesTheToolsPixelsOrThePartsAlert) {
  for (const std::string name : talvenor::tiff::fixtures::kReadable) {
    ASSERT_EQ(run("PlaceGraphic FILE " + fixture(name)), 1) << name << ": " << errorText();
    TVD_Bitmap *bitmap = placedBitmap();
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_STREQ(pic(selected().front()).format, "TIFF") << name;
    const std::vector<uint8_t> expected = readAll(fixture(name.substr(0, name.rfind('.')) + ".pixels"));
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(referenceForm(bitmap) == expected) << name;
  }
  std::vector<std::string> alerts;
  TV_TestSetAlertAnswer(keepAlert, &alerts);
  for (const auto &r : talvenor::tiff::fixtures::kRefused) {
    alerts.clear();
    EXPECT_EQ(run(std::string("PlaceGraphic FILE ") + fixture(r.name)), 0) << r.name;
    EXPECT_EQ(alerts, std::vector<std::string>{std::string(r.alert) + "|Stop"}) << r.name;
    for (Object *object : selected())
      EXPECT_FALSE(object->kind == KIND_PICTURE && pic(object).path && fixture(r.name) == pic(object).path) << r.name;
  }
  TV_TestSetAlertAnswer(nullptr, nullptr);
}

// A picture large enough that its strips are decoded ahead on workers
// where three of the process's cores are idle (the filter's own tests
// decode ahead whatever the machine): placed whole, it has
// every pixel of its file; cut short in the middle of its strips, the place
// fails through the filter's answer and leaves nothing on the page.
TEST_F(TiffPictures, ALargeFileCutShortPlacesNothing) {
  constexpr uint32_t kWidth = 2400, kHeight = 1800, kRows = 16, kStrips = (kHeight + kRows - 1) / kRows;
  std::string pixels(size_t{kWidth} * kHeight, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7 + i / kWidth * 3);
  // Each strip's rows as PackBits literals of at most 128 bytes.
  std::vector<std::string> strips;
  for (uint32_t row = 0; row < kHeight; row += kRows) {
    std::string strip;
    for (uint32_t y = row; y < std::min(row + kRows, kHeight); ++y)
      for (uint32_t x = 0; x < kWidth; x += 128) {
        const uint32_t n = std::min(128u, kWidth - x);
        strip += static_cast<char>(n - 1);
        strip += pixels.substr(size_t{y} * kWidth + x, n);
      }
    strips.push_back(strip);
  }
  // A grey TIFF, big-endian: the directory, its two strip arrays, then the
  // strips.
  std::string file = std::string("MM\0*", 4);
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) file += static_cast<char>(value >> (8 * i));
  };
  put(8, 4);
  const struct {
    uint16_t tag, type;
    uint32_t count, value;
  } entries[] = {{256, 4, 1, kWidth},       {257, 4, 1, kHeight},  {258, 3, 1, 8u << 16},
                 {259, 3, 1, 32773u << 16}, {262, 3, 1, 1u << 16}, {273, 4, kStrips, 0},
                 {277, 3, 1, 1u << 16},     {278, 4, 1, kRows},    {279, 4, kStrips, 0}};
  const uint32_t arrays = 8 + 2 + 12 * std::size(entries) + 4, stripsAt = arrays + 8 * kStrips;
  put(std::size(entries), 2);
  for (const auto &e : entries) {
    put(e.tag, 2), put(e.type, 2), put(e.count, 4);
    put(e.tag == 273 ? arrays : e.tag == 279 ? arrays + 4 * kStrips : e.value, 4);
  }
  put(0, 4);
  uint32_t at = stripsAt;
  for (const std::string &strip : strips) put(at, 4), at += static_cast<uint32_t>(strip.size());
  for (const std::string &strip : strips) put(static_cast<uint32_t>(strip.size()), 4);
  ASSERT_EQ(file.size(), stripsAt);
  for (const std::string &strip : strips) file += strip;
  const std::string whole = path("large.tif"), cut = path("cut.tif");
  std::ofstream(whole, std::ios::binary) << file;
  std::ofstream(cut, std::ios::binary) << file.substr(0, (stripsAt + file.size()) / 2);

  const auto onPage = [&] { return objectsOf(page1->objects).size(); };
  const size_t before = onPage();
  EXPECT_EQ(run("PlaceGraphic FILE " + cut + " NOSTATUS"), 0);
  EXPECT_EQ(onPage(), before) << "nothing half placed";
  ASSERT_EQ(run("PlaceGraphic FILE " + whole + " NOSTATUS"), 1) << errorText();
  EXPECT_EQ(onPage(), before + 1);
  TVD_Bitmap *bitmap = placedBitmap();
  ASSERT_NE(bitmap, nullptr);
  const std::vector<uint8_t> placed = referenceForm(bitmap);
  EXPECT_TRUE(placed == std::vector<uint8_t>(pixels.begin(), pixels.end())) << "every pixel of the file";
}

TEST_F(TiffPictures, ExportGraphicWritesThePlacedPictureAsTiffInTheFormAsked) {
  if (std::system("command -v tiffinfo >/dev/null 2>&1 && command -v compare >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libtiff-tools or ImageMagick is not installed";
  const std::string source = fixture("rgb-none.tif");
  ASSERT_EQ(run("PlaceGraphic FILE " + source), 1) << errorText();
  ASSERT_NE(placedBitmap(), nullptr);
  const struct {
    const char *words, *scheme, *order;
    bool predictor;
  } cases[] = {
      {"COMPRESSION NONE", "None", "MM", false},
      {"COMPRESSION PACKBITS", "PackBits", "MM", false},
      {"COMPRESSION LZW HDIFF", "LZW", "MM", true},
      {"COMPRESSION LZW HDIFF BYTEORDER INTEL", "LZW", "II", true},
  };
  const std::string out = path("out.tif");
  for (const auto &c : cases) {
    std::filesystem::remove(out);
    ASSERT_EQ(run("ExportGraphic FILE " + out + " FILTER TIFF " + c.words), 1) << c.words << ": " << errorText();
    const std::vector<uint8_t> file = readAll(out);
    ASSERT_GE(file.size(), 2u) << c.words;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 2), c.order) << c.words;
    const std::string info = "tiffinfo " + out + " 2>&1 | grep -q 'Compression Scheme: " + c.scheme + "'";
    EXPECT_EQ(std::system(info.c_str()), 0) << c.words;
    const std::string predictor = "tiffinfo " + out + " 2>&1 | grep -q 'Predictor: horizontal differencing'";
    EXPECT_EQ(std::system(predictor.c_str()) == 0, c.predictor) << c.words;
    // ImageMagick counts the pixels that differ from the source: none.
    EXPECT_EQ(differing(out, source), "0") << c.words;
  }
}

// A linked picture at the coarsest level keeps a quarter of its file for
// the screen; exported, it is written at its file's full pixel size.
TEST_F(TiffPictures, ALinkedCoarsePictureExportsAtItsFullPixelSize) {
  if (std::system("command -v tiffinfo >/dev/null 2>&1 && command -v compare >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libtiff-tools or ImageMagick is not installed";
  const std::string source = fixture("rgb-lzw-2.tif");
  Object *object = draw("1 1 2 2 FILE " + source);
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("EditPicture FPO COARSE OBJECTID " + idOf(object)), 1) << errorText();
  TVD_Bitmap *copy = loadpicture(nullptr, object, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_LT(attr(copy, BMATTR_ReducedWidth), 64u) << "the screen copy is reduced";
  VLM_ClearSelection(document);
  ASSERT_EQ(VLM_SelectObject(object), 1);
  const std::string out = path("full.tif");
  ASSERT_EQ(run("ExportGraphic FILE " + out + " FILTER TIFF COMPRESSION NONE"), 1) << errorText();
  const std::string info = output("tiffinfo " + out);
  EXPECT_NE(info.find("Image Width: 64 Image Length: 48"), std::string::npos) << info;
  EXPECT_EQ(differing(out, source), "0");
  EXPECT_EQ(bitmapOf(object), copy) << "the screen copy stays";
}

// A picture written as it is stands for the file written from then on: the
// filter's name and the file's path; a linked one watches the new file.
TEST_F(TiffPictures, AnExportedPictureStandsForTheFileWritten) {
  const std::string source = fixture("rgb-none.tif");
  Object *linked = draw("1 1 2 2 FILE " + source);
  ASSERT_NE(linked, nullptr) << errorText();
  ASSERT_NE(loadpicture(nullptr, linked, 0), nullptr);
  ASSERT_EQ(run("PlaceGraphic FILE " + source), 1) << errorText();
  ASSERT_EQ(selected().size(), 1u);
  Object *embedded = selected().front();
  ASSERT_FALSE(pic(embedded).link & PICTURE_LINKED);
  std::filesystem::create_directories(path("written"));
  CurDocument = document;
  struct Case {
    Object *picture;
    std::string file;
    bool watched;
  } cases[] = {{linked, path("written/linked.tif"), true}, {embedded, path("written/embedded.tif"), false}};
  for (const Case &c : cases) {
    VLM_ClearSelection(document);
    ASSERT_EQ(VLM_SelectObject(c.picture), 1);
    ASSERT_EQ(run("ExportGraphic FILE " + c.file + " FILTER TIFF COMPRESSION NONE"), 1) << c.file << errorText();
    const PictureObj &p = pic(c.picture);
    ASSERT_NE(p.path, nullptr) << c.file;
    EXPECT_EQ(std::string(p.path), c.file);
    EXPECT_STREQ(p.format, "TIFF") << c.file;
    ASSERT_EQ(p.watch != nullptr, c.watched) << c.file;
    if (c.watched) {
      EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetFileNotifyAttr(p.watch, FNATTR_Path)), c.file.c_str())
          << "the watch follows the file";
    }
  }
  // A failed export leaves the picture as it was.
  VLM_ClearSelection(document);
  ASSERT_EQ(VLM_SelectObject(linked), 1);
  EXPECT_EQ(run("ExportGraphic FILE " + path("missing/folder/x.tif") + " FILTER TIFF"), 0);
  EXPECT_EQ(std::string(pic(linked).path), path("written/linked.tif"));
}

// The choice of filter confirmed as the user confirms it: a click on its
// first button.
void confirmChoice(WindowHandle *requester, void *) {
  if (TV_GetWindowAttr(requester, WINATTR_RequesterId) != 101) return;
  auto *confirm = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 1);
  ASSERT_NE(confirm, nullptr);
  auto *view = static_cast<talvenor::host::View *>(confirm->view);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
  driver::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                talvenor::host::kButtonPrimary, 1, 0);
}

// File › Export Graphic: the user picks the file and the filter's options;
// the line recorded carries the options the filter added and, run again,
// writes the same file.
TEST_F(TiffPictures, TheExportGraphicItemRecordsTheFiltersWords) {
  ASSERT_EQ(run("PlaceGraphic FILE " + fixture("rgb-none.tif")), 1) << errorText();
  ASSERT_NE(placedBitmap(), nullptr);
  CurDocument = document;
  located = path("menu/picked.tif");
  std::filesystem::create_directories(path("menu"));
  struct Choice {
    int shown = 0;
    static void pick(WindowHandle *requester, void *data) {
      // The module loader's choice of filter is its requester 101.
      if (TV_GetWindowAttr(requester, WINATTR_RequesterId) != 101) return;
      ++static_cast<Choice *>(data)->shown;
      // The TIFF panel: PackBits, Intel byte order.
      TV_SetReqObjAttr(requester, 100, CTRLATTR_Current, 1, TAG_END);
      TV_SetReqObjAttr(requester, 102, CTRLATTR_Current, 1, TAG_END);
      confirmChoice(requester, nullptr);
    }
  } choice;
  TV_TestSetRequesterHook(Choice::pick, &choice);
  ASSERT_EQ(run("StartRecording"), 1);
  Rexport_graphic();
  TV_TestSetRequesterHook(nullptr, nullptr);
  const std::vector<std::string> lines = recordedCommands();
  EXPECT_EQ(choice.shown, 1);
  EXPECT_EQ(asked, 1) << "the file dialog asked once";
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0],
            "EXPORTGRAPHIC BYTEORDER INTEL COMPRESSION PACKBITS FILE " + located + " FILTER TIFF STATUS ALERT");
  const std::vector<uint8_t> written = readAll(located);
  ASSERT_GE(written.size(), 8u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 2), "II");
  EXPECT_STREQ(gd->graphicpath, path("menu").c_str()) << "the dialog opens there next time";
  // The recorded line run as a script writes the same bytes.
  std::filesystem::remove(located);
  ASSERT_EQ(run(lines[0]), 1) << errorText();
  EXPECT_TRUE(readAll(located) == written);
}

// A cancelled file dialog records nothing and leaves the picture and the
// folder the dialog opens in as they were.
TEST_F(TiffPictures, ACancelledExportGraphicItemRecordsNothing) {
  ASSERT_EQ(run("PlaceGraphic FILE " + fixture("rgb-none.tif")), 1) << errorText();
  ASSERT_EQ(selected().size(), 1u);
  const PictureObj &p = pic(selected().front());
  const std::string path = p.path ? p.path : "", format = p.format ? p.format : "";
  const std::string folder = gd->graphicpath;
  CurDocument = document;
  located.clear();
  TV_TestSetRequesterHook(confirmChoice, nullptr);
  ASSERT_EQ(run("StartRecording"), 1);
  Rexport_graphic();
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_TRUE(recordedCommands().empty());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(std::string(p.path ? p.path : ""), path);
  EXPECT_EQ(std::string(p.format ? p.format : ""), format);
  EXPECT_EQ(std::string(gd->graphicpath), folder);
}

// ------------------------------------- GIF, BMP, PCX, PICT and Mac paint

// The program started with the plain bitmap filters and pict-raster; their
// fixtures hold the pixels netpbm (ImageMagick for PICT) reads from each as
// RGB triples (Mac paint's as a PBM file).
class BitmapFormatPictures : public TiffPictures {
 protected:
  BitmapFormatPictures() {
    extraFilters_ = {"GIF.gfl", "BMP.gfl", "PCX.gfl", "Pixmural.gfl", "pict-raster.gfl", "pict-raster.rsc"};
  }

  static std::string fixture(const std::string &name) {
    return std::string(TALVENOR_PROGRAM_SOURCE) + "/../Filters/bitmap-common/tests/fixtures/" + name;
  }

  // The bitmap's pixels as RGB triples: palette entries looked up, black
  // and white's 1 black.
  static std::vector<uint8_t> rgbForm(TVD_Bitmap *bitmap) {
    uint16_t width = 0, height = 0, model = 0, bytes = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_ColorModel, &model,
                      BMATTR_BytesPerPixel, &bytes, TAG_END);
    std::vector<uint8_t> palette(768), row(size_t{width} * bytes), out;
    if (model == TVD_BITMAP_PALETTE) TVD_GetBitmapAttr(bitmap, MOD_BitmapPalette, palette.data(), TAG_END);
    for (uint16_t y = 0; y < height; ++y) {
      TVD_ReadBitmapRowA(bitmap, 0, y, width, row.data());
      for (size_t at = 0; at < row.size(); at += bytes) {
        if (model == TVD_BITMAP_PALETTE)
          out.insert(out.end(), palette.begin() + 3 * row[at], palette.begin() + 3 * row[at] + 3);
        else if (model == TVD_BITMAP_BW)
          out.insert(out.end(), 3, row[at] ? 0 : 255);
        else
          out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
                     row.begin() + static_cast<std::ptrdiff_t>(at + 3));
      }
    }
    return out;
  }
};

TEST_F(BitmapFormatPictures, PlacingEachFixtureGivesTheToolsPixels) {
  const struct {
    const char *file, *format;
    uint16_t model, dpi;
  } cases[] = {
      {"gif87.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif89-control.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif-interlaced.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif-two-images.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif-gifbuild.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"bmp-1.bmp", "BMP", TVD_BITMAP_PALETTE, 75},
      {"bmp-4.bmp", "BMP", TVD_BITMAP_PALETTE, 75},
      {"bmp-8.bmp", "BMP", TVD_BITMAP_PALETTE, 75},
      {"bmp-24.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-32.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-565.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-topdown.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"pcx-1.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-1-v0.pcx", "PCX", TVD_BITMAP_BW, 64},
      {"pcx-1-v2.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-1-v3.pcx", "PCX", TVD_BITMAP_BW, 64},
      {"pcx-planes4.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-8bit.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-24bit.pcx", "PCX", TVD_BITMAP_RGB, 64},
      {"pict-ppmtopict.pict", "pict-raster", TVD_BITMAP_PALETTE, 72},
      {"pict-8.pict", "pict-raster", TVD_BITMAP_PALETTE, 72},
      {"pict-32.pict", "pict-raster", TVD_BITMAP_RGB, 72},
      {"pict-32-alpha.pict", "pict-raster", TVD_BITMAP_RGB, 72},
  };
  for (const auto &c : cases) {
    const std::string name = c.file;
    ASSERT_EQ(run("PlaceGraphic FILE " + fixture(name)), 1) << name << ": " << errorText();
    TVD_Bitmap *bitmap = placedBitmap();
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_STREQ(pic(selected().front()).format, c.format) << name;
    uint16_t model = 0, xdpi = 0, ydpi = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_ColorModel, &model, BMATTR_XResolution, &xdpi, BMATTR_YResolution, &ydpi, TAG_END);
    EXPECT_EQ(model, c.model) << name;
    EXPECT_EQ(xdpi, c.dpi) << name;
    const std::vector<uint8_t> expected = readAll(fixture(name.substr(0, name.rfind('.')) + ".pixels"));
    ASSERT_EQ(expected.size(), 64u * 48 * 3) << name;
    EXPECT_TRUE(rgbForm(bitmap) == expected) << name;
  }
  // Mac paint, plain and wrapped: the PBM file's bits, a set one black.
  const std::vector<uint8_t> pbm = readAll(fixture("macpaint.pbm"));
  const std::string head = "P4\n576 720\n";
  ASSERT_EQ(pbm.size(), head.size() + 72 * 720);
  std::vector<uint8_t> expected;
  for (size_t i = head.size(); i < pbm.size(); ++i)
    for (int bit = 7; bit >= 0; --bit) expected.insert(expected.end(), 3, (pbm[i] >> bit & 1) ? 0 : 255);
  for (const char *name : {"macpaint.mac", "macpaint-wrapped.bin"}) {
    ASSERT_EQ(run("PlaceGraphic FILE " + fixture(name)), 1) << name << ": " << errorText();
    TVD_Bitmap *bitmap = placedBitmap();
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_STREQ(pic(selected().front()).format, "Pixmural") << name;
    EXPECT_TRUE(rgbForm(bitmap) == expected) << name;
  }
}

}  // namespace
}  // namespace picture_test
