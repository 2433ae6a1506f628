// Page arrays and sheet lists: the pages a print or export command selects
// (a document, a chapter, a range of page numbers or one page, with sides
// and blank pages; a spread collected whole prints whole), and their layout
// on sheets of paper: one page or its tiles per sheet, thumbnails, signature
// imposition and repeats, one sheet or placement per plate.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kFullScale = 1000;        // thousandths
constexpr COORD kThumbnailGap = 5486400;     // 3 in between thumbnails, before scaling
constexpr COORD kThumbnailMargin = 1828800;  // 1 in off the paper
constexpr COORD kTileBonus = 25400;          // 1 pt more than the paper per tile step
constexpr int32_t kRangeDigits = 10;         // digits kept of one number of a range text
constexpr uint32_t kPageSlot = sizeof(void *);

bool is(const char *word, const char *keyword) { return word && StringsEqual(word, keyword); }

// ------------------------------------------------------------ page arrays

void **slots(MHandle array) { return static_cast<void **>(array->data); }

bool append(MHandle array, uint32_t &count, void *page) {
  const size_t needed = (size_t{count} + 1) * kPageSlot;
  if (array->size < needed && !TV_MHRealloc(array, std::max(needed, array->size * 2))) return false;
  slots(array)[count++] = page;
  return true;
}

// Numbers past the last a page can hold name no page.
void addRange(MHandle array, uint32_t &count, uint16_t sides, LayoutElement *element, int64_t first, int64_t last,
              uint16_t printblank, bool &ok) {
  last = std::min<int64_t>(last, PAGE_LASTRECORD);
  for (int64_t number = first; ok && number <= last; ++number)
    ok = addtopagearray(array, &count, sides, element, static_cast<int32_t>(number), printblank) != 0;
}

// A run of digits at the cursor, the cursor moved past it; only the first
// digits of a long run count.
int64_t readDigits(const char *&cursor) {
  int64_t value = 0;
  for (int32_t kept = 0; *cursor >= '0' && *cursor <= '9'; ++cursor)
    if (kept++ < kRangeDigits) value = value * 10 + (*cursor - '0');
  return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers and ranges in the order written; a "-" without digits after it
// leaves the number before it alone.
bool addRangeText(MHandle array, uint32_t &count, uint16_t sides, LayoutElement *element, const char *text,
                  uint16_t printblank) {
  bool ok = true;
  for (const char *cursor = text; ok && *cursor;) {
    if (!isDigit(*cursor)) {
      ++cursor;
      continue;
    }
    const int64_t first = readDigits(cursor);
    int64_t last = first;
    if (*cursor == '-' && isDigit(cursor[1])) {
      ++cursor;
      last = readDigits(cursor);
    }
    addRange(array, count, sides, element, first, last, printblank, ok);
  }
  return ok;
}

// The element's pages run to its numbered length, or further where pages
// past it were made: pages that hold nothing are not counted in the length.
int32_t highestPage(LayoutElement *element) {
  int32_t highest = 0;
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node))
    highest = std::max(highest, typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->last
                                                                : static_cast<Page *>(node)->number);
  return highest;
}

// Whether a page prints anything: an object of its top node that lies on
// it and is not set not to print.
bool printsSomething(Page *page) {
  List *objects = get_obhlisthandle(VLM_TopParentPG(page));
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    if (!(object->flags & OBFLAG_NOPRINT) && VLM_ObjectOnPage(page, object)) return true;
  }
  return false;
}

// A spread whose every page was collected prints whole in place of its
// first page; a spread collected in part prints its pages one by one.
void foldSpreads(void **pages, uint32_t &count) {
  for (uint32_t j = 0; j < count; ++j) {
    void *top = VLM_TopParentPG(pages[j]);
    if (!top || top == pages[j] || typeOf(top) != NODETYPE_SPREAD) continue;
    int64_t later = 0;
    for (uint32_t k = j + 1; k < count; ++k)
      if (VLM_TopParentPG(pages[k]) == top) ++later;
    const auto *spread = static_cast<Spread *>(top);
    if (later < int64_t{spread->last} - spread->first) continue;
    pages[j] = top;
    uint32_t kept = j + 1;
    for (uint32_t k = j + 1; k < count; ++k)
      if (VLM_TopParentPG(pages[k]) != top) pages[kept++] = pages[k];
    count = kept;
  }
}

}  // namespace

