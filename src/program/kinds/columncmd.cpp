// The column commands: DrawColumn draws one column frame, CreateColumns
// lays column frames out over a range of pages from their master pages'
// guides, EditColumn moves, resizes and re-columns one, GetColumn reads
// one back.
#include <algorithm>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kDrawWords = 5;  // the name and four coordinates
// Being below 65,535, this bound also lets readColumns narrow an accepted count to 16 bits without
// loss.
constexpr int32_t kMostColumns = 10000;
// A note gets these flags in place of the default column paint, so gd->columnopaque has no say in
// whether it is filled.
constexpr uint32_t kNotePaint = OBFLAG_FILLED | OBFLAG_STROKED | OBFLAG_NOPRINT;

// The cast holds only for an object made with sizeof(Column), so callers either have just made it
// that way or have checked its kind first.
Column &columnOf(Object *object) { return *reinterpret_cast<Column *>(object); }

// The record keeps the corners in the order given, while coordbox is sorted. A left of 300 and a
// right of 100 stay so in the column, but coordbox runs from 100 to 300 and the centre is 200.
void setBox(Object *object, COORD left, COORD top, COORD right, COORD bottom) {
  Column &column = columnOf(object);
  column.left = left, column.top = top, column.right = right, column.bottom = bottom;
  object->coordbox = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  // A fixed centre outlives any change of the box; placeBox depends on this too.
  if (!(object->flags & OBFLAG_FIXEDCENTER)) {
    // The sum is taken in 64 bits so that two large coordinates cannot overflow, and the shift
    // rounds down: -3 and 0 give -2.
    object->centerx = static_cast<COORD>((int64_t(left) + right) >> 1);
    object->centery = static_cast<COORD>((int64_t(top) + bottom) >> 1);
  }
}

// The box from four page-relative coordinate words.
void readBox(Object *object, char **words) {
  // Nothing here checks the words, so the caller must know that four of them are present. The
  // conversion goes through the object because its stored coordinates need not be the
  // page-relative ones typed.
  setBox(object, VLM_AtoObjectHC(object, words[0], nullptr, nullptr),
         VLM_AtoObjectVC(object, words[1], nullptr, nullptr), VLM_AtoObjectHC(object, words[2], nullptr, nullptr),
         VLM_AtoObjectVC(object, words[3], nullptr, nullptr));
}

// COLUMNS n, taken within 1 to 10,000.
bool readColumns(int32_t count, char **words, uint16_t &columns) {
  // A count out of range is ignored, not clamped: 0 or 10001 returns false and leaves columns as
  // it was. Callers therefore store their default first and may ignore the result.
  const char *value = keywordValue(count, words, "COLUMNS");
  if (!value) return false;
  const int32_t n = VLM_AtoI(value, nullptr, nullptr);
  if (n < 1 || n > kMostColumns) return false;
  columns = static_cast<uint16_t>(n);
  return true;
}

// GUTTER g, taken when not negative.
bool readGutter(int32_t count, char **words, COORD &gutter) {
  // As with readColumns, a refused or absent value leaves the caller's gutter alone; 0 is
  // accepted.
  const char *value = keywordValue(count, words, "GUTTER");
  if (!value) return false;
  const COORD g = VLM_AtoHC(value, nullptr, nullptr);
  if (g < 0) return false;
  gutter = g;
  return true;
}

// The fill flag is cleared as well as set, so the outcome does not depend on the flags the new
// object came with. The stroke flag is left as it is.
void paintByDefaults(Object *object) {
  object->kind = KIND_COLUMN;
  if (gd->columnopaque)
    object->flags |= OBFLAG_FILLED;
  else
    object->flags &= ~OBFLAG_FILLED;
}

// This reads the tail of the list, so it must be called straight after VLM_AddContainer, before
// another container joins the article.
Container *lastContainer(Article *article) { return static_cast<Container *>(TV_LastNode(article->containers)); }

}  // namespace

