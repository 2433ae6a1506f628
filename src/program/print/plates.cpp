// Separation plates: which plates a page prints on in each output mode
// (the four process plates, and a plate per spot colour it uses), their
// names, screens and overprint, the plate settings a page keeps for the
// plates that differ from the printer's defaults, and SetPagePlate, which
// changes them.
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "print/print.h"

using namespace talvenor::vlm;

namespace {

// The process plates in print order: kind, the colour's name, its plate
// number and its screen.
struct ProcessPlate {
  uint16_t kind;
  ProgramStringId name;
  uint16_t plate;
  uint16_t screen;
  const char *keyword;
};
constexpr ProcessPlate kProcess[] = {
    {PAGEPLATE_CYAN, STR_CYANNAME, PLATE_CYAN, PLATESCREEN_CYAN, "Cyan"},
    {PAGEPLATE_MAGENTA, STR_MAGENTANAME, PLATE_MAGENTA, PLATESCREEN_MAGENTA, "Magenta"},
    {PAGEPLATE_YELLOW, STR_YELLOWNAME, PLATE_YELLOW, PLATESCREEN_YELLOW, "Yellow"},
    {PAGEPLATE_BLACK, STR_BLACKNAME, PLATE_BLACK, PLATESCREEN_BLACK, "Black"},
};

const ProcessPlate *processPlate(uint16_t kind) {
  for (const ProcessPlate &process : kProcess)
    if (process.kind == kind) return &process;
  return nullptr;
}

// The screen a plate kind takes among the printer's five: spot plates the
// spot screen, black and anything else the black one.
uint16_t screenOf(uint16_t kind) {
  if (kind == PAGEPLATE_SPOT) return PLATESCREEN_SPOT;
  const ProcessPlate *process = processPlate(kind);
  return process ? process->screen : PLATESCREEN_BLACK;
}

// The name of a process plate: the colour's name in the plate-name text.
// The text's one "%s" is replaced here, so that a resource file can never
// make the formatter read what is not there.
std::string processPlateName(const ProcessPlate &process) {
  const char *format = programText(STR_PLATENAME);
  const char *colour = programText(process.name);
  std::string name = format ? format : "%s";
  const size_t at = name.find("%s");
  if (at == std::string::npos) return colour ? colour : "";
  return name.replace(at, 2, colour ? colour : "");
}

const char *nodeName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// The plate settings of a page-like node (NULL for other nodes), and the
// place that holds them.
List **settingsOf(void *node) {
  if (!node) return nullptr;
  switch (typeOf(node)) {
    case NODETYPE_MPG: return &static_cast<MPG *>(node)->plates;
    case NODETYPE_PAGE: return &static_cast<Page *>(node)->plates;
    case NODETYPE_SPREAD: return &static_cast<Spread *>(node)->plates;
    default: return nullptr;
  }
}

PagePlate *findSetting(List *settings, uint16_t kind, const char *name) {
  for (void *node = TV_FirstNode(settings); node; node = TV_NextNode(node)) {
    auto *setting = static_cast<PagePlate *>(node);
    if ((setting->flags & PAGEPLATE_KIND) == kind && StringsEqual(nodeName(node), name)) return setting;
  }
  return nullptr;
}

PagePlate *newPlate(const char *name) {
  auto *plate = static_cast<PagePlate *>(
      TV_CreateNode(vlmApp, sizeof(PagePlate), NODEATTR_Name, reinterpret_cast<uintptr_t>(name), TAG_END));
  if (plate) setName(plate->name, name);
  return plate;
}

// A plate of the node, filled from its setting or the defaults, at the end
// of the list.
bool addPlate(List *plates, void *node, uint16_t kind, const char *name) {
  PagePlate *plate = newPlate(name);
  if (!plate) return false;
  VLM_GetPagePlate(node, kind, name, plate);
  TV_AddNodeTail(plates, plate);
  return true;
}

bool hasInk(const ColorEdit &color) {
  return color.tint && (color.process[0] || color.process[1] || color.process[2] || color.process[3]);
}

void setPlateName(PlateRecord &plate, const char *name) {
  TV_strncpy(plate.platename, name ? name : "", PLATE_NAMESIZE - 1);
}

void copyScreens(const PrintJob &job, PlateRecord &plate) {
  std::memcpy(plate.screens, job.screens, sizeof plate.screens);
}

// The colours of the master page that serves a page number, on its side.
void addMasterColors(LayoutElement *element, int32_t number, List *list) {
  uint16_t shown = 0;
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, &shown, nullptr);
  if (!masterpage || !shown) return;
  for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node)) {
    auto *mpg = static_cast<MPG *>(node);
    if (mpg->side == VLM_GetPageSide(element, number, masterpage)) recursive_buildcolorlist(mpg, list);
  }
}

}  // namespace