void **getpagearray(int32_t count, char **words, uint32_t *outcount, int32_t signatures) {
  *outcount = 0;
  uint16_t sides = PRINTSIDES_BOTH;
  if (!signatures) {
    const char *side = keywordValue(count, words, "SIDES");
    sides = is(side, "ODD") ? PRINTSIDES_ODD : is(side, "EVEN") ? PRINTSIDES_EVEN : PRINTSIDES_BOTH;
  }
  const uint16_t printblank = is(keywordValue(count, words, "PRINTBLANK"), "OFF") ? 0 : 1;
  MHandle array = TV_MHAlloc(vlmApp, 16 * kPageSlot, 0);
  if (!array) return nullptr;
  uint32_t found = 0;
  bool ok = false;
  if (TV_FindArg(count, words, "DOCUMENT")) {
    Document *document = VLM_GetDocument(count, words);
    ok = document && recursive_getpagearray(array, &found, sides, &document->le, printblank);
  } else if (const char *path = keywordValue(count, words, "CHAPTER")) {
    LayoutElement *element = getlehandle(path);
    ok = element && recursive_getpagearray(array, &found, sides, element, printblank);
  } else if (hasKeyword(count, words, "PAGERANGE", 2)) {
    const int32_t at = TV_FindArg(count, words, "PAGERANGE");
    LayoutElement *element = getlehandle(words[at + 1]);
    ok = element && addRangeText(array, found, sides, element, words[at + 2], printblank);
  } else if (void *page = VLM_GetPage(count, words)) {
    ok = append(array, found, VLM_TopParentPG(page) ? VLM_TopParentPG(page) : page);
  }
  if (ok && found == 0) {
    SetError(vlmApp, ERR_NOPAGE, 0, ERRSTR_NOPAGE);
    ok = false;
  }
  void **result = nullptr;
  if (ok) {
    foldSpreads(slots(array), found);
    result = static_cast<void **>(TV_MAlloc(vlmApp, size_t{found} * kPageSlot));
    if (result) {
      std::memcpy(result, slots(array), size_t{found} * kPageSlot);
      *outcount = found;
    }
  }
  TV_MHFree(array);
  return result;
}

int32_t recursive_getpagearray(MHandle array, uint32_t *count, uint16_t sides, LayoutElement *element,
                               uint16_t printblank) {
  if (!element) return 1;
  const int32_t pages = std::max(element->pagenumbering.length, highestPage(element));
  for (int32_t number = 1; number <= pages; ++number)
    if (!addtopagearray(array, count, sides, element, number, printblank)) return 0;
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    if (!recursive_getpagearray(array, count, sides, static_cast<LayoutElement *>(chapter), printblank)) return 0;
  return 1;
}

int32_t addtopagearray(MHandle array, uint32_t *count, uint16_t sides, LayoutElement *element, int32_t number,
                       uint16_t printblank) {
  if (number == 0) return 1;
  Page *page = VLM_FindPage(element, number);
  if (!page) return 1;
  if (!printblank && !printsSomething(page)) return 1;
  const bool odd = (int64_t{number} + element->pagenumbering.start) % 2 == 0;
  if ((sides == PRINTSIDES_ODD && !odd) || (sides == PRINTSIDES_EVEN && odd)) return 1;
  page = VLM_AutoPage(element, number, nullptr);
  if (!page) return 1;
  void **pages = slots(array);
  if (std::find(pages, pages + *count, page) != pages + *count) return 1;
  return append(array, *count, page) ? 1 : 0;
}

// Tokens are separated by blanks and ",-.:". Each number kept is followed
// by "-" when the separators after it hold one, else by "." when any
// follow; the text never ends in a separator.
char *simplifypagerange(LayoutElement *element, const char *text) {
  std::string result;
  const char *cursor = text ? text : "";
  while (*cursor) {
    const size_t length = std::strcspn(cursor, " ,-.:");
    const std::string token(cursor, length);
    cursor += length;
    const size_t gap = std::strspn(cursor, " ,-.:");
    const std::string separators(cursor, gap);
    cursor += gap;
    const int32_t number = token.empty() ? 0 : talvenor::vlm::pages::namedPageNumber(element, token.c_str());
    if (!number) continue;
    result += std::to_string(number);
    if (separators.find('-') != std::string::npos)
      result += '-';
    else if (!separators.empty())
      result += '.';
  }
  if (!result.empty() && (result.back() == '-' || result.back() == '.')) result.pop_back();
  return TV_DuplicateString(vlmApp, result.c_str());
}