// A failure after the object is made takes the whole step back: no frame
// is left whose container or article could not be made.
int32_t draw_column(int32_t count, char **words) {
  // The coordinates are checked before the capture is begun, so a malformed command has nothing to
  // take back. Until the capture exists a plain return is enough; after that each failure must go
  // through failStep.
  if (count < kDrawWords || !numberWords(words + 1, kDrawWords - 1)) return invalidParameter();
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return 0;
  Document *document = VLM_ParentDOC(parent);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DRAWCOLUMN));
  if (!capture) return 0;
  Object *object = VLM_DrawObjectPG(parent, count, words, sizeof(Column), capture);
  if (!object) return group::failStep(document, capture);
  // Each drawn frame starts an article of its own; linking is left to other commands.
  Article *article = VLM_CreateArticle(VLM_ParentLE(parent), capture);
  if (!article) return group::failStep(document, capture);
  const bool note = hasKeyword(count, words, "NOTE");
  if (note) {
    object->kind = KIND_COLUMN;
    object->flags |= kNotePaint;
  } else {
    paintByDefaults(object);
  }
  readBox(object, words + 1);
  if (!VLM_AddContainer(article, object, nullptr, capture)) return group::failStep(document, capture);
  Container *container = lastContainer(article);
  // The defaults go in before the keywords are read, because readColumns and readGutter write only
  // a value they accept.
  container->columns = 1;
  container->gutter = gd->columngutter;
  readColumns(count, words, container->columns);
  readGutter(count, words, container->gutter);
  // The paint data follows the same choice as the flags above: a note takes the yellow set, any
  // other frame the ordinary column set.
  if (!(note ? VLM_SetYellowColumnFSD(object) : VLM_SetColumnFSD(object))) return group::failStep(document, capture);
  if (!VLM_ObjectDrawn(object, capture)) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  return 1;
}

// ---------------------------------------------------------- CreateColumns

