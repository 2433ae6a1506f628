// The Insert Formula dialog: a formula typed in a field, laid out in a
// preview, and put into the document. A formula whose parts share one
// baseline goes in as text at the text selection; any other is built on
// the current page from text objects and lines, one inch from its corner,
// in one undo step that a failure takes back whole.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Lays a typed formula out as a tree of nodes, shows it, and puts it into the document. One
// record, reached through the requester's user pointer, carries the text, attributes, expression
// and preview output between the callback and the command. Formatting rebuilds the expression from
// the field, and the preview only redraws what that left. After OK, place_expsample first checks
// the whole tree and then walks it again, inserting text or building objects, with each group's
// position and scale passed down to its children.
constexpr uint16_t kRequester = 3169;
constexpr uint16_t kOk = 1, kCancel = 2, kField = 10, kFormat = 11, kShowBoxes = 12, kAttributes = 13, kTokenize = 14,
                   kPreview = 20;
constexpr int32_t kMaxFormulaBytes = 2048;
// Node scales are whole numbers in millionths: 500000 draws at half size. Placement holds the same
// scales as fractions, here 0.5.
constexpr int32_t kFullScale = 1000000;
constexpr COORD kInch = 1828800, kMargin = kInch;
// Both are pixels. The preview's origin is their sum, 12 pixels from the left and top edges of the
// area.
constexpr int32_t kPreviewInset = 2, kPreviewOrigin = 10;

// Division sign, fraction slash, integral over braces around a stacked
// fraction of a bracketed product, and a chain of exponents.
constexpr const char *kSample = "a\\00247b + c\\08260d = \\08747{(x\\00215y)/2} + e^x^2";

// Null until Rinsert_formula has set the user pointer. The record belongs to that function, which
// keeps it alive until the requester has been freed.
InsertFormulaRecord *recordOf(WindowHandle *requester) {
  return reinterpret_cast<InsertFormulaRecord *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
}

// The formula text as it is kept: a 32-bit length and the items.
uint32_t formulaLength(MHandle text) {
  // A missing text counts as an empty one, and so does a block that can't be locked, because the
  // length starts at 0.
  if (!text) return 0;
  uint32_t length = 0;
  if (const void *bytes = TV_MHLock(text)) std::memcpy(&length, bytes, sizeof length);
  TV_MHUnlock(text);
  return length;
}

// Field 10 read into the formula text; a text that does not convert or is
// longer than the formula holds leaves the previous text as it was.
void readFormula(WindowHandle *requester, InsertFormulaRecord &record) {
  const std::string typed = fieldText(requester, kField);
  // Room for the whole text, so that a text too long is told from one
  // that fills the formula exactly.
  const size_t room = typed.size() * VNUM_MAXBYTES + 1;
  auto converted = std::make_unique<uint8_t[]>(room);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, converted.get(), static_cast<int32_t>(room), &length, typed.c_str(),
                                CSET_CURRENT))
    return;
  // The limit counts converted bytes, not typed characters: 2048 bytes are accepted and 2049 are
  // not.
  if (length < 0 || length > kMaxFormulaBytes) return;
  // The 8 extra bytes are the 32-bit length in front and four zero bytes behind. A formula of 10
  // bytes takes 18, with its items at offsets 4 to 13 and the zeros at 14 to 17.
  if (!TV_MHRealloc(record.text, static_cast<size_t>(length) + 8)) return;
  auto *bytes = static_cast<uint8_t *>(TV_MHLock(record.text));
  if (!bytes) return;
  const auto stored = static_cast<uint32_t>(length);
  std::memcpy(bytes, &stored, sizeof stored);
  std::memcpy(bytes + sizeof stored, converted.get(), stored);
  std::memset(bytes + sizeof stored + stored, 0, 4);
  TV_MHUnlock(record.text);
}