// ------------------------------------------------------------ sheet lists

namespace {

std::string pageName(void *page) {
  char name[VLM_PAGENAME_SIZE] = "";
  VLM_BuildPageName(page, name);
  return name;
}

void progress(TVD_Output *output, ProgramStringId text) {
  if (output) TVD_SetOutputAttr(output, OUTATTR_Progress, programText(text), TAG_END);
}

// The pages of the job in the order they print.
void *pageAt(const PrintJob &job, uint32_t index) { return job.pages[job.reverse ? job.pagecount - 1 - index : index]; }

CBBox rectOf(void *page) {
  CBBox rect{};
  VLM_GetPageDimensions(page, &rect);
  return rect;
}

COORD widthOf(const CBBox &rect) { return TV_DiffCOORD(rect.right, rect.left); }
COORD heightOf(const CBBox &rect) { return TV_DiffCOORD(rect.bottom, rect.top); }

// The scale SCALE asks for: ACTUAL or none keeps 100 %, FULLPAGE asks for
// the fit where the layout knows one, and a number is taken in per cent
// with one decimal. A scale of 0 (or a word that is no number) cannot lay
// anything out.
bool readScale(int32_t count, char **words, bool fitting, uint16_t &scale, bool &fit) {
  scale = kFullScale;
  fit = false;
  const char *word = keywordValue(count, words, "SCALE");
  if (!word || is(word, "ACTUAL")) return true;
  if (fitting && is(word, "FULLPAGE")) {
    fit = true;
    return true;
  }
  const int32_t value = TV_AtoD(word, 10, nullptr, nullptr);
  if (value <= 0 || value > UINT16_MAX) return invalidParameter() != 0;
  scale = static_cast<uint16_t>(value);
  return true;
}

COORD markMargin(const PlateRecord &plate) {
  return plate.printermarks ? TV_DoubleToCoord(2.0 * (double(plate.markoffset) + plate.marklength)) : 0;
}

// The scale that fits an extent on the paper upright or turned, whichever
// is larger.
uint16_t fitScale(COORD paperwidth, COORD paperheight, COORD width, COORD height) {
  const auto ratio = [](COORD paper, COORD extent) {
    return static_cast<int16_t>(TV_RatioCOORD(kFullScale, paper, extent));
  };
  const int16_t upright = std::min(ratio(paperwidth, width), ratio(paperheight, height));
  const int16_t turned = std::min(ratio(paperheight, width), ratio(paperwidth, height));
  return static_cast<uint16_t>(std::max(upright, turned));
}

COORD reduced(COORD paper, COORD margin) { return paper > margin ? paper - margin : paper; }

// Sheets and placements own no plate list: the record's stays with it.
PlateRecord copyOf(const PlateRecord &plate) {
  PlateRecord copy = plate;
  copy.plates = nullptr;
  return copy;
}

PrintSheet *addSheet(List *sheets, const std::string &name, void *page, const PlateRecord &plate) {
  auto *sheet = static_cast<PrintSheet *>(
      TV_CreateNode(vlmApp, sizeof(PrintSheet), NODEATTR_Name, reinterpret_cast<uintptr_t>(name.c_str()), TAG_END));
  if (!sheet) return nullptr;
  sheet->page = page;
  sheet->plate = copyOf(plate);
  TV_AddNodeTail(sheets, sheet);
  return sheet;
}

// A sheet that holds placements: its extents start at nothing.
PrintSheet *addPlacementSheet(List *sheets, const std::string &name, const PlateRecord &plate) {
  PrintSheet *sheet = addSheet(sheets, name, nullptr, plate);
  if (!sheet) return nullptr;
  sheet->plate.tilerect = {0, 0, 0, 0};
  sheet->placements = TV_CreateList(vlmApp, TAG_END);
  return sheet->placements ? sheet : nullptr;
}

// The page with its top-left corner at (x, y) of the sheet, which grows to
// hold it.
bool place(PrintSheet &sheet, void *page, uint16_t thumbnail, const PlateRecord &plate, COORD x, COORD y) {
  const std::string name = pageName(page);
  auto *placement = static_cast<SheetPlacement *>(
      TV_CreateNode(vlmApp, sizeof(SheetPlacement), NODEATTR_Name, reinterpret_cast<uintptr_t>(name.c_str()), TAG_END));
  if (!placement) return false;
  placement->page = page;
  placement->thumbnail = thumbnail;
  placement->plate = copyOf(plate);
  placement->pagerect = rectOf(page);
  const CBBox &r = placement->pagerect;
  placement->offsets[0] = TV_DiffCOORD(x, r.left);
  placement->offsets[1] = TV_DiffCOORD(y, r.top);
  placement->offsets[2] = TV_DiffCOORD(x, r.right);
  placement->offsets[3] = TV_DiffCOORD(y, r.bottom);
  TV_AddNodeTail(sheet.placements, placement);
  CBBox &extents = sheet.plate.tilerect;
  extents.right = std::max(extents.right, TV_DoubleToCoord(double(x) + widthOf(r)));
  extents.bottom = std::max(extents.bottom, TV_DoubleToCoord(double(y) + heightOf(r)));
  return true;
}

List *failed(List *sheets) {
  freepaperlist(sheets);
  return nullptr;
}

// Tiles needed across an extent at a step; 0 when the step makes no way.
int64_t tilesFor(COORD extent, int64_t step) {
  if (step <= 0) return 0;
  return std::max<int64_t>(1, (int64_t{extent} + step - 1) / step);
}

// The tiles of a page, column by column, upright or turned on the paper,
// whichever needs fewer sheets (turned on a tie).
bool addTiles(List *sheets, void *page, const std::string &name, const PrintJob &job, PlateRecord &plate,
              COORD overlap) {
  const CBBox rect = plate.pagerect;
  const COORD width = widthOf(rect), height = heightOf(rect);
  const auto step = [&](COORD paper, uint16_t scale) {
    return int64_t{paper} * kFullScale / scale - overlap + kTileBonus;
  };
  int64_t across = tilesFor(width, step(job.paperwidth, plate.scalex));
  int64_t down = tilesFor(height, step(job.paperheight, plate.scaley));
  const int64_t acrossTurned = tilesFor(width, step(job.paperheight, plate.scalex));
  const int64_t downTurned = tilesFor(height, step(job.paperwidth, plate.scaley));
  const bool upright = across * down > 0, turned = acrossTurned * downTurned > 0;
  if (!upright && !turned) return invalidParameter() != 0;
  if (!upright || (turned && across * down >= acrossTurned * downTurned)) {
    across = acrossTurned;
    down = downTurned;
  }
  const COORD tilewidth = static_cast<COORD>(width / across), tileheight = static_cast<COORD>(height / down);
  for (int64_t i = 0; i < across; ++i)
    for (int64_t j = 0; j < down; ++j) {
      char tile[SHEET_NAMESIZE];
      TV_sprintf(tile, sizeof tile, "%s  Tile:%d,%d", name.c_str(), static_cast<int32_t>(i), static_cast<int32_t>(j));
      const COORD left = static_cast<COORD>(rect.left + i * tilewidth);
      const COORD top = static_cast<COORD>(rect.top + j * tileheight);
      plate.tilerect = {left, top, left + tilewidth, top + tileheight};
      if (!addSheet(sheets, tile, page, plate)) return false;
    }
  return true;
}

// The scale of thumbnail and repeating sheets, for both axes.
bool placementScale(int32_t count, char **words, PlateRecord &plate) {
  uint16_t scale = kFullScale;
  bool fit = false;
  if (!readScale(count, words, false, scale, fit)) return false;
  plate.scalex = plate.scaley = scale;
  return true;
}

}  // namespace