namespace {

struct PageFrames {
  COORD left, top, right, bottom;  // the margin box, page-relative
  uint16_t columns;
  COORD gutter;
};

// The frame layout of one page: its master page's margins and column
// guides, or the command's MARGINS; the sides swap on left pages.
bool planPage(LayoutElement *element, int32_t number, int32_t count, char **words, PageFrames &plan) {
  // A page without a master page has no guides to follow, so the plan fails, and with it the whole
  // command.
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  if (!masterpage) return false;
  const int16_t side = VLM_GetPageSide(element, number, masterpage);
  CBBox page = masterpage->rect;
  // Landscape swaps the two axes of the master page's rectangle: 0, 0, 600, 800 becomes 0, 0, 800,
  // 600. The margins are applied after the swap and are not exchanged themselves.
  if (masterpage->flags & MPFLAG_LANDSCAPE) page = {page.top, page.left, page.bottom, page.right};
  COORD inside = masterpage->margininside, outside = masterpage->marginoutside;
  COORD top = masterpage->margintop, bottom = masterpage->marginbottom;
  plan.gutter = masterpage->gutter;
  // The four words come in the order inside, top, outside, bottom. Giving them also replaces the
  // master page's gutter with the program's default, though its column count still applies.
  if (hasKeyword(count, words, "MARGINS", 4)) {
    char **m = words + TV_FindArg(count, words, "MARGINS") + 1;
    inside = VLM_AtoHC(m[0], nullptr, nullptr), top = VLM_AtoVC(m[1], nullptr, nullptr);
    outside = VLM_AtoHC(m[2], nullptr, nullptr), bottom = VLM_AtoVC(m[3], nullptr, nullptr);
    plan.gutter = gd->columngutter;
  }
  // Guides of no columns give one.
  plan.columns = std::max<uint16_t>(masterpage->columns, 1);
  const COORD leftMargin = side == 1 ? outside : inside;
  const COORD rightMargin = side == 1 || side == 2 ? inside : outside;
  // The command's own words are read last so that they win over both the guides and the defaults;
  // a refused value leaves the planned one.
  readColumns(count, words, plan.columns);
  readGutter(count, words, plan.gutter);
  // The edges are worked out in 64 bits and then limited to what a COORD holds, so a huge margin
  // cannot wrap round.
  plan.left = saturate(int64_t(page.left) + leftMargin);
  plan.right = saturate(int64_t(page.right) - rightMargin);
  plan.top = saturate(int64_t(page.top) + top);
  plan.bottom = saturate(int64_t(page.bottom) - bottom);
  return true;
}

// One Layout serves the whole command. The words are kept because every page reads them again
// against its own master page, and made runs on across pages to become the COUNT entry.
struct Layout {
  int32_t count;
  char **words;
  LayoutElement *element;
  Article *shared;  // the one article of every frame, or NULL with UNLINKED
  bool individual;
  MacroArray *ids;  // or NULL
  int32_t made;
};

// One frame of a page: page-relative box, made a container with its
// columns and painted.
bool makeFrame(Layout &layout, Page *page, const PageFrames &plan, COORD left, COORD right, uint16_t columns,
               UndoCapture *capture) {
  Object *object = VLM_DrawObjectPG(page, layout.count, layout.words, sizeof(Column), capture);
  if (!object) return false;
  // With a shared article the containers join in the order the frames are made, page by page and
  // from left to right within a page. Without one, each frame gets a new article.
  Article *article = layout.shared ? layout.shared : VLM_CreateArticle(layout.element, capture);
  if (!article) return false;
  paintByDefaults(object);
  // The plan is page-relative, so each coordinate goes from the page's space into the object's.
  // The object has to be drawn on its page before these are called.
  const auto h = [&](COORD x) { return VLM_ToObjectHCOORD(nullptr, object, VLM_FromPageHCOORD(page, x)); };
  const auto v = [&](COORD y) { return VLM_ToObjectVCOORD(nullptr, object, VLM_FromPageVCOORD(page, y)); };
  setBox(object, h(left), v(plan.top), h(right), v(plan.bottom));
  if (!VLM_AddContainer(article, object, nullptr, capture)) return false;
  Container *container = lastContainer(article);
  container->columns = columns;
  container->gutter = plan.gutter;
  if (!VLM_SetColumnFSD(object) || !VLM_ObjectDrawn(object, capture)) return false;
  ++layout.made;
  return !layout.ids || TV_AddMacroArrayInt(layout.ids, nullptr, static_cast<int32_t>(object->id));
}

// The capture is handed to VLM_AutoPage as well, so that a page added for the layout belongs to
// the same undo step as its frames.
bool layOutPage(Layout &layout, int32_t number, UndoCapture *capture) {
  Page *page = VLM_AutoPage(layout.element, number, capture);
  PageFrames plan{};
  if (!page || !planPage(layout.element, number, layout.count, layout.words, plan)) return false;
  const int64_t n = plan.columns;
  // The columns share what the n - 1 gutters leave. A box from 0 to 620 with three columns and a
  // gutter of 10 gives (620 - 20) / 3 = 200, so frames at 0-200, 210-410 and 420-620. The division
  // drops the remainder: with 625 the width is 201 and the last frame ends at 623.
  const int64_t width = (int64_t(plan.right) - plan.left - (n - 1) * plan.gutter) / n;
  // Without INDIVIDUAL a single frame spans the margins and its container carries the column
  // count; otherwise each column becomes a frame of one column.
  if (!layout.individual) return makeFrame(layout, page, plan, plan.left, plan.right, plan.columns, capture);
  for (int64_t k = 0; k < n; ++k) {
    const int64_t left = plan.left + k * (width + plan.gutter);
    if (!makeFrame(layout, page, plan, saturate(left), saturate(left + width), 1, capture)) return false;
  }
  return true;
}

// This is for failures after the busy pointer is set; earlier ones call failStep directly. The
// array is NULL when no IDLIST was given.
int32_t failLayout(Document *document, UndoCapture *capture, MacroArray *ids) {
  VLM_RestorePointer(vlmApp);
  TV_FreeMacroArray(ids);
  return group::failStep(document, capture);
}

}  // namespace

