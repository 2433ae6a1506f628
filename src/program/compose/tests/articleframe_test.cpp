// Article frames as composition and drawing see them: column edges with
// margins and custom widths, the free segment of a line across run-around
// objects and columns, and the overflow marker of the last frame.
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace articleframe_test {
namespace {

class ArticleFrames : public ComposeTest {
 protected:
  // A frame of three columns with a 0.25 in gutter and margins of 0.1, 0.2,
  // 0.3 and 0.4 in (left, top, right, bottom), its free area computed.
  Container *columns(Object *object, uint16_t count = 3) {
    Container *container = containerOf(object);
    if (!container) return nullptr;
    container->columns = count;
    container->gutter = kInch / 4;
    if (!container->settings) container->settings = TV_CreateList(vlmApp, TAG_END);
    auto *margins = static_cast<ColumnMargins *>(
        TV_CreateNode(vlmApp, sizeof(ColumnMargins), NODEATTR_UserData, uintptr_t{COLUMNSET_MARGINS}, TAG_END));
    if (!container->settings || !margins) return nullptr;
    *margins = {kInch / 10, kInch / 5, 3 * kInch / 10, 2 * kInch / 5};
    TV_AddNodeTail(container->settings, margins);
    container->flags |= CONTAINER_SHAPE;
    return CalculateQTable(article->containers, container) ? container : nullptr;
  }

  static ContainerView viewOf(Article *article, Container *container) {
    ContainerView view{};
    talvenor::vlm::articleView(view, article, container, nullptr);
    return view;
  }

  static COORD edge(ContainerView &view, uint32_t event, uint16_t column) {
    const TagItem tags[] = {{0x80000003u, column}, {TAG_END, 0}};
    return static_cast<COORD>(static_cast<intptr_t>(VLM_TextStructEventA(&view, event, tags)));
  }

  // Asks for the free segment at the line's place; answers its width.
  static COORD hole(ContainerView &view, FormatStruct *format) {
    const TagItem tags[] = {{0x80000002u, reinterpret_cast<uintptr_t>(format)},
                            {0x80000004u, 0},
                            {0x80000005u, 0},
                            {0x80000006u, 0},
                            {TAG_END, 0}};
    return static_cast<COORD>(VLM_TextStructEventA(&view, TSTR_GETHHOLE, tags));
  }

  // A line of 12 points not placed yet, in the first column.
  static void startLine(FormatStruct *format) {
    FormatContext &c = format->current;
    c.linex = c.linetop = COORD_UNSET;
    c.column = 0;
    c.lineheight = c.leading = 12 * kPoint;
    format->row = 0;
    format->tabstate = 0;
    format->line.minLineLength = kInch / 4;
  }

  static constexpr COORD kGutter = kInch / 4;
};

// Column k of n starts at box left + k (W + gutter) + the left margin, W
// the box width less the gutters shared out; custom widths take their own
// widths and gutters.
TEST_F(ArticleFrames, ColumnEdgesFollowTheGutterTheMarginsAndCustomWidths) {
  Object *box = frame("1 1 7 6");
  ASSERT_NE(box, nullptr);
  Container *container = columns(box);
  ASSERT_NE(container, nullptr);
  const CBBox b = container->textbox;
  ASSERT_NEAR(b.left, kInch, kInch / 100);
  const COORD width = (b.right - b.left - 2 * kGutter) / 3;
  ContainerView view = viewOf(article, container);
  for (uint16_t k = 0; k < 3; ++k) {
    EXPECT_EQ(edge(view, TSTR_GETHLEFTEDGE, k), b.left + k * (width + kGutter) + kInch / 10) << k;
    EXPECT_EQ(edge(view, TSTR_GETHRIGHTEDGE, k), b.left + k * (width + kGutter) + width - 3 * kInch / 10) << k;
  }

  const size_t bytes = sizeof(ColumnWidths) + 2 * sizeof(ColumnWidth);
  auto *widths = static_cast<ColumnWidths *>(
      TV_CreateNode(vlmApp, static_cast<uint32_t>(bytes), NODEATTR_UserData, uintptr_t{COLUMNSET_WIDTHS}, TAG_END));
  ASSERT_NE(widths, nullptr);
  widths->count = 2;
  widths->columns[0] = {kInch, kInch / 2};
  widths->columns[1] = {2 * kInch, 0};
  TV_AddNodeTail(container->settings, widths);
  container->flags |= CONTAINER_SHAPE;
  ASSERT_EQ(CalculateQTable(article->containers, container), 1);
  view = viewOf(article, container);
  EXPECT_EQ(edge(view, TSTR_GETHLEFTEDGE, 1), b.left + 3 * kInch / 2 + kInch / 10);
  EXPECT_EQ(edge(view, TSTR_GETHRIGHTEDGE, 1), b.left + 7 * kInch / 2 - 3 * kInch / 10);

  clearError();
  EXPECT_EQ(VLM_TextStructEventA(&view, TSTR_GETHLEFTEDGE, nullptr), 0u);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << "no column";
}

// Beside a run-around box the line's segment is split: the left part
// comes first, the right part when asked again from its end.
TEST_F(ArticleFrames, AWrapBoxSplitsARowLeftSegmentFirst) {
  Object *box = frame("1 1 4 6");
  ASSERT_NE(box, nullptr);
  Object *obstacle = drawBox("2 1 3 3");
  ASSERT_NE(obstacle, nullptr);
  obstacle->flags = (obstacle->flags & ~(OBFLAG_WRAPMODE | OBFLAG_WRAPSHAPE)) | 4;
  Container *container = containerOf(box);
  container->flags |= CONTAINER_SHAPE;
  ASSERT_EQ(CalculateQTable(article->containers, container), 1);
  ContainerView view = viewOf(article, container);
  FormatStruct *format = VLM_CreateFormatStruct(&view);
  ASSERT_NE(format, nullptr);
  startLine(format);
  const COORD pixel = kInch / 266 + 1;

  const COORD left = hole(view, format);
  FormatContext &c = format->current;
  EXPECT_NEAR(c.linex, kInch, 2 * pixel);
  EXPECT_GT(left, 0);
  EXPECT_LE(c.linex + left, 2 * kInch + pixel) << "up to the box";
  const COORD top = c.linetop;

  c.linex += left;
  const COORD right = hole(view, format);
  EXPECT_GE(c.linex, 3 * kInch - pixel) << "past the box";
  EXPECT_NEAR(c.linex + right, 4 * kInch, 2 * pixel);
  EXPECT_EQ(c.linetop, top) << "the same row";
  EXPECT_EQ(format->row, 0);
  VLM_FreeFormatStruct(format);
}

// A line whose bottom passes the column's moves to the top of the next
// column with the row counter raised; past the last the container is full.
TEST_F(ArticleFrames, ALineBelowAColumnMovesToTheNextAndThenTheFrameIsFull) {
  Object *box = frame("1 1 7 6");
  ASSERT_NE(box, nullptr);
  Container *container = columns(box, 2);
  ASSERT_NE(container, nullptr);
  ContainerView view = viewOf(article, container);
  FormatStruct *format = VLM_CreateFormatStruct(&view);
  ASSERT_NE(format, nullptr);
  startLine(format);
  FormatContext &c = format->current;
  ASSERT_GT(hole(view, format), 0);
  const COORD top = c.linetop;
  EXPECT_NEAR(top, kInch + kInch / 5, kInch / 100) << "below the top margin";

  c.linetop = 6 * kInch - 2 * kInch / 5 - 6 * kPoint;
  const COORD width = hole(view, format);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(format->row, 1);
  EXPECT_EQ(c.linetop, top);
  EXPECT_NEAR(c.linex, edge(view, TSTR_GETHLEFTEDGE, 1), kInch / 100);
  EXPECT_NEAR(width, edge(view, TSTR_GETHRIGHTEDGE, 1) - edge(view, TSTR_GETHLEFTEDGE, 1), kInch / 100);

  c.linetop = 6 * kInch - 2 * kInch / 5 - 6 * kPoint;
  EXPECT_EQ(hole(view, format), 0) << "no third column";
  VLM_FreeFormatStruct(format);
}

// The last frame of an overset article draws the overflow marker with its
// top-left corner 10 units left of the frame's bottom-right corner; a frame
// of an article that fits draws none, nor does a frame in no article.
TEST_F(ArticleFrames, OnlyTheLastFrameOfAnOversetArticleDrawsTheOverflowMarker) {
  Object *first = frame("1 1 3 2");
  Object *last = frame("4 1 6 2");
  ASSERT_NE(last, nullptr);
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  TVD_Output *output = window->output;
  // What a frame's redraw leaves on the window: inside the marker's square
  // at its top left and right, on its plus, left of it, and on paper well
  // away from it.
  struct Drawn {
    int32_t result = 0;
    std::vector<uint8_t> inside, plus, right, left, paper;
  };
  const auto draw = [&](Object *object) {
    Drawn out;
    if (!TVD_BeginTileOutput(output, TAG_END)) return out;
    if (TVD_BeginStripOutput(output)) {
      out.result = refresh_container(output, page1, object);
      int32_t at[2] = {};
      TVD_ApplyTM2D(output, at, last->displaybox.right, last->displaybox.bottom);
      if (const zz_raster *r = output->tileraster) {
        const auto pixel = [&](int32_t x, int32_t y) {
          const uint8_t *p = r->data + y * r->rowbytes + x * r->bytesperpixel;
          return std::vector<uint8_t>(p, p + r->bytesperpixel);
        };
        out.inside = pixel(at[0] - 9, at[1] + 1);
        out.plus = pixel(at[0] - 5, at[1] + 4);
        out.right = pixel(at[0] - 2, at[1] + 1);
        out.left = pixel(at[0] - 12, at[1] + 4);
        out.paper = pixel(at[0] + 20, at[1] + 20);
      }
      int16_t more = 0;
      TVD_EndStripOutput(output, &more);
    }
    TVD_EndTileOutput(output);
    return out;
  };

  setText(TextStream().chars(U"lorem"));
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);
  ASSERT_FALSE(overset());
  const Drawn fits = draw(last);
  EXPECT_EQ(fits.result, 1);
  ASSERT_FALSE(fits.paper.empty());
  EXPECT_EQ(fits.inside, fits.paper) << "an article that fits";
  EXPECT_EQ(fits.plus, fits.paper);

  std::u32string words;
  for (int i = 0; i < 300; ++i) words += U"lorem ";
  setText(TextStream().chars(words));
  ASSERT_EQ(VLM_FormatTextContainer(nullptr, article, nullptr), 1);
  ASSERT_TRUE(overset());
  const Drawn notLast = draw(first);
  EXPECT_EQ(notLast.result, 1);
  EXPECT_EQ(notLast.inside, notLast.paper) << "not the last frame";

  const Drawn overflow = draw(last);
  EXPECT_EQ(overflow.result, 1);
  // The marker spans the 10 units left of the corner, and no further.
  EXPECT_NE(overflow.inside, overflow.paper) << "the marker's inside";
  EXPECT_NE(overflow.plus, overflow.paper);
  EXPECT_NE(overflow.plus, overflow.inside);
  EXPECT_EQ(overflow.right, overflow.inside) << "up to the corner";
  EXPECT_EQ(overflow.left, overflow.paper) << "nothing left of it";

  Object *loose = drawBox("1 7 2 8");
  EXPECT_EQ(refresh_container(output, page1, loose), 0) << "a frame in no article";
  EXPECT_EQ(refreshq_container(output, page1, loose), 0);
  VLM_TestCloseDWindow(window);
}

}  // namespace
}  // namespace articleframe_test