namespace {

// Each page of the job in print order, once for each of its plates, the
// plate record filled for it (a page without a plate is passed over);
// false as soon as laying one out fails.
template <typename Lay>
bool eachPagePlate(PrintJob &job, PlateRecord &plate, Lay lay) {
  for (uint32_t i = 0; i < job.pagecount; ++i) {
    void *page = pageAt(job, i);
    plate.pagerect = rectOf(page);
    if (!start_color(page, &job, &plate)) continue;
    do {
      if (!lay(page, widthOf(plate.pagerect), heightOf(plate.pagerect))) return false;
    } while (continue_color(&job, &plate));
  }
  return true;
}

// The empty list of a layout of placements, its scale in the record.
List *placementSheets(int32_t count, char **words, TVD_Output *output, ProgramStringId text, PlateRecord &plate) {
  progress(output, text);
  return placementScale(count, words, plate) ? TV_CreateList(vlmApp, TAG_END) : nullptr;
}

COORD coord(int64_t value) { return TV_DoubleToCoord(double(value)); }

}  // namespace

List *build_normal_paperlist(int32_t count, char **words, PrintJob *job, TVD_Output *output, PlateRecord *plate) {
  progress(output, STR_SHEETPROGRESS);
  bool tiling = false;
  COORD overlap = 0;
  if (const int32_t at = TV_FindArg(count, words, "TILING"); at && at + 1 < count && is(words[at + 1], "ON")) {
    tiling = true;
    if (at + 3 < count && is(words[at + 2], "TILINGOVERLAP")) overlap = VLM_AtoRC(words[at + 3], nullptr, nullptr);
  }
  uint16_t scale = kFullScale;
  bool fit = false;
  if (!readScale(count, words, true, scale, fit)) return nullptr;
  List *sheets = TV_CreateList(vlmApp, TAG_END);
  if (!sheets || job->collatedcopies == 0) return sheets;
  // Fitting the page on the paper makes tiles pointless, for every page.
  if (fit) tiling = false;
  const COORD margin = markMargin(*plate);
  const bool laid = eachPagePlate(*job, *plate, [&](void *page, COORD width, COORD height) {
    plate->scalex = plate->scaley =
        fit ? fitScale(reduced(job->paperwidth, margin), reduced(job->paperheight, margin), width, height) : scale;
    const std::string name = pageName(page);
    if (tiling || (!fit && typeOf(page) == NODETYPE_SPREAD)) return addTiles(sheets, page, name, *job, *plate, overlap);
    plate->tilerect = plate->pagerect;
    return addSheet(sheets, name, page, *plate) != nullptr;
  });
  return laid ? sheets : failed(sheets);
}