int32_t start_color(void *node, PrintJob *job, PlateRecord *plate) {
  copyScreens(*job, *plate);
  switch (job->output) {
    case PRINTOUTPUT_GRAYSCALE:
    case PRINTOUTPUT_COLOR:
      plate->separation = 0;
      plate->plate = job->output == PRINTOUTPUT_GRAYSCALE ? PLATE_GRAYSCALE : PLATE_COLOR;
      plate->overprint = 0;
      setPlateName(*plate, job->output == PRINTOUTPUT_GRAYSCALE ? "Grayscale" : "Color");
      return 1;
    case PRINTOUTPUT_SEPARATIONS:
    case PRINTOUTPUT_PROCESS:
    case PRINTOUTPUT_SPOT:
      plate->separation = job->output - 1;
      TV_FreeList(plate->plates);
      plate->plates = VLM_BuildPagePlateList(node, job->output);
      if (!plate->plates) return 0;
      return continue_color(job, plate);
    default: return 0;
  }
}

int32_t continue_color(PrintJob *job, PlateRecord *plate) {
  copyScreens(*job, *plate);
  if (job->output < PRINTOUTPUT_SEPARATIONS || job->output > PRINTOUTPUT_SPOT) return 0;
  PagePlate *next = nullptr;
  while ((next = static_cast<PagePlate *>(TV_RemoveNodeHead(plate->plates))) && (next->flags & PAGEPLATE_NOPRINT))
    TV_FreeNode(next);
  if (!next) return 0;
  const uint16_t kind = next->flags & PAGEPLATE_KIND;
  const ProcessPlate *process = processPlate(kind);
  plate->plate = process ? process->plate : PLATE_SPOT;
  setPlateName(*plate, process ? programText(process->name) : nodeName(next));
  plate->screens[screenOf(kind)] = {static_cast<uint16_t>(next->flags & PAGEPLATE_FREQUENCY ? 1 : 0),
                                    static_cast<uint16_t>(next->flags & PAGEPLATE_ANGLE ? 1 : 0), next->frequency,
                                    next->angle};
  plate->overprint = next->flags & PAGEPLATE_OVERPRINT ? 1 : 0;
  TV_FreeNode(next);
  return 1;
}

List *VLM_BuildPagePlateList(void *node, uint16_t mode) {
  List *plates = TV_CreateList(vlmApp, TAG_END);
  if (!plates) return nullptr;
  bool ok = true;
  if (mode == PRINTOUTPUT_SEPARATIONS || mode == PRINTOUTPUT_PROCESS)
    for (const ProcessPlate &process : kProcess)
      ok = ok && addPlate(plates, node, process.kind, processPlateName(process).c_str());
  if (ok && (mode == PRINTOUTPUT_SEPARATIONS || mode == PRINTOUTPUT_SPOT)) {
    List *colors = buildcolorlist(node);
    ok = colors != nullptr;
    for (void *entry = TV_FirstNode(colors); ok && entry; entry = TV_NextNode(entry)) {
      const auto &color = *static_cast<ColorEdit *>(entry);
      // Separating prints spot colours alone on plates of their own; spot
      // output gives every colour used its plate.
      if (mode == PRINTOUTPUT_SEPARATIONS && !color.spot) continue;
      if (hasInk(color)) ok = addPlate(plates, node, PAGEPLATE_SPOT, nodeName(entry));
    }
    TV_FreeList(colors);
  }
  if (ok) return plates;
  TV_FreeList(plates);
  return nullptr;
}

