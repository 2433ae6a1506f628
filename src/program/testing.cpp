// What the tests and benchmarks build their scenes with.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "documents/documents_internal.h"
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

bool paletteWindows = true;

}  // namespace

void VLM_TestPaletteWindows(int32_t made) { paletteWindows = made != 0; }

namespace {

apphandle startProgram(bool display, int32_t count, const char *const *words) {
  if (!TV_SystemInit()) return nullptr;
  std::vector<std::string> arguments{"Vellumet5"};
  if (!display) arguments.emplace_back("NODISPLAY");
  for (int32_t i = 0; words && i < count; ++i) arguments.emplace_back(words[i]);
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  vlmApp = TV_AppInitA(static_cast<int32_t>(arguments.size()), argv.data(), apptags);
  windows::paletteWindowsWithoutDisplay(std::exchange(paletteWindows, true));
  if (vlmApp && VLMInit()) return vlmApp;
  VLM_TestEndProgram();
  return nullptr;
}

}  // namespace

apphandle VLM_TestStartProgram(int32_t count, const char *const *words) { return startProgram(false, count, words); }

apphandle VLM_TestStartProgramOnDisplay(int32_t count, const char *const *words) {
  return startProgram(true, count, words);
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
  // As every new document: without them the preset paints that name "White"
  // resolve to nothing and draw in the default black.
  documents::addLockedColors(document);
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
  LayoutElement *element = document->currentle ? document->currentle : &document->le;
  const int32_t number = document->currentpagenumber;
  void *page = document->currentpage, *top = document->currenttoppage;
  // A small first frame, so that the window's decorations are known when
  // its drawing area is given the size asked for.
  const int16_t remembered[4] = {gd->windowx, gd->windowy, gd->windowwidth, gd->windowheight};
  gd->windowx = gd->windowy = 0;
  gd->windowwidth = gd->windowheight = 400;
  DWindow *window = opendwindow(document);
  gd->windowx = remembered[0];
  gd->windowy = remembered[1];
  gd->windowwidth = remembered[2];
  gd->windowheight = remembered[3];
  if (!window) return nullptr;
  // The test window shows what the document showed, at the zoom asked for,
  // from the layout's origin, whatever a fit mode would choose.
  window->flags = DWFLAG_DEFAULTVIEW | DWFLAG_PENS;
  window->layoutelement = element;
  window->pagenumber = number;
  window->currentpage = page;
  window->toppage = top;
  window->masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  const bool spread = top && static_cast<TreeNode *>(top)->nodetype == NODETYPE_SPREAD;
  window->firstpage = spread ? static_cast<Spread *>(top)->first : number;
  window->lastpage = spread ? static_cast<Spread *>(top)->last : number;
  window->fitmode = window->previousfitmode = FIT_CUSTOM;
  window->zoom = window->previouszoom = zoom;
  TV_strncpy(window->name, "1", DW_NAMESIZE);
  TV_SetWindowAttr(window->window, WINATTR_InnerWidth, width, WINATTR_InnerHeight, height, TAG_END);
  window->viewwidth = width;
  window->viewheight = height;
  window->resolutionx = static_cast<uint16_t>(std::max<uintptr_t>(TV_GetAppAttr(vlmApp, APPATTR_ResolutionX), 1));
  window->resolutiony = static_cast<uint16_t>(std::max<uintptr_t>(TV_GetAppAttr(vlmApp, APPATTR_ResolutionY), 1));
  const double scale = zoom ? kCoordPerInch * kFullZoom / zoom : 0;
  window->visible = {0, 0, static_cast<COORD>(width * scale / window->resolutionx),
                     static_cast<COORD>(height * scale / window->resolutiony)};
  VLM_MakeCurrentWindow(window);
  return window;
}

void VLM_TestCloseDWindow(DWindow *window) { VLM_DWindowClose(window); }
