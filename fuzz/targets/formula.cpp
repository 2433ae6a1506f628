// Formulas: the payload is a formula's text as its items (characters as
// VNUMs, commands with their payloads), laid out as the Insert Formula
// dialog lays it out by the program (started once, without a display) and
// drawn on the measuring output. Every node's text lies inside the
// formula, the nodes keep the text's order without overlapping, groups
// nest no deeper than their limit, and nothing is read past the text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "program.h"
#include "text/text.h"

namespace talvenor::fuzz {

namespace {

constexpr size_t kMaxDepth = 64;

struct Walk {
  const ExpressionNode *node;
  size_t depth;
};

// The leaves in drawing order, walked without recursion so that a tree
// deeper than allowed is reported rather than taking the stack.
void check(const Expression *expression, uint32_t length) {
  std::vector<Walk> pending;
  for (void *node = TV_LastNode(expression->nodes); node; node = TV_PrevNode(node))
    pending.push_back({static_cast<const ExpressionNode *>(node), 0});
  uint32_t reached = 0;
  while (!pending.empty()) {
    const Walk at = pending.back();
    pending.pop_back();
    const ExpressionNode *node = at.node;
    if (node->type == EXPNODE_GROUP) {
      if (at.depth + 1 > kMaxDepth) Fail("groups nested past their limit");
      if (!node->children) Fail("a group without its list");
      for (void *child = TV_LastNode(node->children); child; child = TV_PrevNode(child))
        pending.push_back({static_cast<const ExpressionNode *>(child), at.depth + 1});
      continue;
    }
    if (node->type == EXPNODE_HLINE) {
      if (node->start != node->end) Fail("a bar with text");
      continue;
    }
    if (node->start > node->end || node->end > length) Fail("a node's text outside the formula");
    if (node->start < reached) Fail("nodes out of the text's order or overlapping");
    reached = node->end;
  }
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const auto length = static_cast<uint32_t>(payload.size());
  // As the dialog keeps a formula: its length, the items and 8 bytes more.
  MHandle text = TV_MHAlloc(vlmApp, sizeof length + length + 8, 0);
  if (!text) Fail("no memory for the formula");
  auto *bytes = static_cast<uint8_t *>(TV_MHLock(text));
  std::memcpy(bytes, &length, sizeof length);
  if (length) std::memcpy(bytes + sizeof length, payload.data(), length);
  std::memset(bytes + sizeof length + length, 0, 8);
  TV_MHUnlock(text);
  TextAttributes attributes{};
  VLM_DefaultTextAttributes(&attributes);
  for (int16_t tokenize : {1, 0}) {
    Expression *expression = nullptr;
    {
      FailingAllocations failing;
      // A range past the text is cut to it.
      expression = VLM_FormatExpression(vlmApp, text, 0, length + (tokenize ? 0 : 16), &attributes, tokenize);
      if (expression) {
        expression->showboxes = 1;
        TVD_Output *output = gd->measuringoutput;
        if (output && TVD_BeginTileOutputA(output, nullptr)) {
          VLM_DisplayExpression(expression, output);
          TVD_Newpath(output);
          TVD_EndTileOutput(output);
        }
      }
    }
    if (expression && tokenize) check(expression, length);
    VLM_FreeExpression(expression);
  }
  TV_MHFree(text);
}

}  // namespace talvenor::fuzz
