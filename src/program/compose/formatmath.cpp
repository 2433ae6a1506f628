// Formulas laid out from their typed text and drawn: tokens, the groups
// the operator passes build, their measures and their drawing.
#include <new>

#include "common/global.h"
#include "compose/compose.h"
#include "text/text.h"

// Until the layout exists, a formula is one text segment over the whole
// range, unmeasured and at the origin: it is placed as flat text.
// STAND-IN: Path operations, text objects and formulas II
Expression *VLM_FormatExpression(apphandle app, MHandle text, uint32_t start, uint32_t end,
                                 const TextAttributes *attributes, int16_t) {
  auto *expression = static_cast<Expression *>(TV_MAlloc(app, sizeof(Expression)));
  if (!expression) return nullptr;
  expression->app = app;
  expression->text = text;
  expression->start = start;
  expression->end = end;
  if (attributes) expression->attributes = *attributes;
  expression->output = gd ? gd->measuringoutput : nullptr;
  expression->nodes = TV_CreateList(app, TAG_END);
  if (!expression->nodes) {
    TV_MFree(expression);
    return nullptr;
  }
  auto *segment = static_cast<ExpressionNode *>(TV_CreateNode(app, sizeof(ExpressionNode), TAG_END));
  if (segment) {
    segment->type = EXPNODE_SEGMENT;
    segment->start = start;
    segment->end = end;
    segment->xscale = segment->yscale = 1000000;
    segment->box = CBBox{0x7FFFFFFF, 0x7FFFFFFF, static_cast<COORD>(0x80000001), static_cast<COORD>(0x80000001)};
    TV_AddNodeTail(expression->nodes, segment);
  }
  return expression;
}

// Until the layout exists nothing of a formula is drawn.
// STAND-IN: Path operations, text objects and formulas II
int32_t VLM_DisplayExpression(Expression *, TVD_Output *) { return 1; }

// Frees what the stand-in layout makes: nodes, their children and shapes.
// STAND-IN: Path operations, text objects and formulas II
void VLM_FreeExpression(Expression *expression) {
  if (!expression) return;
  struct Free {
    static void nodes(List *list) {
      if (!list) return;
      while (auto *node = static_cast<ExpressionNode *>(TV_RemoveNodeHead(list))) {
        nodes(node->children);
        if (node->shape) TVD_FreeTextShape(node->shape);
        TV_FreeNode(node);
      }
      TV_FreeList(list);
    }
  };
  Free::nodes(expression->nodes);
  TV_MFree(expression);
}