List *build_thumbnail_paperlist(int32_t count, char **words, PrintJob *job, TVD_Output *output, PlateRecord *plate) {
  List *sheets = placementSheets(count, words, output, STR_THUMBNAILPROGRESS, *plate);
  if (!sheets) return nullptr;
  const int64_t right = (int64_t{job->paperwidth} - kThumbnailMargin) * kFullScale / plate->scalex;
  const int64_t bottom = (int64_t{job->paperheight} - kThumbnailMargin) * kFullScale / plate->scaley;
  PrintSheet *sheet = nullptr;
  int64_t x = 0, y = 0, row = 0;
  const bool laid = eachPagePlate(*job, *plate, [&](void *page, int64_t w, int64_t h) {
    if (sheet && x + w > right) {
      if (y + row + kThumbnailGap + h <= bottom) {
        y += row + kThumbnailGap;
        x = row = 0;
      } else {
        sheet = nullptr;
      }
    }
    if (!sheet) {
      sheet = addPlacementSheet(sheets, pageName(page), *plate);
      if (!sheet) return false;
      x = y = row = 0;
    }
    if (!place(*sheet, page, 1, *plate, coord(x), coord(y))) return false;
    x += w + kThumbnailGap;
    row = std::max(row, h);
    return true;
  });
  return laid ? sheets : failed(sheets);
}

List *build_repeating_paperlist(int32_t count, char **words, PrintJob *job, TVD_Output *output, PlateRecord *plate) {
  List *sheets = placementSheets(count, words, output, STR_SHEETPROGRESS, *plate);
  if (!sheets) return nullptr;
  const bool laid = eachPagePlate(*job, *plate, [&](void *page, int64_t w, int64_t h) {
    PrintSheet *sheet = addPlacementSheet(sheets, pageName(page), *plate);
    if (!sheet) return false;
    int64_t y = 0;
    for (uint16_t r = 0; r < job->repeatrows; ++r) {
      int64_t x = 0, row = 0;
      for (uint16_t c = 0; c < job->repeatcolumns; ++c) {
        if (!place(*sheet, page, 0, *plate, coord(x), coord(y))) return false;
        x += w + job->repeathgap;
        row = std::max(row, h);
      }
      y += row + job->repeatvgap;
    }
    return true;
  });
  return laid ? sheets : failed(sheets);
}

namespace {

int32_t numberOf(void *node) {
  return typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->first : static_cast<Page *>(node)->number;
}

// One sheet of a signature group: rows of page pairs from the outside of
// the page array inwards, with the gap g between the two pages of a pair.
struct SignatureSheet {
  const PrintJob &job;
  PrintSheet &sheet;
  const PlateRecord &plate;
  int64_t lo, hi, k0, gap;
  int64_t x = 0, y = 0, h = 0, d = 0;
  void *last = nullptr;

