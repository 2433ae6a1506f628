// The page walk: one page or spread drawn into any output, the master
// objects behind it, its own objects (a spread's pages first, then what
// lies across the spread) and the master objects in front, each group in a
// page bracket of its own page's rectangle. Printing and PDF export run it
// twice over the same pages: while the output is disabled the objects only
// gather what they would draw, then they draw.
#include <cstring>

#include "common/common.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"

using namespace talvenor::vlm;

namespace {

// Each object of the list that shows sends its gathering event (while the
// output draws nothing) or its drawing event; `pageOf` names the page it is
// drawn for. False at the first object that fails.
template <typename PageOf>
bool drawObjects(TVD_Output *output, List *objects, const CBBox &visible, PageOf pageOf) {
  const uint32_t event = TVD_GetOutputAttrTag(output, OUTATTR_Disabled) ? OBJEVENT_REFRESHQ : OBJEVENT_REFRESH;
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    if (!print::overlaps(*object, visible)) continue;
    if (!VLM_ObjectEvent(object, event, OBJTAG_Output, output, OBJTAG_Region, pageOf(object), TAG_END)) return false;
  }
  return true;
}

// The number a page-like node starts at: a page's own, a spread's first.
int32_t firstNumber(void *node) {
  return typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->first : static_cast<Page *>(node)->number;
}
int32_t lastNumber(void *node) {
  return typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->last : static_cast<Page *>(node)->number;
}

bool isPageOrSpread(void *node) { return node && (typeOf(node) == NODETYPE_PAGE || typeOf(node) == NODETYPE_SPREAD); }

// Master objects behind (0) or in front (1) of the top node's own; nodes
// that are neither page nor spread have none.
int32_t masterObjects(TVD_Output *output, void *top, int16_t front) {
  if (!isPageOrSpread(top)) return 1;
  return print_mpg(output, VLM_ParentLE(top), firstNumber(top), lastNumber(top), front);
}

// Appends a text to a buffer of VLM_PAGENAME_SIZE bytes, cut to fit.
void putName(char *buffer, const char *text) { TV_strncpy(buffer, text ? text : "", VLM_PAGENAME_SIZE - 1); }

}  // namespace

bool talvenor::vlm::print::overlaps(const Object &object, const CBBox &visible) {
  const CBBox &box = object.displaybox;
  return !(box.left > visible.right || box.right < visible.left || box.top > visible.bottom ||
           box.bottom < visible.top);
}

bool talvenor::vlm::print::beginPage(TVD_Output *output, const CBBox &rect, CBBox &visible) {
  if (!TVD_BeginPageOutput(output, BRKTAG_PageX, rect.left, BRKTAG_PageY, rect.top, BRKTAG_PageFarX, rect.right,
                           BRKTAG_PageFarY, rect.bottom, TAG_END))
    return false;
  int32_t box[4] = {0, 0, 0, 0};
  TVD_GetOutputAttr(output, OUTATTR_PageRect, box, TAG_END);
  visible = {box[0], box[1], box[2], box[3]};
  return true;
}

int32_t printpage(TVD_Output *output, void *node) {
  if (!output || !node) return 0;
  CBBox rect{};
  VLM_GetPageDimensions(node, &rect);
  void *top = VLM_TopParentPG(node);
  if (!top) top = node;
  if (!masterObjects(output, top, 0)) return 0;
  if (!recursive_printpage(output, top, top, &rect)) return 0;
  return masterObjects(output, top, 1);
}

// Master pages recompose their frames for the page being drawn, so that
// page numbers and other page fields on them read the drawn page's values;
// two pages of one number in one layout element share the composition.
int32_t print_mpg(TVD_Output *output, LayoutElement *element, int32_t first, int32_t last, int16_t front) {
  for (int64_t next = first; next <= last; ++next) {
    const auto number = static_cast<int32_t>(next);
    uint16_t shown = 0, infront = 0;
    MasterPage *masterpage = VLM_FindPageMasterPage(element, number, &shown, &infront);
    if (!masterpage || !shown || infront != static_cast<uint16_t>(front)) continue;
    Page *page = VLM_AutoPage(element, number, nullptr);
    if (!page) continue;
    MPG *mpg = VLM_SearchMPG(masterpage, VLM_GetPageSide(element, number, masterpage));
    if (!mpg) continue;
    if (mpg->formattedfor != element || mpg->formattedpage != number) {
      VLM_ReformatMPGContainers(mpg);
      mpg->formattedfor = element;
      mpg->formattedpage = number;
    }
    if (TV_IsListEmpty(mpg->objects)) continue;
    CBBox visible{};
    if (!print::beginPage(output, page->rect, visible)) return 0;
    const bool drawn = drawObjects(output, mpg->objects, visible, [page](Object *) { return page; });
    // A failing object still leaves the bracket closed, so that the caller
    // ends the output at the nesting it opened.
    TVD_EndPageOutput(output);
    if (!drawn) return 0;
  }
  return 1;
}

int32_t recursive_printpage(TVD_Output *output, void *top, void *node, const CBBox *rect) {
  if (!node) return 1;
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    if (!recursive_printpage(output, top, page, rect)) return 0;
  List *objects = get_obhlisthandle(node);
  if (TV_IsListEmpty(objects)) return 1;
  CBBox own{}, visible{};
  VLM_GetPageDimensions(node, &own);
  if (!print::beginPage(output, own, visible)) return 0;
  const bool drawn = drawObjects(output, objects, visible, [](Object *object) { return VLM_TrueParentPG(object); });
  const bool closed = TVD_EndPageOutput(output) != 0;
  return drawn && closed ? 1 : 0;
}

void VLM_BuildPageName(void *node, char *buffer) {
  if (!node || !buffer) return;
  char first[VLM_ITOA_SIZE], last[VLM_ITOA_SIZE];
  switch (typeOf(node)) {
    case NODETYPE_PAGE:
      putName(buffer, VLM_PGNUMtoA(VLM_ParentLE(node), static_cast<Page *>(node)->number, first));
      break;
    case NODETYPE_SPREAD: {
      auto *spread = static_cast<Spread *>(node);
      LayoutElement *element = VLM_ParentLE(node);
      TV_sprintf(buffer, VLM_PAGENAME_SIZE, "%s-%s", VLM_PGNUMtoA(element, spread->first, first),
                 VLM_PGNUMtoA(element, spread->last, last));
      break;
    }
    case NODETYPE_MPG: {
      const uint16_t side = static_cast<MPG *>(node)->side;
      putName(buffer, programText(side == SIDE_LEFT     ? STR_SIDE_LEFT
                                  : side == SIDE_CENTER ? STR_SIDE_CENTRE
                                                        : STR_SIDE_RIGHT));
      break;
    }
    default: break;
  }
}