// A failure takes back every page and frame the command made.
int32_t create_columns(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t first = 0;
  if (!VLM_GetPageNumber(count, words, &element, &first)) return 0;
  const char *to = keywordValue(count, words, "TO");
  // TO is counted in the same terms as first, since the loop runs from one to the other. A last
  // page before the first makes no frames and is not an error.
  const int32_t last = to ? VLM_AtoI(to, nullptr, nullptr) : first;
  Document *document = VLM_ParentDOC(element);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_CREATECOLUMNS));
  if (!capture) return 0;
  Layout layout{count, words, element, nullptr, hasKeyword(count, words, "INDIVIDUAL"), nullptr, 0};
  // The shared article is made once, before any page, and stays NULL with UNLINKED, which is how
  // makeFrame knows to create one per frame.
  if (!hasKeyword(count, words, "UNLINKED") && !(layout.shared = VLM_CreateArticle(element, capture)))
    return group::failStep(document, capture);
  const char *variable = keywordValue(count, words, "IDLIST");
  if (variable && !(layout.ids = TV_BeginMacroArray(vlmApp))) return group::failStep(document, capture);
  VLM_SetBusyPointer(vlmApp);
  for (int32_t number = first; number <= last; ++number)
    if (!layOutPage(layout, number, capture)) return failLayout(document, capture, layout.ids);
  if (layout.ids) {
    // COUNT can be added only now, when the number of frames is known. On failure failLayout frees
    // the array, so it must not be freed here as well.
    const bool stored =
        TV_AddMacroArrayInt(layout.ids, "COUNT", layout.made) && TV_SetMacroVarArray(vlmApp, variable, layout.ids);
    if (!stored) return failLayout(document, capture, layout.ids);
    TV_FreeMacroArray(layout.ids);
  }
  // An empty range still succeeds, but reports 0 as its result.
  if (!layout.made) TV_SetCmdResultInt(vlmApp, 0);
  VLM_RestorePointer(vlmApp);
  VLM_EndUndoCapture(capture);
  return 1;
}

// ------------------------------------------------------------ EditColumn

namespace {

// The width comes from the object's own bounds event. The box is cleared first because the event
// adds points to what the box already holds.
COORD geometryWidth(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, TAG_END);
  return TV_DiffCOORD(box.right, box.left);
}

// The top-left corner mapped through the parent's map turned about the
// object's centre.
void turnedCorner(const TM2D *map, Object *object, COORD &x, COORD &y) {
  // The turn uses the centre the object has at the moment of the call, so placeBox sets the centre
  // before each call. When turnedMap gives no map, the corner stays as stored.
  const Column &column = columnOf(object);
  x = column.left, y = column.top;
  if (TM2D *t = turnedMap(map, *object)) {
    TV_ApplyTM2D(t, &x, &y, column.left, column.top);
    TV_FreeTM2D(t);
  }
}

// The new box keeps the place a turn about the old centre showed; ADJUST
// moves it so that its turned top-left corner stays still while the
// centre follows the new box. Custom widths share out the new width.
void placeBox(Object *object, char **position, bool adjust, UndoCapture *capture) {
  // The old width must be measured before readBox overwrites the box, as VLM_ScaleContainer needs
  // both widths at the end.
  const COORD oldWidth = geometryWidth(object);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  const COORD oldx = object->centerx, oldy = object->centery;
  readBox(object, position);
  const COORD newx = object->centerx, newy = object->centery;
  // The old centre is put back for a moment so that the new box's corner can be turned about it,
  // giving the place that ADJUST holds still.
  object->centerx = oldx, object->centery = oldy;
  COORD ax = 0, ay = 0;
  turnedCorner(map, object, ax, ay);
  object->centerx = newx, object->centery = newy;
  // Take a half turn and a box of 0, 0, 100, 100 that becomes 0, 0, 200, 100. About the old centre
  // (50, 50) the corner shows at (100, 100), about the new one (100, 50) at (200, 100). So dx is
  // -100, the box becomes -100, 0, 100, 100, and its corner shows at (100, 100) again. With a
  // fixed centre both corners agree and nothing shifts.
  if (adjust) {
    COORD bx = 0, by = 0;
    turnedCorner(map, object, bx, by);
    const int64_t dx = int64_t(ax) - bx, dy = int64_t(ay) - by;
    const Column &column = columnOf(object);
    setBox(object, saturate(column.left + dx), saturate(column.top + dy), saturate(column.right + dx),
           saturate(column.bottom + dy));
  }
  TV_FreeTM2D(map);
  VLM_ScaleContainer(object, geometryWidth(object), oldWidth, capture);
}