// The old expression is dropped and its pointer cleared before the text block is rewritten, so the
// record never pairs a new text with an earlier layout. If formatting fails the pointer stays
// null, the preview is blank and OK places nothing.
void format(WindowHandle *requester, InsertFormulaRecord &record) {
  VLM_FreeExpression(record.expression);
  record.expression = nullptr;
  readFormula(requester, record);
  const auto tokenize = static_cast<int16_t>(TV_GetReqObjAttr(requester, kTokenize, CTRLATTR_State) ? 1 : 0);
  // The range covers the stored text from byte 0 to its length. When readFormula has refused the
  // field, this lays out the previous text again.
  record.expression =
      VLM_FormatExpression(vlmApp, record.text, 0, formulaLength(record.text), record.attributes, tokenize);
  // A new expression doesn't know the state of the box, so it is copied over after each
  // formatting.
  if (record.expression) record.expression->showboxes = TV_GetReqObjAttr(requester, kShowBoxes, CTRLATTR_State) ? 1 : 0;
}

// Where a node stands and how large it is drawn: its group's origin plus
// the group's scale times its offset, its scale the group's times its own.
struct Placement {
  double x, y, xscale, yscale;
  // For example, a group at x 1828800 with scale 0.5 and a child at offset 914400 with scale
  // 500000 give the child x 1828800 + 0.5 * 914400 = 2286000 and scale 0.25. The offset uses the
  // group's scale; the node's own scale affects only what is inside it.
  Placement inside(const ExpressionNode &node) const {
    return {x + xscale * node.x, y + yscale * node.y, xscale * node.xscale / kFullScale,
            yscale * node.yscale / kFullScale};
  }
};

// Start and end are byte offsets into the expression's text, the end exclusive, so equal offsets
// hold no characters.
bool emptyRange(const ExpressionNode &node) { return node.start == node.end; }

ExpressionNode *firstChild(const ExpressionNode *node) {
  return node->children ? static_cast<ExpressionNode *>(TV_FirstNode(node->children)) : nullptr;
}

// The node's text in the expression's attributes, its type size by the
// node's scale: attribute commands, then its characters.
ItemBytes nodeText(const Expression *expression, const ExpressionNode &node, double scale) {
  ItemBytes out;
  TextAttributes sized = expression->attributes;
  // Only the copy is resized, since the expression's attributes serve every node. A scale of 0.5
  // halves the type size, and fractions are cut off.
  sized.typeSize = static_cast<int32_t>(sized.typeSize * scale);
  uint32_t length = 0;
  uint8_t *look = VLM_BuildTextAttr(&sized, &length);
  if (!look) return out;
  out.assign(look, look + length);
  TV_MFree(look);
  const TextBytes bytes = textBytes(expression->text);
  if (!bytes.items) return {};
  // Both offsets are held inside the text, the start also at or before the end, so the remaining
  // count can't be negative.
  const uint32_t end = std::min<uint32_t>(node.end, static_cast<uint32_t>(bytes.length));
  const uint8_t *cursor = bytes.items + std::min(node.start, end);
  auto remaining = static_cast<int32_t>(end - std::min(node.start, end));
  // Commands inside the range are skipped. The look built above is the only formatting the
  // characters get.
  TextItem item{};
  while (nextTextItem(cursor, remaining, item))
    if (item.character) addVnum(out, item.character);
  return out;
}

// A node's height is the thickness of its rule. The object gets its kind, ends and stroke first
// and is reported as drawn last, when it is complete.
Object *placeLine(void *page, const Placement &at, const ExpressionNode &node, UndoCapture *capture) {
  Object *object = VLM_DrawObjectPG(page, 0, nullptr, sizeof(Line), capture);
  if (!object) return nullptr;
  object->kind = KIND_LINE;
  object->flags |= OBFLAG_STROKED;
  auto &line = *reinterpret_cast<Line *>(object);
  line.x1 = static_cast<COORD>(at.x);
  // A stroke spreads evenly to both sides of its path, so the path runs through the middle of the
  // node's box. With y 1828800, scale 1 and height 12700 the path lies at 1835150, and the stroke
  // covers 1828800 to 1841500.
  line.y1 = line.y2 = static_cast<COORD>(at.y + at.yscale * node.height / 2);
  line.x2 = static_cast<COORD>(at.x + at.xscale * node.width);
  FillStrokeEdit paint{};
  VLM_DefaultFillStrokeEdit(&paint);
  // The weight goes into the first stroke, which has to count as present even when the defaults
  // have none.
  if (paint.strokecount == 0) paint.strokecount = 1;
  paint.strokes[0].weight = static_cast<int32_t>(at.yscale * node.height);
  paint.stroked = 1;
  uint32_t length = 0;
  if (uint8_t *stroke = VLM_BuildStrokeAttr(&paint, &length)) {
    VLM_SetObjectFSD(object, stroke, length, nullptr);
    TV_MFree(stroke);
  }
  VLM_ObjectDrawn(object, capture);
  return object;
}

