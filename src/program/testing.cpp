// What the tests and benchmarks build their scenes with.
#include <algorithm>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr double kCoordPerInch = 1828800.0;
constexpr double kFullZoom = 1000.0;
// Pages made in order: with a double-sided master page, each left page
// joins the automatic spread of the right page after it.
bool addPages(Document &document, int32_t pages) {
  for (int32_t number = 1; number <= pages; ++number)
    if (!VLM_AutoPage(&document.le, number, nullptr)) return false;
  return true;
}

}  // namespace

apphandle VLM_TestStartProgram(int32_t count, const char *const *words) {
  if (!TV_SystemInit()) return nullptr;
  std::vector<std::string> arguments{"Vellumet5", "NODISPLAY"};
  for (int32_t i = 0; words && i < count; ++i) arguments.emplace_back(words[i]);
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  vlmApp = TV_AppInitA(static_cast<int32_t>(arguments.size()), argv.data(), apptags);
  if (vlmApp && VLMInit()) return vlmApp;
  VLM_TestEndProgram();
  return nullptr;
}

void VLM_TestEndProgram(void) {
  VLMExit();
  TV_AppCleanup(vlmApp);
  vlmApp = nullptr;
  TV_SystemCleanup();
}

Document *VLM_TestCreateDocument(int32_t pages, int32_t spreads) {
  Document *document = VLM_CreateDocument();
  if (!document) return nullptr;
  MasterPage *masterpage = VLM_CreateMasterPage(&document->le, nullptr);
  if (!masterpage) {
    VLM_DeleteDocument(document);
    return nullptr;
  }
  if (spreads) masterpage->flags |= MPFLAG_SIDES;
  document->currentmasterpage = masterpage;
  if (!addPages(*document, pages)) {
    VLM_DeleteDocument(document);
    return nullptr;
  }
  if (pages > 0) VLM_AutoPage(&document->le, 1, nullptr);
  CurDocument = document;
  return document;
}

DWindow *VLM_TestOpenDWindow(Document *document, uint16_t width, uint16_t height, uint16_t zoom) {
  if (!document) return nullptr;
  auto *window = static_cast<DWindow *>(TV_CreateNode(vlmApp, sizeof(DWindow), TAG_END));
  if (!window) return nullptr;
  window->flags = DWFLAG_DEFAULTVIEW | DWFLAG_PENS;
  window->layoutelement = document->currentle ? document->currentle : &document->le;
  window->pagenumber = document->currentpagenumber;
  window->currentpage = document->currentpage;
  window->toppage = document->currenttoppage;
  window->masterpage = VLM_FindPageMasterPage(window->layoutelement, window->pagenumber, nullptr, nullptr);
  const bool spread = window->toppage && static_cast<TreeNode *>(window->toppage)->nodetype == NODETYPE_SPREAD;
  window->firstpage = spread ? static_cast<Spread *>(window->toppage)->first : window->pagenumber;
  window->lastpage = spread ? static_cast<Spread *>(window->toppage)->last : window->pagenumber;
  window->toolmode = window->mousemode = TOOL_OBJECT;
  window->zoom = window->previouszoom = zoom;
  window->outputmode = window->plate = 1;
  window->rulerdirectionx = window->rulerdirectiony = 1;
  window->rulermarkx = window->rulermarky = -1;
  for (int32_t &pen : window->pens) pen = -1;
  TV_strncpy(window->name, "1", DW_NAMESIZE);
  window->viewwidth = width;
  window->viewheight = height;
  window->resolutionx = static_cast<uint16_t>(std::max<uintptr_t>(TV_GetAppAttr(vlmApp, APPATTR_ResolutionX), 1));
  window->resolutiony = static_cast<uint16_t>(std::max<uintptr_t>(TV_GetAppAttr(vlmApp, APPATTR_ResolutionY), 1));
  const double scale = zoom ? kCoordPerInch * kFullZoom / zoom : 0;
  window->visible = {0, 0, static_cast<COORD>(width * scale / window->resolutionx),
                     static_cast<COORD>(height * scale / window->resolutiony)};
  window->functiontables = TV_CreateList(vlmApp, TAG_END);
  window->window = TV_CreateWindow(vlmApp, WINATTR_UserPointer, window, TAG_END);
  if (window->window) {
    TV_SetWindowAttr(window->window, WINATTR_InnerWidth, width, WINATTR_InnerHeight, height, TAG_END);
    window->draw = reinterpret_cast<DrawHandle *>(TV_GetWindowAttr(window->window, WINATTR_DrawHandle));
    window->output = TVD_OpenOutput(gd->display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window->window, OUTATTR_Target,
                                    window->draw, TAG_END);
  }
  if (!window->output) {
    VLM_DWindowClose(window);
    return nullptr;
  }
  TV_AddNodeHead(document->windows, window);
  window->document = document;
  CurDocument = document;
  CurDWindow = window;
  return window;
}

void VLM_TestCloseDWindow(DWindow *window) { VLM_DWindowClose(window); }