// COLUMNS and GUTTER each drop the custom widths once their word is there,
// taken or not.
void recolumn(Object *object, int32_t count, char **words) {
  // A column in no article has no count or gutter to change, so the words are passed over without
  // an error.
  Article *article = nullptr;
  Container *container = nullptr;
  if (!(object->flags & OBFLAG_TEXTFRAME) || !VLM_FindArticle2(object, &article, &container)) return;
  const bool columns = keywordValue(count, words, "COLUMNS") != nullptr;
  const bool gutter = keywordValue(count, words, "GUTTER") != nullptr;
  if (!columns && !gutter) return;
  readColumns(count, words, container->columns);
  readGutter(count, words, container->gutter);
  removeColumnSetting(container, COLUMNSET_WIDTHS);
  // Marked after the new values are stored, since the text has to be laid out again in the changed
  // columns.
  containerStale(container, CONTAINER_SHAPE);
}

// These are the corners as stored, not the sorted coordbox, so a box given right to left reads
// back that way.
bool fillPosition(MacroArray *array, Object *object) {
  const Column &column = columnOf(object);
  return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, column.left) &&
         VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, column.top) &&
         VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, column.right) &&
         VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, column.bottom);
}

}  // namespace

// Undo restores the box, the display box, the centre and the angles and
// flags of the common keywords, and with them the column count, the gutter
// and the custom widths the command changed.
int32_t edit_column(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  // The callback records the old state before anything is edited. The column settings are recorded
  // only for a text frame, as another column has no container to restore.
  Object *object = beginKindEdit(count, words, KIND_COLUMN, capture, [](Object *o, UndoCapture *c) {
    Container *container = nullptr;
    Article *article = nullptr;
    const bool frame = (o->flags & OBFLAG_TEXTFRAME) && VLM_FindArticle2(o, &article, &container);
    return captureundo_column(o, c) && (!frame || captureundo_columnsettings(article, container, c));
  });
  if (!object) return 0;
  // The box is placed before the columns are changed, so custom widths are first scaled to the new
  // box and then dropped if COLUMNS or GUTTER is also given.
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    placeBox(object, words + at + 1, hasKeyword(count, words, "ADJUST"), capture);
  }
  recolumn(object, count, words);
  return VLM_EndObjectEdit(object, capture);
}

int32_t get_column(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  // The kind is checked before POSITION is read, because fillPosition treats the object as a
  // Column.
  if (object->kind != KIND_COLUMN) return SetError(vlmApp, ERR_NOCOLUMN, 0, ERRSTR_NOCOLUMN);
  if (const char *name = keywordValue(count, words, "POSITION")) {
    if (!setArray(name, [&](MacroArray *array) { return fillPosition(array, object); })) return 0;
  }
  Container *container = nullptr;
  // Here the word after COLUMNS or GUTTER names the variable to fill. For a column that is not a
  // text frame those variables are left untouched, and the command still returns the object's id.
  if ((object->flags & OBFLAG_TEXTFRAME) && VLM_FindArticle2(object, nullptr, &container)) {
    if (const char *name = keywordValue(count, words, "COLUMNS")) TV_SetMacroVarInt(vlmApp, name, container->columns);
    if (const char *name = keywordValue(count, words, "GUTTER")) VLM_SetMacroVarHCOORD(vlmApp, name, container->gutter);
  }
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