  bool valid(int64_t index) const { return index >= 0 && index < int64_t{job.pagecount}; }

  // A page at (x, y); the pen moves on beside it (down, for a landscape
  // page), by the gap after the pair's first page.
  bool put(int64_t index, int64_t after) {
    void *page = job.pages[index];
    if (!place(sheet, page, 0, plate, coord(x), coord(y))) return false;
    const CBBox rect = rectOf(page);
    const int64_t w = widthOf(rect), ht = heightOf(rect);
    if (VLM_IsLandscape(page)) {
      y += ht + after;
      d = std::max(d, w);
    } else {
      x += w + after;
      d = std::max(d, ht);
    }
    last = page;
    return true;
  }

  // One row; `placed` tells whether any pair went on it.
  bool row(bool &placed) {
    const uint16_t sides = job.sides;
    const int64_t a = job.signaturefirst;
    x = 0;
    placed = false;
    for (int64_t u = 0; u < a; u += 2) {
      const int64_t e = h + a - 2 * u - 2;
      int64_t first = 0, second = 0;
      bool pair = false;
      if ((k0 + h) % 2 == 0) {
        first = sides == PRINTSIDES_ODD ? lo + e : lo + h;
        second = sides == PRINTSIDES_ODD ? hi - e : hi - h;
        pair = first < second;
      } else {
        first = sides == PRINTSIDES_ODD ? hi - e : hi - h;
        second = sides == PRINTSIDES_ODD ? lo + e : lo + h;
        pair = first > second;
      }
      // Indices outside the array name no page.
      if (!pair || !valid(first) || !valid(second)) continue;
      if (!put(first, gap) || !put(second, 0)) return false;
      h += sides == PRINTSIDES_BOTH ? 1 : 2;
      placed = true;
    }
    return true;
  }
};

}  // namespace

List *build_signature_paperlist(int32_t count, char **words, PrintJob *job, TVD_Output *output, PlateRecord *plate) {
  progress(output, STR_SHEETPROGRESS);
  uint16_t scale = kFullScale;
  bool fit = false;
  if (!readScale(count, words, true, scale, fit)) return nullptr;
  List *sheets = TV_CreateList(vlmApp, TAG_END);
  if (!sheets) return nullptr;
  const int64_t n = job->pagecount;
  const int64_t a = job->signaturefirst, b = job->signaturesecond;
  int64_t lo = job->sides == PRINTSIDES_ODD ? 1 : 0;
  int64_t hi = n - 1 - lo;
  // Each group moves inwards by the pages one sheet holds; a sheet of no
  // pages would never get there.
  const int64_t step = job->sides == PRINTSIDES_BOTH ? b * (a / 2) : b * a;
  for (; lo < hi; lo += step, hi -= step) {
    void *first = job->pages[lo];
    LayoutElement *element = VLM_ParentLE(first);
    const int64_t k0 = int64_t{element ? element->pagenumbering.start : 1} + numberOf(first) + 1;
    const int64_t gap = (n / 2 - lo) * job->signatureoffset;
    if (start_color(first, job, plate)) {
      do {
        PrintSheet *sheet = addPlacementSheet(sheets, pageName(first), *plate);
        if (!sheet) return failed(sheets);
        SignatureSheet layout{*job, *sheet, *plate, lo, hi, k0, gap};
        for (int64_t r = 0; r < b; ++r) {
          bool placed = false;
          if (!layout.row(placed)) return failed(sheets);
          // A row that placed nothing leaves every later row empty too.
          if (!placed) break;
          if (!VLM_IsLandscape(layout.last ? layout.last : first)) layout.y += layout.d;
        }
        PlateRecord &own = sheet->plate;
        own.scalex = own.scaley = scale;
        if (fit) {
          const COORD margin = markMargin(own);
          own.scalex = own.scaley =
              fitScale(job->paperwidth, job->paperheight, TV_DoubleToCoord(double(own.tilerect.right) + margin),
                       TV_DoubleToCoord(double(own.tilerect.bottom) + margin));
        }
      } while (continue_color(job, plate));
    }
    if (step <= 0) break;
  }
  return sheets;
}

void freepaperlist(List *sheets) {
  for (void *node = TV_FirstNode(sheets); node; node = TV_NextNode(node)) {
    auto *sheet = static_cast<PrintSheet *>(node);
    TV_FreeList(sheet->placements);
    sheet->placements = nullptr;
  }
  TV_FreeList(sheets);
}