PagePlate *VLM_GetPagePlate(void *node, uint16_t kind, const char *name, PagePlate *target) {
  List **settings = settingsOf(VLM_TopParentPG(node));
  PagePlate *found = settings ? findSetting(*settings, kind, name) : nullptr;
  if (!target) return found;
  if (found) {
    target->flags = found->flags;
    target->frequency = found->frequency;
    target->angle = found->angle;
    target->name = found->name;
    return found;
  }
  target->flags = kind;
  setName(target->name, name);
  target->frequency = target->angle = 0;
  TVD_ScreenRequest screens[TVD_DEFAULTSCREENS] = {};
  if (TVD_GetDefaultOutputAttr(gd->display, DEFATTR_Screens, screens, TAG_END)) {
    target->frequency = screens[screenOf(kind)].frequency;
    target->angle = screens[screenOf(kind)].angle;
  }
  return nullptr;
}

List *buildcolorlist(void *node) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list || !node) return list;
  LayoutElement *element = VLM_ParentLE(node);
  if (typeOf(node) == NODETYPE_PAGE) addMasterColors(element, static_cast<Page *>(node)->number, list);
  if (typeOf(node) == NODETYPE_SPREAD) {
    const auto *spread = static_cast<Spread *>(node);
    for (int64_t number = spread->first; number <= spread->last; ++number)
      addMasterColors(element, static_cast<int32_t>(number), list);
  }
  recursive_buildcolorlist(VLM_TopParentPG(node), list);
  return list;
}

int32_t recursive_buildcolorlist(void *node, List *list) {
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    recursive_buildcolorlist(page, list);
  for (void *object = TV_FirstNode(get_obhlisthandle(node)); object; object = TV_NextNode(object))
    if (!VLM_ObjectEvent(static_cast<Object *>(object), OBJEVENT_COLORLIST, OBJTAG_Data, list, TAG_END)) return 0;
  return 1;
}

// ------------------------------------------------------------ SetPagePlate

namespace {

// A value after a keyword, in the given scale; DEFAULT, or no value, leaves
// the setting to the printer.
bool settingValue(int32_t count, char **words, const char *keyword, uint16_t scale, int32_t &value) {
  const char *word = keywordValue(count, words, keyword);
  if (!word || StringsEqual(word, "DEFAULT")) return false;
  value = TV_AtoD(word, scale, nullptr, nullptr);
  return true;
}

}  // namespace

int32_t set_pageplate(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  void *page = VLM_GetPage(count, words);
  if (!page) return 0;
  uint16_t kind = 0;
  std::string name;
  if (const char *colour = keywordValue(count, words, "PROCESS")) {
    for (const ProcessPlate &process : kProcess)
      if (StringsEqual(colour, process.keyword)) {
        kind = process.kind;
        name = processPlateName(process);
      }
    if (!kind) return invalidParameter();
  } else if (const char *spot = keywordValue(count, words, "SPOT")) {
    kind = PAGEPLATE_SPOT;
    name = spot;
  } else {
    return invalidParameter();
  }
  uint16_t flags = kind;
  if (TV_FindArg(count, words, "NOPRINT")) flags |= PAGEPLATE_NOPRINT;
  if (TV_FindArg(count, words, "OVERPRINT")) flags |= PAGEPLATE_OVERPRINT;
  int32_t frequency = 0, angle = 0;
  if (settingValue(count, words, "FREQUENCY", 100, frequency)) flags |= PAGEPLATE_FREQUENCY;
  if (settingValue(count, words, "ANGLE", 1000, angle)) flags |= PAGEPLATE_ANGLE;

  List **settings = settingsOf(VLM_TopParentPG(page));
  if (!settings) return invalidParameter();
  PagePlate *setting = findSetting(*settings, kind, name.c_str());
  if (setting && !(flags & PAGEPLATE_SETTINGS)) {
    // Plates as the printer prints them keep no setting.
    TV_RemoveNode(setting);
    TV_FreeNode(setting);
    if (TV_IsListEmpty(*settings)) {
      TV_FreeList(*settings);
      *settings = nullptr;
    }
  } else if (setting) {
    setting->flags = flags;
    setting->frequency = frequency;
    setting->angle = angle;
  } else if (flags & PAGEPLATE_SETTINGS) {
    if (!*settings) *settings = TV_CreateList(vlmApp, TAG_END);
    PagePlate *made = *settings ? newPlate(name.c_str()) : nullptr;
    if (!made) return 0;
    made->flags = flags;
    made->frequency = frequency;
    made->angle = angle;
    TV_AddNodeTail(*settings, made);
  }
  return 1;
}