void traceNode(const ExpressionNode *node, const Placement &at) {
  // Positions and sizes are printed in inches and scales in percent. The size is the node's own,
  // before scaling.
  TV_dprintf(vlmApp, "display_expnode %X offset:%f,%f scale:%f,%f size:%f,%f\n",
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node)), at.x / kInch, at.y / kInch, at.xscale * 100,
             at.yscale * 100, static_cast<double>(node->width) / kInch, static_cast<double>(node->height) / kInch);
}

// Turns a Placement back into the whole numbers place_expnode takes, so that a child receives its
// group's origin and scale. A scale of 0.25 goes down as 250000, and fractions of a unit are cut
// off at each level.
int32_t placeNode(Expression *expression, ExpressionNode *node, Document *document, void *page, UndoCapture *capture,
                  const Placement &at) {
  return place_expnode(expression, node, document, page, capture, static_cast<COORD>(at.x), static_cast<COORD>(at.y),
                       static_cast<int32_t>(at.xscale * kFullScale), static_cast<int32_t>(at.yscale * kFullScale));
}

// The reverse of the conversion made for a child: 250000 becomes 0.25 again.
Placement placementOf(COORD x, COORD y, int32_t xscale, int32_t yscale) {
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(xscale) / kFullScale,
          static_cast<double>(yscale) / kFullScale};
}

}  // namespace

// ============================================================ the dialog

void Rinsert_formula(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  auto record = std::make_unique<InsertFormulaRecord>();
  // These attributes belong to the command until the end. The Attributes button edits them in
  // place and the next formatting uses them.
  record->attributes = VLM_GetTSTextAttributes(nullptr);
  if (!record->attributes) return;
  record->window = window->window;
  record->element = window->layoutelement;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kRequester);
  record->text = requester ? TV_MHAlloc(vlmApp, 8, 0) : nullptr;
  // Without a requester there is no text block either, so this one test covers both failures and
  // goes straight to the cleanup.
  if (record->text) {
    std::memset(TV_MHLock(record->text), 0, 8);
    TV_MHUnlock(record->text);
    TV_SetWindowAttr(requester, WINATTR_UserPointer, record.get(), TAG_END);
    if (window->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
    TV_SetReqObjAttr(requester, kField, CTRLATTR_String, kSample, TAG_END);
    TV_SetReqObjAttr(requester, kShowBoxes, CTRLATTR_State, 1, TAG_END);
    // OK places the expression that was last laid out and doesn't read the field again. If nothing
    // has been formatted there is no expression, and the document stays as it was.
    const WinMsg *ending = TV_DoRequester(requester, insertformula_callback, 0);
    if (ending && ending->type == WINMSG_CONTROL && ending->id == kOk && record->expression)
      place_expsample(record.get());
  }
  // The preview output draws into an area of the requester, so it is closed before the requester
  // is freed.
  if (record->output) TVD_CloseOutput(record->output);
  if (record->text) TV_MHFree(record->text);
  VLM_FreeExpression(record->expression);
  if (requester) TV_FreeRequester(requester);
  TV_MFree(record->attributes);
}

// Returning -1 ends the dialog and 0 keeps it open. OK and Cancel end it alike; Rinsert_formula
// tells them apart by the id of the ending message.
int32_t insertformula_callback(WinMsg *message) {
  if (!message) return 0;
  WindowHandle *requester = message->window;
  InsertFormulaRecord *record = requester ? recordOf(requester) : nullptr;
  // Tested before the record, so the window can be closed even when no record is attached.
  if (message->type == WINMSG_CLOSE) return -1;
  if (!record) return 0;
  switch (message->type) {
    case WINMSG_SIZE:
    case WINMSG_REFRESH:
    case WINMSG_OPEN: update_expsample(requester); break;
    case WINMSG_DRAWCONTROL:
      if (message->id == kPreview) update_expsample(requester);
      break;
    case WINMSG_CONTROL:
      switch (message->id) {
        case kOk:
        case kCancel: return -1;
        case kFormat:
          format(requester, *record);
          update_expsample(requester);
          break;
        case kAttributes:
          // Only accepted attributes lay the formula out again, and that pass also picks up
          // whatever has been typed since the last one.
          if (get_textattributes(requester, record->element, record->attributes)) {
            format(requester, *record);
            update_expsample(requester);
          }
          break;
        case kShowBoxes:
          if (record->expression) {
            // The boxes are only a display flag of the expression, so a redraw is enough. Without
            // an expression the state is picked up by the next formatting.
            record->expression->showboxes = TV_GetReqObjAttr(requester, kShowBoxes, CTRLATTR_State) ? 1 : 0;
            update_expsample(requester);
          }
          break;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}

void update_expsample(WindowHandle *requester) {
  InsertFormulaRecord *record = recordOf(requester);
  if (!record) return;
  VLM_SetBusyPointer(vlmApp);
  // Opened at the first redraw and kept in the record for later ones. If opening fails, the next
  // redraw tries again.
  if (!record->output) record->output = openGlyphArea(requester, kPreview);
  int32_t width = 0, height = 0;
  // beginGlyphArea paints the area white, so without an expression the preview is cleared. It
  // undoes its own steps when it fails, which is why endGlyphArea is called only after it
  // succeeded.
  if (record->output && beginGlyphArea(record->output, &width, &height)) {
    if (record->expression && width > 2 * kPreviewInset && height > 2 * kPreviewInset) {
      const int32_t origin = kPreviewInset + kPreviewOrigin;
      TVD_Translate(record->output, glyphCoordX(record->output, origin), glyphCoordY(record->output, origin));
      VLM_DisplayExpression(record->expression, record->output);
    }
    endGlyphArea(record->output);
  }
  VLM_RestorePointer(vlmApp);
}

// ============================================================ placement

int32_t place_expsample(InsertFormulaRecord *record) {
  if (!record || !record->expression) return 0;
  // A parent is needed even for a formula that goes in as text, because the document and its undo
  // capture are found through it.
  void *parent = VLM_GetObjectParent(0, nullptr);
  if (!parent) return 0;
  Document *document = VLM_ParentDOC(parent);
  UndoCapture *capture = document ? VLM_BeginUndoCapture(document, programText(STR_UNDO_DRAWPATH)) : nullptr;
  if (!capture) return 0;
  Expression *expression = record->expression;
  // The check covers every node before the first one is placed, as the formula goes in wholly as
  // text or wholly as objects.
  bool flat = true;
  for (void *node = TV_FirstNode(expression->nodes); node && flat; node = TV_NextNode(node))
    flat = check_expnode(expression, static_cast<ExpressionNode *>(node), 0, 0, kFullScale, kFullScale) == 1;
  bool done = true;
  for (void *node = TV_FirstNode(expression->nodes); node && done; node = TV_NextNode(node)) {
    auto *expnode = static_cast<ExpressionNode *>(node);
    done = flat ? insert_expnode(expression, expnode, document, capture, 0, 0, kFullScale, kFullScale) == 1
                : place_expnode(expression, expnode, document, parent, capture, kMargin, kMargin, kFullScale,
                                kFullScale) == 1;
  }
  if (!done) {
    // Inside a command capture the step is the caller's to take back.
    if (document->opengroup == capture)
      VLM_EndUndoCapture(capture);
    else
      VLM_DoUndo(capture, nullptr);
    return 0;
  }
  return VLM_EndUndoCapture(capture);
}

// Returns 1 if the node and all it contains can go in as text. The callers start at y 0, so that a
// position reached further down is the distance from the formula's origin.
int32_t check_expnode(Expression *expression, ExpressionNode *node, COORD x, COORD y, int32_t xscale, int32_t yscale) {
  if (!node) return 1;
  const Placement at = placementOf(x, y, xscale, yscale).inside(*node);
  switch (node->type) {
    case EXPNODE_HLINE: return 0;
    case EXPNODE_GROUP:
      for (ExpressionNode *child = firstChild(node); child; child = static_cast<ExpressionNode *>(TV_NextNode(child)))
        if (!check_expnode(expression, child, static_cast<COORD>(at.x), static_cast<COORD>(at.y),
                           static_cast<int32_t>(at.xscale * kFullScale), static_cast<int32_t>(at.yscale * kFullScale)))
          return 0;
      return 1;
    // Fractions of a unit are cut off before the test, so an offset smaller than one unit still
    // counts as level. An empty node passes at any height, since it puts nothing in.
    default: return emptyRange(*node) || static_cast<COORD>(at.y) == 0 ? 1 : 0;
  }
}

// Offsets are worked out but no position is passed to insert_data: the pieces follow each other in
// the order of the nodes. The vertical scale matters, as it sets the type size.
int32_t insert_expnode(Expression *expression, ExpressionNode *node, Document *document, UndoCapture *capture, COORD x,
                       COORD y, int32_t xscale, int32_t yscale) {
  const Placement at = placementOf(x, y, xscale, yscale).inside(*node);
  switch (node->type) {
    case EXPNODE_HLINE: return 1;
    case EXPNODE_GROUP: {
      int32_t result = 1;
      for (ExpressionNode *child = firstChild(node); child; child = static_cast<ExpressionNode *>(TV_NextNode(child)))
        result =
            insert_expnode(expression, child, document, capture, static_cast<COORD>(at.x), static_cast<COORD>(at.y),
                           static_cast<int32_t>(at.xscale * kFullScale), static_cast<int32_t>(at.yscale * kFullScale));
      return result;
    }
    default: {
      if (emptyRange(*node)) return 1;
      const ItemBytes text = nodeText(expression, *node, at.yscale);
      if (text.empty()) return 0;
      return insert_data(document, text.data(), static_cast<uint32_t>(text.size()), capture, 1) ? 1 : 0;
    }
  }
}

// Returns 1 when the node is placed. A text that can't be built or made into an object gives 0,
// which stops the walk through the enclosing groups and makes place_expsample take the step back.
int32_t place_expnode(Expression *expression, ExpressionNode *node, Document *document, void *page,
                      UndoCapture *capture, COORD x, COORD y, int32_t xscale, int32_t yscale) {
  const Placement at = placementOf(x, y, xscale, yscale).inside(*node);
  traceNode(node, at);
  int32_t result = 1;
  switch (node->type) {
    case EXPNODE_HLINE: placeLine(page, at, *node, capture); break;
    case EXPNODE_GROUP:
      for (ExpressionNode *child = firstChild(node); child && result == 1;
           child = static_cast<ExpressionNode *>(TV_NextNode(child)))
        result = placeNode(expression, child, document, page, capture, at);
      break;
    default:
      if (emptyRange(*node)) break;
      TV_dprintf(vlmApp, "display_expnode %X range:%d,%d\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node)),
                 node->start, node->end);
      {
        const ItemBytes text = nodeText(expression, *node, at.yscale);
        // The node's y is the top of its box, while a text object is placed by its baseline, taken
        // at 80 percent of the height. With y 1828800, height 100000 and scale 0.5 that is
        // 1868800.
        const COORD baseline = static_cast<COORD>(at.y + at.yscale * node->height * 0.8);
        Object *object = text.empty() ? nullptr
                                      : placeTextObject(page, static_cast<COORD>(at.x), baseline, text.data(),
                                                        static_cast<uint32_t>(text.size()), capture);
        result = object ? VLM_ObjectDrawn(object, capture) : 0;
      }
      break;
  }
  TV_dprintf(vlmApp, "display_expnode %X done time:%X\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node)),
             TV_GetTime());
  return result;
}
