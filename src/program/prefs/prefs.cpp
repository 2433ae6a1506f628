// The program preferences. Every preference is a command line: the command
// applies its words to the global record and keeps the line in the settings
// under its command word; start-up gives every preference its default and
// then applies the kept line with the same step, so a preference missing
// from the settings file has its default.
#include "prefs/prefs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "prefs/prefs_internal.h"
#include "print/print.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"

// The position of a word is the value kept in gd->toolbarstyle. Ptoolbar searches the same words
// in the same order, so an entry moved here must move there too.
const char *const _ToolbarDisplayArray[3] = {"ICONTEXT", "ICONONLY", "TEXTONLY"};
// The index is the orientation held in the low four bits of gd->toolboxlayout; the icon sizes
// below are indexed by the next four bits. Smain_toolbox writes these words and Pmain_toolbox must
// map them back to the same numbers.
const char *const talvenor::vlm::kOrientations[4] = {"VERTICAL", "HORIZONTAL", "VBLOCK", "HBLOCK"};
const char *const talvenor::vlm::kIconSizes[4] = {"HUGE", "LARGE", "SMALL", "TINY"};
// In tenths of a per cent, so 250 is 25 per cent. The position counts: Pset_viewdefaults derives
// the zoom mode from the index, and a value inserted in the middle would shift the modes after it.
const uint16_t talvenor::vlm::kFixedZooms[6] = {250, 500, 750, 1500, 2000, 4000};

namespace {

using talvenor::vlm::copyWhole;
using talvenor::vlm::invalidParameter;
using talvenor::vlm::setName;

// ------------------------------------------------------------------ words

// A command line: argv[0] is the command word. Keywords are found anywhere
// after it without case, and count only with the words they need.
struct Words {
  // The words are borrowed, not copied. A Words lives for one command, and a step that needs a
  // word later must copy it, as setName, copyPath and Precent_files do.
  int32_t argc;
  char **argv;

  // 0 can mean "not found" because index 0 is the command word itself and no keyword is looked for
  // there.
  int32_t find(const char *keyword) const { return TV_FindArg(argc, argv, keyword); }
  bool has(const char *keyword) const { return find(keyword) != 0; }
  // The n-th word after a keyword that has n words after it; NULL else.
  const char *after(const char *keyword, int32_t n = 1) const {
    // For SETBACKUP COUNT, COUNT is at 1 and 1 + 1 is not below argc 2, so the answer is null.
    // With SETBACKUP COUNT 5 argc is 3 and the answer is argv[2], the 5.
    const int32_t at = find(keyword);
    return at && at + n < argc ? argv[at + n] : nullptr;
  }
  const char *first() const { return argc > 1 ? argv[1] : nullptr; }
};

// The two words after a keyword, read into two fields; false (nothing
// changed) without both words.
template <typename T, typename Read>
bool pairAfter(const Words &words, const char *keyword, T &first, T &second, Read read) {
  // Testing the second word is enough, since the first one lies before it. Both fields are written
  // or neither is.
  if (!words.after(keyword, 2)) return false;
  first = static_cast<T>(read(words.after(keyword, 1)));
  second = static_cast<T>(read(words.after(keyword, 2)));
  return true;
}

// A null word matches nothing. Callers lean on this and pass the result of words.after straight
// in, so a missing keyword simply leaves the setting alone.
bool is(const char *word, const char *keyword) { return word && TV_stricmp(word, keyword) == 0; }

int32_t number(const char *word) { return TV_AtoI(word); }

// A relative distance: in the relative unit, or the horizontal one for
// "same as".
COORD relative(const char *word) { return TV_AtoC(word, gd->runit ? gd->runit : gd->hunit, nullptr, nullptr); }

// Angles are held in thousandths, as the scale of 1000 asks; the default rotation step of 5000 set
// in get_drawingprefs is 5.
int32_t angle(const char *word) { return TV_AtoD(word, 1000, nullptr, nullptr); }

// A percentage typed by the user, in tenths of a per cent and bounded.
uint16_t tenths(const char *word, int64_t low, int64_t high) {
  // Widened to 64 bits before the multiplication, so a large number cannot overflow on the way to
  // the bounds, and the bounds make it fit 16 bits. With limits of 10 and 30000, 100 gives 1000
  // and 5000 is held at 30000.
  return static_cast<uint16_t>(std::clamp(static_cast<int64_t>(number(word)) * 10, low, high));
}

// ON, OFF or TOGGLE (or the given pair) as the new state of a switch; the
// switch keeps its state for any other word.
template <typename T>
bool switched(const char *word, T &bits, T bit, const char *on = "ON", const char *off = "OFF") {
  // T is deduced from both the field and the bit, so the two must have the same type; that is why
  // callers cast their flag constants to uint16_t.
  if (is(word, on)) {
    bits |= bit;
  } else if (is(word, off)) {
    bits &= static_cast<T>(~bit);
  } else if (is(word, "TOGGLE")) {
    bits ^= bit;
  } else {
    return false;
  }
  return true;
}

// ON, then OFF, then TOGGLE, looked for anywhere among the words.
template <typename T>
void switchAnywhere(const Words &words, T &bits, T bit) {
  // The order of these tests decides, not the order of the words: a line with both OFF and ON
  // switches on.
  if (words.has("ON"))
    bits |= bit;
  else if (words.has("OFF"))
    bits &= static_cast<T>(~bit);
  else if (words.has("TOGGLE"))
    bits ^= bit;
}

// 1 for one word, 0 for the other; any other word leaves the flag.
void pick(const char *word, const char *one, const char *zero, uint16_t &flag) {
  // A null word passes through both tests, so an absent keyword leaves the flag as it was.
  if (is(word, one)) flag = 1;
  if (is(word, zero)) flag = 0;
}

void trueFalse(const Words &words, uint16_t &flag) {
  // Looks anywhere in the line, and TRUE wins over FALSE. With neither word the flag keeps its
  // value and the line is still accepted by the callers.
  if (words.has("TRUE"))
    flag = 1;
  else if (words.has("FALSE"))
    flag = 0;
}

// A folder or program into a field of GD_PATHSIZE bytes; a longer one is
// refused, never cut to a different folder.
bool copyPath(char (&field)[GD_PATHSIZE], const char *path) {
  // The length excludes the terminator, so a path of GD_PATHSIZE - 1 bytes is the longest that
  // fits.
  if (std::strlen(path) >= GD_PATHSIZE) {
    TV_dprintf(vlmApp, "preference path longer than %d bytes refused\n", GD_PATHSIZE - 1);
    return false;
  }
  std::strcpy(field, path);
  return true;
}

// The pattern of every preference command: apply, then keep the line. A
// line its step rejects is neither applied nor kept.
using ApplyStep = bool (*)(const Words &);

int32_t preferenceCommand(int32_t argc, char **argv, ApplyStep apply) {
  // The step has already changed the global record when the line is stored. If saving fails the
  // command answers an error, yet the new value stays in force for the session.
  if (!apply({argc, argv})) return invalidParameter();
  return VLM_SavePref(argc, argv);
}

// The kept line of a preference, applied as the command would; a rejected
// line leaves the default and says so through the script error.
void applyStored(const char *key, ApplyStep apply) {
  int32_t count = 0;
  char **words = nullptr;
  // With no kept line the field holds whatever the caller put there, so every reader sets the
  // default before it calls this. The step runs without preferenceCommand, so reading a line does
  // not store it again.
  if (!TV_GetAppArgCV(vlmApp, key, &count, &words) || count < 1) return;
  if (!apply({count, words})) invalidParameter();
}

// The optional FILE word of the commands that read or write other files.
const char *fileWord(int32_t argc, char **argv) { return Words{argc, argv}.after("FILE"); }

int32_t invalidFile() { return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE); }

// ------------------------------------------------------------------ general

constexpr uint16_t kCursorRateMax = 10;
constexpr uint16_t kBackupCountMax = 99;

uint16_t cursorRate(const char *word) {
  // Zero becomes 1, as 0 is the value OFF stores. The number is cut to unsigned 16 bits before the
  // upper limit: -1 turns into 65535 and then into 10.
  const auto rate = static_cast<uint16_t>(number(word));
  return rate == 0 ? 1 : std::min(rate, kCursorRateMax);
}

// SETCURSORFLASH 4 sets both rates to 4, and SETCURSORFLASH 4 OFFRATE 2 sets 4 and 2. OFF stores 0
// for both, a value cursorRate does not return. A line without words is rejected before anything
// changes.
bool Pset_cursorflash(const Words &words) {
  if (!words.first()) return false;
  if (is(words.first(), "OFF")) {
    gd->cursoronrate = gd->cursoroffrate = 0;
    return true;
  }
  gd->cursoronrate = cursorRate(words.first());
  const char *offrate = words.after("OFFRATE");
  gd->cursoroffrate = offrate ? cursorRate(offrate) : gd->cursoronrate;
  return true;
}

bool Pset_undolevels(const Words &words) {
  if (!words.first()) return false;
  gd->undolevels = number(words.first());
  return true;
}

// Every part is optional. The switch is looked for among all the words, while name and next number
// count only behind their keywords; what the line leaves out stays as it was.
bool Pset_jobnumbering(const Words &words) {
  switchAnywhere(words, gd->prefflags, static_cast<uint16_t>(PREF_JOBNUMBERING));
  if (const char *name = words.after("NAME")) setName(gd->jobname, name);
  if (const char *next = words.after("NEXTNUMBER")) gd->jobnumber = number(next);
  return true;
}

// Each part stands behind its own keyword and may be missing, so a line can change the interval
// alone. That lets the preferences page leave out the numbers of a switch it turns off.
bool Pset_backup(const Words &words) {
  switched(words.after("AUTOBACKUP"), gd->prefflags, static_cast<uint16_t>(PREF_AUTOBACKUP));
  if (const char *count = words.after("COUNT"))
    gd->backupcount = std::min(static_cast<uint16_t>(number(count)), kBackupCountMax);
  switched(words.after("AUTOSAVE"), gd->prefflags, static_cast<uint16_t>(PREF_AUTOSAVE));
  if (const char *interval = words.after("INTERVAL")) gd->backupinterval = static_cast<uint16_t>(number(interval));
  if (const char *path = words.after("PATH")) copyPath(gd->backuppath, path);
  return true;
}

bool Pset_revisiontracking(const Words &words) {
  switchAnywhere(words, gd->prefflags, static_cast<uint16_t>(PREF_REVISIONTRACKING));
  return true;
}

template <uint16_t GlobalData::*Field>
bool PtrueFalse(const Words &words) {
  // The field is a template argument, not a parameter, so each instantiation is a plain function
  // of the ApplyStep type. The same instantiation has to be named in the command and in the reader
  // that applies the kept line.
  trueFalse(words, gd->*Field);
  return true;
}

bool Pset_smart(const Words &words) {
  switched(words.after("DASHES"), gd->smartflags, static_cast<uint16_t>(SMART_DASHES));
  switched(words.after("BULLETS"), gd->smartflags, static_cast<uint16_t>(SMART_BULLETS));
  switched(words.after("SINGLEQUOTES"), gd->smartflags, static_cast<uint16_t>(SMART_SINGLEQUOTES));
  switched(words.after("DOUBLEQUOTES"), gd->smartflags, static_cast<uint16_t>(SMART_DOUBLEQUOTES));
  return true;
}

void freeRecentFiles() {
  // Works from recentcount, so the count must already be valid, with 0 for an empty list, the
  // first time this runs. Clearing both the pointers and the count makes a second call harmless.
  for (uint16_t i = 0; i < gd->recentcount; ++i) {
    TV_MFree(gd->recentnames[i]);
    gd->recentnames[i] = nullptr;
  }
  gd->recentcount = 0;
}

bool Precent_files(const Words &words) {
  // The new line replaces the whole list. The old names are released first, so the words handed in
  // must not point into gd->recentnames.
  freeRecentFiles();
  for (int32_t i = 1; i < words.argc && gd->recentcount < GD_RECENTFILES; ++i) {
    // Steps see the line before VLM_SavePref drops its last word, so SAVE would otherwise be
    // listed as a file.
    if (is(words.argv[i], "SAVE")) continue;
    const size_t size = std::strlen(words.argv[i]) + 1;
    auto *name = static_cast<char *>(TV_MAlloc(vlmApp, size));
    // Out of memory ends the list early: the names taken so far stay, with the count matching
    // them, and the line is still accepted.
    if (!name) break;
    std::memcpy(name, words.argv[i], size);
    gd->recentnames[gd->recentcount++] = name;
  }
  return true;
}

void get_generalprefs() {
  // The switches of several commands share this word. It has to be cleared before the first kept
  // line is applied, or a later reset would wipe bits that line had set.
  gd->prefflags = 0;
  gd->cursoronrate = 5;
  gd->cursoroffrate = 3;
  applyStored("SETCURSORFLASH", Pset_cursorflash);
  gd->undolevels = 4;
  applyStored("SETUNDOLEVELS", Pset_undolevels);
  gd->jobname.length = 0;
  gd->jobnumber = 0;
  applyStored("SETJOBNUMBERING", Pset_jobnumbering);
  const char *backups = talvenor::vlm::programText(STR_DEFAULTFOLDER);
  copyPath(gd->backuppath, backups ? backups : "");
  gd->backupcount = 3;
  // Auto-backup is on by default and auto-save off. The bit must go in before SETBACKUP is
  // applied, so that a kept AUTOBACKUP OFF can clear it again.
  gd->prefflags |= PREF_AUTOBACKUP;
  gd->backupinterval = 15;
  applyStored("SETBACKUP", Pset_backup);
  applyStored("SETREVISIONTRACKING", Pset_revisiontracking);
  gd->usesystemprinting = 0;
  applyStored("USESYSTEMPRINTING", PtrueFalse<&GlobalData::usesystemprinting>);
  gd->usetopbar = 0;
  applyStored("USETOPBARINTERFACE", PtrueFalse<&GlobalData::usetopbar>);
  gd->showctrlkbe = 0;
  applyStored("SHOWCTRLKBE", PtrueFalse<&GlobalData::showctrlkbe>);
  gd->autorememberwinpos = 1;
  applyStored("AUTOREMEMBERWINDOWPOSITION", PtrueFalse<&GlobalData::autorememberwinpos>);
}

// The default text attributes are made from the kept lines of the
// text-attribute commands; while loadingdefaults is set those commands
// change the defaults only.
void get_typographicprefs() {
  VLM_InitText();
  gd->smartflags = SMART_DASHES | SMART_BULLETS | SMART_DOUBLEQUOTES | SMART_SINGLEQUOTES;
  applyStored("SETSMART", Pset_smart);
  // Must be set before the replay and cleared after it; left on, later text-attribute commands
  // from the user would go on changing the defaults only.
  gd->loadingdefaults = 1;
  for (const MacroCommand *row = _default_ta_func; row->name; ++row) {
    int32_t count = 0;
    char **words = nullptr;
    // The command functions run directly on the kept words, without the store step, and their
    // answers are ignored. A text attribute without a kept line keeps the value VLM_InitText gave
    // it.
    if (TV_GetAppArgCV(vlmApp, row->name, &count, &words) && count > 0) row->func(count, words);
  }
  talvenor::vlm::readDefaultTextPaint();
  // The replayed lines are the defaults themselves, not changes to them.
  if (gd->textdefaults) {
    std::memset(gd->textdefaults->mixedBits, 0, sizeof gd->textdefaults->mixedBits);
    std::memset(gd->textdefaults->definedBits, 0, sizeof gd->textdefaults->definedBits);
  }
  gd->loadingdefaults = 0;
}

// ------------------------------------------------------------ view defaults

// Calls f with every window of every open document.
template <typename F>
void forEveryWindow(F f) {
  // The next node is fetched after f has returned, so f must not close or unlink the window it is
  // given.
  for (auto *document = static_cast<Document *>(TV_FirstNode(gd->documents)); document;
       document = static_cast<Document *>(TV_NextNode(document)))
    for (auto *window = static_cast<DWindow *>(TV_FirstNode(document->windows)); window;
         window = static_cast<DWindow *>(TV_NextNode(window)))
      f(window);
}

// New view switches and colours show in every window at once.
void redrawWindows() {
  forEveryWindow([](DWindow *window) { VLM_DamageDWindowLRect(window, 0, 0, window->viewwidth, window->viewheight); });
}

// In tenths of a per cent: 10 is 1 per cent and 30000 is 3000 per cent. Typed scales, the scale
// range and the magnify step share these bounds.
constexpr uint16_t kScaleLow = 10;
constexpr uint16_t kScaleHigh = 30000;

// clang-format off
using talvenor::vlm::kFitWords;
using talvenor::vlm::kFixedZooms;
// The zoom mode of the first entry in kFixedZooms. The others follow by index, so 250 is mode 7
// and 4000, at index 5, is mode 12.
constexpr uint16_t kFirstFixedZoomMode = 7;
// clang-format on

struct ModeWord {
  const char *keyword;
  uint32_t bit;
  bool viewflag;  // a view switch (view words) rather than a new-window mode
  // The words for on and off, used with switched for new-window modes. They are null for view
  // switches, whose words are fixed in viewWord, so a new row with viewflag false needs both.
  const char *on;
  const char *off;
};

// In the order they are applied.
const ModeWord kModeWords[] = {
    {"GRID", WINMODE_GRID, false, "SHOW", "HIDE"},
    {"SNAPTOGRID", WINMODE_SNAPTOGRID, false, "ON", "OFF"},
    {"DISPLAYGRID", VIEW_GRIDINFRONT, true, nullptr, nullptr},
    {"GUIDES", WINMODE_GUIDES, false, "SHOW", "HIDE"},
    {"SNAPTOGUIDES", WINMODE_SNAPTOGUIDES, false, "ON", "OFF"},
    {"DISPLAYGUIDES", VIEW_GUIDESINFRONT, true, nullptr, nullptr},
    {"RULER", WINMODE_RULER, false, "SHOW", "HIDE"},
    {"PICTURES", VIEW_PICTURES, true, nullptr, nullptr},
    {"DRAWINGS", VIEW_DRAWINGS, true, nullptr, nullptr},
    {"OUTLINE", VIEW_OUTLINE, true, nullptr, nullptr},
    {"TEXTLINKS", VIEW_TEXTLINKS, true, nullptr, nullptr},
    {"INVISIBLES", VIEW_INVISIBLES, true, nullptr, nullptr},
    {"WIREFRAME", VIEW_WIREFRAME, true, nullptr, nullptr},
};

// A view word sets (INFRONT, ON, SHOW), clears (INBACK, OFF, HIDE) or flips
// (TOGGLE) a view switch; answers whether the switch changed.
bool viewWord(const char *word, uint32_t &flags, uint32_t bit) {
  const uint32_t before = flags;
  if (is(word, "INFRONT") || is(word, "ON") || is(word, "SHOW"))
    flags |= bit;
  else if (is(word, "INBACK") || is(word, "OFF") || is(word, "HIDE"))
    flags &= ~bit;
  else if (is(word, "TOGGLE"))
    flags ^= bit;
  // Compares with the state before, so SHOW for a switch that is already on answers false and
  // causes no redraw.
  return flags != before;
}

struct ColourWord {
  const char *keyword;
  // A pointer to a three-byte member of the global record, so the table can be constant while
  // colourOf finds the bytes in gd.
  uint8_t (GlobalData::*colour)[3];
};

const ColourWord kColourWords[] = {
    {"PAGECOLOR", &GlobalData::pagecolor},
    {"PAGEBORDERCOLOR", &GlobalData::pagebordercolor},
    {"PAGESHADOWCOLOR", &GlobalData::pageshadowcolor},
    {"PASTEBOARDCOLOR", &GlobalData::pasteboardcolor},
    {"GRIDCOLOR", &GlobalData::gridcolor},
    {"PAGEGUIDECOLOR", &GlobalData::pageguidecolor},
    {"RULERGUIDECOLOR", &GlobalData::rulerguidecolor},
    {"INVISIBLECOLOR", &GlobalData::invisiblecolor},
    {"COLUMNOUTLINECOLOR", &GlobalData::columnoutlinecolor},
};

uint8_t *colourOf(uint8_t (GlobalData::*colour)[3]) { return gd->*colour; }

// Each number is kept in 8 bits.
bool applyColour(const Words &words, const char *keyword, uint8_t *colour) {
  if (!words.after(keyword, 3)) return false;
  // The narrowing wraps and does not clamp: 255 stays 255, 256 becomes 0.
  const uint8_t rgb[3] = {static_cast<uint8_t>(number(words.after(keyword, 1))),
                          static_cast<uint8_t>(number(words.after(keyword, 2))),
                          static_cast<uint8_t>(number(words.after(keyword, 3)))};
  // An unchanged colour answers false, which keeps Pset_viewdefaults from redrawing every window
  // for nothing.
  if (std::equal(rgb, rgb + 3, colour)) return false;
  std::copy(rgb, rgb + 3, colour);
  return true;
}

// A fit word sets only the mode. Anything else is read as a number, marks the mode as free for now
// and sets numeric, which tells Pset_viewdefaults to look for a matching fixed zoom once the range
// is known.
void applyScale(const Words &words, bool &numeric) {
  const char *scale = words.after("SCALE");
  if (!scale) return;
  for (uint16_t mode = 0; mode < std::size(kFitWords); ++mode) {
    if (is(scale, kFitWords[mode])) {
      // Counts on kFitWords being in the order of the scale modes that start at
      // SCALEMODE_FULLPAGE.
      gd->viewscalemode = static_cast<uint16_t>(SCALEMODE_FULLPAGE + mode);
      return;
    }
  }
  numeric = true;
  gd->viewscalemode = SCALEMODE_FREE;
  gd->viewscale = tenths(scale, kScaleLow, kScaleHigh);
}

bool Pset_viewdefaults(const Words &words) {
  bool numeric = false;
  applyScale(words, numeric);
  const auto percent = [](const char *word) { return tenths(word, kScaleLow, kScaleHigh); };
  pairAfter(words, "SCALERANGE", gd->scalemin, gd->scalemax, percent);
  // The range is applied after SCALE, so one line may give both in either order. The upper limit
  // is applied last and wins if the range was given the wrong way round.
  gd->viewscale = std::max(gd->viewscale, gd->scalemin);
  gd->viewscale = std::min(gd->viewscale, gd->scalemax);
  if (numeric) {
    // Looked up after the range has been applied, because the limited scale is what counts. SCALE
    // 200 with SCALERANGE 10 150 gives 2000, limited to 1500, which sits at index 3 and selects
    // mode 10. SCALE 100 gives 1000, which is not in the table, and the mode stays free.
    const uint16_t *fixed = std::find(std::begin(kFixedZooms), std::end(kFixedZooms), gd->viewscale);
    if (fixed != std::end(kFixedZooms))
      gd->viewscalemode = static_cast<uint16_t>(kFirstFixedZoomMode + (fixed - std::begin(kFixedZooms)));
  }
  bool viewchanged = false;
  for (const ModeWord &mode : kModeWords) {
    const char *word = words.after(mode.keyword);
    if (!word) continue;
    // Only view switches count as a change. The other modes start new windows and leave the open
    // ones as they are, so they need neither a redraw nor a menu refresh.
    if (mode.viewflag)
      viewchanged |= viewWord(word, gd->viewflags, mode.bit);
    else
      switched(word, gd->newwindowmodes, mode.bit, mode.on, mode.off);
  }
  if (viewchanged) RefreshFlags |= REFRESH_MENUS;
  bool colourchanged = false;
  for (const ColourWord &colour : kColourWords)
    colourchanged |= applyColour(words, colour.keyword, colourOf(colour.colour));
  if (const char *size = words.after("GRIDSIZE")) gd->gridsize = static_cast<uint16_t>(number(size));
  // One redraw after all words are applied, instead of one for each switch or colour.
  if (viewchanged || colourchanged) redrawWindows();
  return true;
}

void defaultViewPrefs() {
  // The whole word is written, not only the bits named in kModeWords, so anything
  // save_setviewdefaults merged in earlier is gone after the settings are read again.
  gd->newwindowmodes = 0x0007B301u;
  gd->viewscalemode = SCALEMODE_FULLPAGE;
  // In the same tenths as a typed scale, here 117 per cent. It lies inside the full range set
  // below, so Pset_viewdefaults leaves it alone unless the kept line narrows the range or names a
  // scale.
  gd->viewscale = 1170;
  gd->viewflags = 0x2u | VIEW_PICTURES | VIEW_DRAWINGS | VIEW_OUTLINE;
  gd->scalemin = kScaleLow;
  gd->scalemax = kScaleHigh;
  const struct {
    uint8_t (GlobalData::*colour)[3];
    uint8_t r, g, b;
  } colours[] = {
      {&GlobalData::pagecolor, 255, 255, 255},
      {&GlobalData::pagebordercolor, 0, 0, 0},
      {&GlobalData::pageshadowcolor, 170, 170, 170},
      {&GlobalData::pasteboardcolor, 230, 230, 230},
      {&GlobalData::gridcolor, 0, 0, 0},
      {&GlobalData::pageguidecolor, 0, 255, 255},
      {&GlobalData::rulerguidecolor, 255, 0, 255},
      {&GlobalData::invisiblecolor, 0, 0, 255},
      {&GlobalData::columnoutlinecolor, 192, 192, 192},
  };
  for (const auto &c : colours) {
    uint8_t *rgb = colourOf(c.colour);
    rgb[0] = c.r;
    rgb[1] = c.g;
    rgb[2] = c.b;
  }
  gd->gridsize = 0;
}

void get_viewprefs() {
  defaultViewPrefs();
  applyStored("SETVIEWDEFAULTS", Pset_viewdefaults);
}

// -------------------------------------------------------------- measurements

}  // namespace

// Indexed by unit number, and the words are what the settings hold. The first entry is the "same
// as" unit; code such as relative relies on it being 0 when it tests runit. A new unit needs its
// word at its own number.
const char *const _measurementtypes[UNIT_COUNT] = {"SAMEAS",  "INCHES",      "CENTIMETERS",  "MILLIMETERS",
                                                   "PICAS",   "POINTS",      "PRINTERPICAS", "PRINTERPOINTS",
                                                   "CICEROS", "DIDOTPOINTS", "FEET",         "METERS"};

namespace {

// The unit a word names, or -1.
int32_t unitOf(const char *word) {
  for (int32_t unit = 0; unit < static_cast<int32_t>(std::size(_measurementtypes)); ++unit)
    if (is(word, _measurementtypes[unit])) return unit;
  return -1;
}

// Answers an empty string for a number beyond the table, so get_measurements can pass the result
// on without a test.
const char *unitName(uint16_t unit) { return unit < std::size(_measurementtypes) ? _measurementtypes[unit] : ""; }

bool setUnit(uint16_t &field, int32_t unit) {
  // An unknown word arrives as -1 and changes nothing. An equal unit also answers false, which
  // spares the windows a new drawing of their rulers.
  if (unit < 0 || field == unit) return false;
  field = static_cast<uint16_t>(unit);
  return true;
}

bool setFlag(uint16_t &field, uint16_t value) {
  if (field == value) return false;
  field = value;
  return true;
}

bool Pset_measurements(const Words &words) {
  bool changed = false;
  if (words.after("COORDINATE", 2)) {
    const int32_t h = unitOf(words.after("COORDINATE", 1));
    // The horizontal unit is the one others refer to, so it cannot itself be "same as". COORDINATE
    // SAMEAS POINTS keeps hunit and sets only vunit.
    if (h != UNIT_SAMEAS) changed |= setUnit(gd->hunit, h);
    changed |= setUnit(gd->vunit, unitOf(words.after("COORDINATE", 2)));
  }
  if (const char *unit = words.after("RELATIVE")) changed |= setUnit(gd->runit, unitOf(unit));
  if (const char *unit = words.after("TEXT")) changed |= setUnit(gd->tunit, unitOf(unit));
  // Only SPREAD selects the spread; any other word after FROM measures from the page. REVERSEANGLE
  // treats TRUE in the same way.
  if (const char *from = words.after("FROM")) changed |= setFlag(gd->measurefromspread, is(from, "SPREAD") ? 1 : 0);
  if (const char *reverse = words.after("REVERSEANGLE"))
    changed |= setFlag(gd->reverseangle, is(reverse, "TRUE") ? 1 : 0);
  // Rulers are redrawn once, after all parts are in place, and not at all when the line repeats
  // the units in force.
  if (changed) {
    RefreshFlags |= REFRESH_EDITPALETTE;
    forEveryWindow(VLM_RedrawRulers);
  }
  return true;
}

void get_measurementprefs() {
  gd->hunit = UNIT_INCHES;
  // Both follow hunit until a kept line says otherwise. hunit itself gets a real unit, because
  // relative falls back on it.
  gd->vunit = gd->runit = UNIT_SAMEAS;
  gd->tunit = UNIT_POINTS;
  gd->measurefromspread = gd->reverseangle = 0;
  applyStored("SETMEASUREMENTS", Pset_measurements);
}

}  // namespace

// ---------------------------------------------------- editing and tool defaults

// The drawing page of the preferences dialog lists these rows in its pop-up.
// clang-format off
const DoubleClickRow _doubleclick_func[] = {
    {"INFO", 240}, {"LINEFILL", 501}, {"TEXTWRAP", 502}, {"DUPLICATE", 510}, {"TRANSFORM", 511},
    {"ROTATE", 512}, {"MOVE", 515}, {"MOVETOPAGE", 516}, {"ALIGN", 513}, {"DISTRIBUTE", 514}, {"LOCK", 533},
    {"UNLOCK", 534}, {"BRINGTOFRONT", 5350}, {"BRINGFORWARD", 5351}, {"SENDTOBACK", 5352},
    {"SENDBACKWARD", 5353}, {"GROUP", 531}, {"UNGROUP", 532}, {"CREATEDRAWING", 5300},
    {"DISSOLVEDRAWING", 5301}, {"ADDTODRAWING", 5302}, {"MAKEMASK", 5410}, {"RELEASEMASK", 5411},
    {"CLEARMASK", 5412}, {"GENERATEMASK", 5413}, {"NOFRAME", 5400}, {"TEXTFRAME", 5401},
    {"EDITTEXTFRAME", 5402}, {"JOINCOMPOUND", 520}, {"SPLITOBJECT", 5241}, {"MERGEPATH", 5240},
    {"CONVERTTOPATH", 5242}, {nullptr, 0},
};
// clang-format on

namespace {

constexpr uint16_t kLiveScroll = 0x1;
constexpr uint16_t kLiveDrag = 0x2;

bool Pset_liveupdate(const Words &words) {
  switched(words.after("SCROLL"), gd->liveupdate, kLiveScroll);
  switched(words.after("DRAG"), gd->liveupdate, kLiveDrag);
  return true;
}

bool Pset_doubleclick(const Words &words) {
  // OFF is tested first, then REQUESTER, then SCRIPT, and only one of them takes effect. A
  // requester name that is not in the table leaves the mode and item as they were, though the line
  // is still accepted.
  if (words.has("OFF")) {
    gd->dblclickmode = 0;
  } else if (const char *name = words.after("REQUESTER")) {
    // The table is searched by name and ends at its null name; the item number beside it is what
    // gets stored. The default 501 in get_drawingprefs is the LINEFILL row.
    for (const DoubleClickRow *row = _doubleclick_func; row->name; ++row) {
      if (!is(name, row->name)) continue;
      gd->dblclickmode = 1;
      gd->dblclickitem = row->id;
      break;
    }
  } else if (const char *script = words.after("SCRIPT")) {
    gd->dblclickmode = 2;
    setName(gd->dblclickscript, script);
  }
  return true;
}

// The step also resets what depends on it, in a fixed order: alternate becomes a tenth of the
// step, MINOR then sets both minor parts, and ALTERNATE, coming last, replaces the tenth and
// clears its minor part. Taking ALTERNATE before MINOR would bring the minor tenth back.
bool Pset_nudgedefaults(const Words &words) {
  if (!words.first()) return false;
  gd->nudgestep = relative(words.first());
  gd->nudgeminor = 0;
  gd->nudgealternate = gd->nudgestep / 10;
  gd->nudgealternateminor = 0;
  if (const char *minor = words.after("MINOR")) {
    gd->nudgeminor = relative(minor);
    gd->nudgealternateminor = gd->nudgeminor / 10;
  }
  if (const char *alternate = words.after("ALTERNATE")) {
    gd->nudgealternate = relative(alternate);
    gd->nudgealternateminor = 0;
  }
  pick(words.after("SCALEBYVIEW"), "ON", "OFF", gd->nudgescaleview);
  return true;
}

bool Pset_rotatedefaults(const Words &words) {
  if (!words.first()) return false;
  gd->rotatestep = angle(words.first());
  const char *alternate = words.after("ALTERNATE");
  // Without ALTERNATE a tenth of the new step is used, cut to a whole number: 5000 gives 500, the
  // same pair as the defaults.
  gd->rotatealternate = alternate ? angle(alternate) : gd->rotatestep / 10;
  return true;
}

bool Pset_duplicatedefaults(const Words &words) {
  // Both distances are required and are found by position, not by keyword. The count is checked
  // before either field is written.
  if (words.argc < 3) return false;
  gd->duplicatex = VLM_AtoHC(words.argv[1], nullptr, nullptr);
  gd->duplicatey = VLM_AtoVC(words.argv[2], nullptr, nullptr);
  return true;
}

bool Pset_movedefaults(const Words &words) {
  // The two offsets are read with different functions, one for horizontal and one for vertical
  // distances, which is why pairAfter with its single reader does not serve here.
  if (words.after("OFFSET", 2)) {
    gd->movex = VLM_AtoHC(words.after("OFFSET", 1), nullptr, nullptr);
    gd->movey = VLM_AtoVC(words.after("OFFSET", 2), nullptr, nullptr);
  }
  if (words.has("SNAP")) gd->movesnap = 1;
  if (words.has("NOSNAP")) gd->movesnap = 0;
  return true;
}

// The first keyword of a list that is among the words, counted from 1; 0
// for none.
uint16_t firstOf(const Words &words, std::initializer_list<const char *> keywords) {
  // The list decides, not the line: if several of the keywords are present, the earliest in the
  // list is answered. Callers subtract 1 where they need an index, after ruling out 0.
  uint16_t index = 1;
  for (const char *keyword : keywords) {
    if (words.has(keyword)) return index;
    ++index;
  }
  return 0;
}

bool Pset_aligndefaults(const Words &words) {
  // Starts over each time, so a line that names no reference, or COORDINATES without two words,
  // falls back to the object. Alignment below starts over too: leaving out TOP, MIDDLE and BOTTOM
  // stores 0 for none.
  gd->alignref = 0;
  if (words.has("OBJECT")) {
    gd->alignref = 0;
  } else if (words.has("PAGE")) {
    gd->alignref = 1;
  } else if (words.has("MOUSE")) {
    gd->alignref = 2;
  } else if (words.after("COORDINATES", 2)) {
    gd->alignref = 3;
    gd->alignx = VLM_AtoHC(words.after("COORDINATES", 1), nullptr, nullptr);
    gd->aligny = VLM_AtoVC(words.after("COORDINATES", 2), nullptr, nullptr);
  }
  gd->alignh = firstOf(words, {"LEFT", "CENTER", "RIGHT"});
  gd->alignv = firstOf(words, {"TOP", "MIDDLE", "BOTTOM"});
  return true;
}

template <uint16_t GlobalData::*Field>
bool PonOff(const Words &words) {
  // Each of these fields is a single switch in bit 0, so the word ON stores 1. Unlike PtrueFalse
  // this also understands TOGGLE.
  switchAnywhere(words, gd->*Field, static_cast<uint16_t>(1));
  return true;
}

bool Pset_autocolumns(const Words &words) {
  switchAnywhere(words, gd->autocolumns, static_cast<uint16_t>(1));
  pick(words.after("LIKE"), "PREVIOUS", "MASTERPAGE", gd->autocolumnslike);
  return true;
}

bool Pset_magnifyincrement(const Words &words) {
  if (!words.first()) return false;
  gd->magnifystep = tenths(words.first(), kScaleLow, kScaleHigh);
  pick(words.after("DRAGZOOM"), "CENTER", "CORNER", gd->dragzoomcenter);
  return true;
}

bool Pset_boxdefaults(const Words &words) {
  if (const char *corner = words.after("CORNER")) {
    const COORD radius = relative(corner);
    // A negative radius is ignored and the corners stay as they were. With ECORNER each axis is
    // tested by itself, so one may change while the other is kept.
    if (radius >= 0) gd->boxcornerx = gd->boxcornery = radius;
  } else if (words.after("ECORNER", 2)) {
    const COORD rx = VLM_AtoHC(words.after("ECORNER", 1), nullptr, nullptr);
    const COORD ry = VLM_AtoVC(words.after("ECORNER", 2), nullptr, nullptr);
    if (rx >= 0) gd->boxcornerx = rx;
    if (ry >= 0) gd->boxcornery = ry;
  }
  return true;
}

bool Pset_columndefaults(const Words &words) {
  if (const char *gutter = words.after("GUTTER")) gd->columngutter = VLM_AtoHC(gutter, nullptr, nullptr);
  if (words.has("TRANSPARENT")) gd->columnopaque = 0;
  if (words.has("OPAQUE")) gd->columnopaque = 1;
  return true;
}

// Read as unsigned 16 bits, so a negative count is a large one.
uint16_t divisions(const char *word) {
  // The cut to 16 bits comes before the limit: -1 becomes 65535 and then 9999, while 70000 becomes
  // 4464 and passes below the limit.
  constexpr uint16_t kMost = 9999;
  return std::min(static_cast<uint16_t>(number(word)), kMost);
}

bool Pset_griddefaults(const Words &words) {
  pairAfter(words, "DIVISIONS", gd->griddivcolumns, gd->griddivrows, divisions);
  return true;
}

bool Pset_arcdefaults(const Words &words) {
  pairAfter(words, "ANGLES", gd->arcstart, gd->arcend, angle);
  return true;
}

bool Pset_polygondefaults(const Words &words) {
  if (const char *sides = words.after("SIDES")) {
    const int32_t n = number(sides);
    // Tested at full width before the cast, so 65541 is refused instead of wrapping to 5. A count
    // outside 3 to 999 leaves the old one.
    if (n >= 3 && n <= 999) gd->polygonsides = static_cast<uint16_t>(n);
  }
  if (const char *offset = words.after("OFFSETANGLE")) gd->polygonoffsetangle = angle(offset);
  // The deflections use a scale of 100, not the 1000 of the angles, and so must not be read with
  // angle.
  if (const char *d = words.after("DEFLECTION"))
    gd->polygondeflection = static_cast<uint16_t>(TV_AtoD(d, 100, nullptr, nullptr));
  if (const char *d = words.after("ANGLEDEFLECTION"))
    gd->polygonangledeflection = static_cast<uint16_t>(TV_AtoD(d, 100, nullptr, nullptr));
  return true;
}

bool Pdragdelay(const Words &words) {
  if (words.first()) gd->dragdelay = static_cast<uint16_t>(number(words.first()));
  return true;
}

void get_drawingprefs() {
  gd->liveupdate = 0;
  applyStored("SETLIVEUPDATE", Pset_liveupdate);
  gd->dblclickmode = 1;
  gd->dblclickscript.length = 0;
  gd->dblclickitem = 501;
  applyStored("SETDOUBLECLICK", Pset_doubleclick);
  gd->nudgescaleview = 1;
  // The defaults keep the relation the command would make, 228600 / 10 = 22860, so a line that
  // sets no ALTERNATE behaves like the start values.
  gd->nudgestep = 228600;
  gd->nudgeminor = gd->nudgealternateminor = 0;
  gd->nudgealternate = 22860;
  applyStored("SETNUDGEDEFAULTS", Pset_nudgedefaults);
  gd->rotatestep = 5000;
  gd->rotatealternate = 500;
  applyStored("SETROTATEDEFAULTS", Pset_rotatedefaults);
  gd->duplicatex = gd->duplicatey = 457200;
  applyStored("SETDUPLICATEDEFAULTS", Pset_duplicatedefaults);
}

// As in the other readers, each group of defaults stands directly before its own line. The step
// for that line changes only what its words name, so every field it can leave alone needs a value
// first.
void get_toolboxprefs() {
  gd->magnifystep = 2000;
  gd->dragzoomcenter = 0;
  applyStored("SETMAGNIFYINCREMENT", Pset_magnifyincrement);
  gd->boxcornerx = gd->boxcornery = 228600;
  applyStored("SETBOXDEFAULTS", Pset_boxdefaults);
  gd->columnopaque = 1;
  gd->columngutter = 457200;
  applyStored("SETCOLUMNDEFAULTS", Pset_columndefaults);
  gd->griddivcolumns = gd->griddivrows = 4;
  applyStored("SETGRIDDEFAULTS", Pset_griddefaults);
  gd->arcstart = 90000;
  gd->arcend = 360000;
  applyStored("SETARCDEFAULTS", Pset_arcdefaults);
  gd->polygonsides = 5;
  gd->polygonoffsetangle = 0;
  gd->polygondeflection = 4000;
  gd->polygonangledeflection = 5000;
  applyStored("SETPOLYGONDEFAULTS", Pset_polygondefaults);
}

void get_orphanedprefs() {
  gd->movex = gd->movey = 457200;
  gd->movesnap = 0;
  applyStored("SETMOVEDEFAULTS", Pset_movedefaults);
  // The list read below is the one the settings hold, so there is nothing to write until a later
  // change sets the flag; writeRecentFiles skips an unchanged list.
  gd->recentchanged = 0;
  // Needed although Precent_files frees the list too: with no kept line that step does not run,
  // and the names from before would survive re-reading the settings.
  freeRecentFiles();
  applyStored("RECENTFILES", Precent_files);
  gd->dragdelay = 3;
  applyStored("DRAGDELAY", Pdragdelay);
  gd->alignref = gd->alignh = gd->alignv = 0;
  gd->alignx = gd->aligny = 0;
  applyStored("SETALIGNDEFAULTS", Pset_aligndefaults);
  gd->exportcolormodel = 3;
  gd->exportxresolution = gd->exportyresolution = 300;
  gd->exportalpha = 1;
  gd->converttopathoption = 0;
}

// ------------------------------------------------------- folders and editors

struct Folder {
  const char *command;  // the Set command; the Get command is its twin
  // Names a path field inside the global record, so one step and one Get command serve all rows.
  // The type fixes the size, which lets copyPath check the length.
  char (GlobalData::*field)[GD_PATHSIZE];
  ProgramStringId fallback;
};

// In the order the reader applies them; the settings folder has no command.
const Folder kFolders[] = {
    {"SETDOCUMENTPATH", &GlobalData::documentpath, STR_DEFAULTFOLDER},
    {"SETTEXTPATH", &GlobalData::textpath, STR_TEXTFOLDER},
    {"SETGRAPHICPATH", &GlobalData::graphicpath, STR_GRAPHICFOLDER},
    {"SETSCRIPTPATH", &GlobalData::scriptpath, STR_SCRIPTFOLDER},
    {"SETSCRATCHPATH", &GlobalData::scratchpath, STR_DEFAULTFOLDER},
    {"SETPDFPATH", &GlobalData::pdfpath, STR_PDFFOLDER},
    {"SETMAILMERGEPATH", &GlobalData::mailmergepath, STR_MAILMERGEFOLDER},
    {"SETPRINTPATH", &GlobalData::printpath, STR_PRINTFOLDER},
    {"SETTEXTEDITOR", &GlobalData::texteditor, STR_TEXTEDITOR},
    {"SETBITMAPEDITOR", &GlobalData::bitmapeditor, STR_BITMAPEDITOR},
    {"SETDRAWINGEDITOR", &GlobalData::drawingeditor, STR_DRAWINGEDITOR},
};
// The last rows of kFolders are the editors, and the two readers split the table by this number.
// With 11 rows get_pathprefs takes 0 to 7 and get_editorprefs takes 8 to 10, so new folders belong
// before the editors.
constexpr size_t kEditors = 3;

// The folder of a Set or Get command word.
const Folder *folderOf(const char *command) {
  // The first three letters are skipped on both sides, so GETTEXTPATH and SETTEXTPATH both meet
  // the row SETTEXTPATH as "TEXTPATH". The length test keeps the skip inside the word.
  if (!command || std::strlen(command) < 3) return nullptr;
  for (const Folder &folder : kFolders)
    if (TV_stricmp(command + 3, folder.command + 3) == 0) return &folder;
  return nullptr;
}

bool Pset_folder(const Words &words) {
  const Folder *folder = folderOf(words.argv[0]);
  // Rejected, and so not kept, when the command is unknown, the folder is missing or the path is
  // too long. The command word picks the field, which lets one step serve every Set command.
  return folder && words.first() && copyPath(gd->*folder->field, words.first());
}

void defaultFolder(const Folder &folder) {
  // A missing program text becomes an empty path, so a folder from before does not stay when the
  // settings are read again.
  const char *text = talvenor::vlm::programText(folder.fallback);
  copyPath(gd->*folder.field, text ? text : "");
}

bool PuseScratch(const Words &words) {
  trueFalse(words, gd->usescratch);
  return true;
}

void get_pathprefs() {
  gd->pasteincenter = 1;
  applyStored("SETPASTEINCENTER", PonOff<&GlobalData::pasteincenter>);
  gd->selectonpaste = 1;
  applyStored("SELECTONPASTE", PonOff<&GlobalData::selectonpaste>);
  gd->autocolumns = gd->autocolumnslike = 0;
  applyStored("SETAUTOCOLUMNS", Pset_autocolumns);
  gd->leaveexternaldefaults = 0;
  applyStored("SETLEAVEEXTERNALDEFAULTS", PonOff<&GlobalData::leaveexternaldefaults>);
  gd->filefilter = gd->usefileextensions = 1;
  applyStored("FILEFILTER", PtrueFalse<&GlobalData::filefilter>);
  applyStored("USEFILEEXTENSIONS", PtrueFalse<&GlobalData::usefileextensions>);
  // The default goes in directly before each row's kept line. If that line is rejected, the
  // program's own folder stays in place.
  for (size_t i = 0; i + kEditors < std::size(kFolders); ++i) {
    defaultFolder(kFolders[i]);
    applyStored(kFolders[i].command, Pset_folder);
  }
  gd->usescratch = 1;
  applyStored("USESCRATCH", PuseScratch);
  const char *settings = talvenor::vlm::programText(STR_DEFAULTFOLDER);
  copyPath(gd->settingspath, settings ? settings : "");
}

void get_editorprefs() {
  for (size_t i = std::size(kFolders) - kEditors; i < std::size(kFolders); ++i) {
    defaultFolder(kFolders[i]);
    applyStored(kFolders[i].command, Pset_folder);
  }
}

// ------------------------------------------------------------- the toolbox

struct DefaultToolItem {
  // A kind of 0 ends the table, so no real entry may use it.
  uint16_t kind;
  int16_t toolid;
  uint16_t group;
  uint16_t icon;
  const char *mode;
};

// clang-format off
const DefaultToolItem _defaultmaintoolitems[] = {
    {3, 1, 1, 42, "OBJECT"}, {3, 2, 1, 54, "RESHAPE"}, {3, 3, 1, 383, "CROP"}, {3, 7, 1, 541, "ROTATE"},
    {3, 8, 1, 552, "LASSO"}, {3, 4, 0, 41, "TEXT"}, {3, 5, 0, 43, "MAGNIFY"}, {3, 6, 0, 382, "EYEDROPPER"},
    {1, 0, 0, 0, ""}, {3, 9, 2, 537, "COLUMN1"}, {3, 10, 2, 44, "COLUMN2"}, {3, 11, 2, 538, "COLUMN3"},
    {3, 13, 2, 548, "NOTE"}, {3, 14, 0, 45, "LINE"}, {3, 15, 3, 46, "BOX"}, {3, 16, 3, 47, "RBOX"},
    {3, 17, 3, 530, "SBOX"}, {3, 18, 3, 531, "BBOX"}, {3, 19, 3, 532, "IBOX"}, {3, 20, 4, 48, "ELLIPSE"},
    {3, 21, 4, 49, "ARC"}, {3, 22, 4, 542, "PIE"}, {3, 23, 5, 100, "POLYGON"}, {3, 24, 5, 533, "STAR"},
    {3, 25, 5, 534, "SCALLOP"}, {3, 26, 5, 535, "PUFFY"}, {3, 27, 5, 536, "WAVY"}, {3, 29, 6, 93, "PEN"},
    {3, 30, 6, 94, "FREEHAND"}, {3, 32, 7, 567, "TABLE"}, {3, 31, 7, 278, "GRID"}, {3, 33, 0, 0, "ROUTETEXT"},
    {0, 0, 0, 0, nullptr},
};
// clang-format on

// The built-in tools with their icons; an item without one is not shown.
void fillMainToolItems() {
  uint16_t count = 0;
  // The order of the table becomes the order of the items. gd->maintoolitems needs room for one
  // entry more than there are tools, since an empty item is written after the last one.
  for (const DefaultToolItem *entry = _defaultmaintoolitems; entry->kind; ++entry, ++count) {
    MainToolItem &item = gd->maintoolitems[count];
    item = MainToolItem{};
    item.kind = entry->kind;
    item.toolid = entry->toolid;
    item.group = entry->group;
    item.icon = entry->icon ? TV_GetIcon(vlmApp, entry->icon) : nullptr;
    // The item was cleared just above and the copy leaves out the last byte, so the name is always
    // terminated.
    TV_strncpy(item.toolmodename, entry->mode, sizeof(item.toolmodename) - 1);
  }
  gd->maintoolitems[count] = MainToolItem{};
  gd->maintoolcount = count;
}

// ------------------------------------------------------------- palettes

struct PaletteLine {
  const char *command;
  int16_t x, y;  // where the palette opens by default
};

// In PaletteId order; the six sizeable palettes stack at the right edge.
const PaletteLine kPaletteLines[PALETTE_COUNT] = {
    {"EDITPALETTE", -1, -2},   {"COLORPALETTE", -2, 146}, {"STYLEPALETTE", -2, 270},    {"LAYERPALETTE", -2, 394},
    {"SCRIPTPALETTE", -2, 22}, {"PAGEPALETTE", -2, 518},  {"DOCUMENTPALETTE", -2, 642},
};

// The number after the last palette stands for the toolbox in the calls that open, close and place
// windows. It is not an index into gd->palettes or kPaletteLines.
constexpr uint16_t kToolbox = PALETTE_COUNT;

int32_t paletteOf(const char *command) {
  for (int32_t i = 0; i < PALETTE_COUNT; ++i)
    if (is(command, kPaletteLines[i].command)) return i;
  return -1;
}

int16_t small(const char *word) { return static_cast<int16_t>(number(word)); }

// SHOW opens a closed window and answers at once; HIDE closes it; TOGGLE
// does either. Answers whether SHOW or TOGGLE opened it.
bool showHide(const Words &words, uint16_t which, bool open) {
  // A SHOW for an open window returns before the refresh flag is set, as the menus have nothing
  // new to show. HIDE and a closing TOGGLE also answer true, so a caller that wants to know about
  // opening has to test the state afterwards.
  if (words.has("SHOW")) {
    if (open) return false;
    VLM_OpenPalette(which);
  } else if (words.has("HIDE")) {
    VLM_ClosePalette(which);
  } else if (words.has("TOGGLE")) {
    if (open)
      VLM_ClosePalette(which);
    else
      VLM_OpenPalette(which);
  } else {
    return false;
  }
  RefreshFlags |= REFRESH_MENUS;
  return true;
}

bool Ppalette(const Words &words) {
  // The command word selects the palette, so one step serves the kept lines of all of them. An
  // unknown word is rejected before anything is touched.
  const int32_t which = paletteOf(words.argv[0]);
  if (which < 0) return false;
  PaletteState &palette = gd->palettes[which];
  bool placed = pairAfter(words, "AT", palette.x, palette.y, small);
  // The edit palette takes no SIZE; Spalette leaves the size out of its line as well.
  if (which != PALETTE_EDIT) placed |= pairAfter(words, "SIZE", palette.width, palette.height, small);
  placed |= switched(words.after("COLLAPSED"), palette.collapsed, static_cast<uint16_t>(1));
  // Noted before showHide can change it. A closed palette needs no placing: its new place is
  // already in the record when it opens.
  const bool wasopen = palette.open != 0;
  // The window goes where the line says first: closing it keeps the place
  // the window has, which would otherwise undo the line's.
  if (placed && wasopen) VLM_PositionPalette(static_cast<uint16_t>(which));
  showHide(words, static_cast<uint16_t>(which), wasopen);
  return true;
}

constexpr uint32_t kToolboxOrientation = 0xFu;
constexpr uint32_t kToolboxIconSize = 0xF0u;
using talvenor::vlm::kIconSizes;
using talvenor::vlm::kOrientations;

bool Pmain_toolbox(const Words &words) {
  // Only the record changes here. The window itself is moved at the end, and only if it was open
  // already, because one opened by this line starts from the new values.
  const bool placed = pairAfter(words, "AT", gd->toolboxx, gd->toolboxy, small);
  const uint32_t before = gd->toolboxlayout;
  // VSTRIP and HSTRIP are the older names of the strips.
  static const uint32_t kOrientationOf[] = {0, 0, 1, 1, 2, 3};
  // Two older words share values with the current ones, so the answer goes through kOrientationOf:
  // HSTRIP is fourth in the list and gives 1, VBLOCK is fifth and gives 2. The other bits of the
  // layout are kept.
  if (const uint16_t orientation = firstOf(words, {"VERTICAL", "VSTRIP", "HORIZONTAL", "HSTRIP", "VBLOCK", "HBLOCK"}))
    gd->toolboxlayout = (gd->toolboxlayout & ~kToolboxOrientation) | kOrientationOf[orientation - 1];
  // The size sits in bits 4 to 7: SMALL is third, so (3 - 1) << 4 gives 0x20, the size
  // get_paletteprefs starts with.
  if (const uint16_t size = firstOf(words, {"HUGE", "LARGE", "SMALL", "TINY"}))
    gd->toolboxlayout = (gd->toolboxlayout & ~kToolboxIconSize) | static_cast<uint32_t>(size - 1) << 4;
  if (words.has("SHOW")) {
    // A new layout needs the window built again, so it is closed here and the open flag is read
    // afresh below. With an unchanged layout an open toolbox stays and is at most moved.
    if (gd->toolboxlayout != before) VLM_ClosePalette(kToolbox);
    if (!gd->toolboxopen) {
      VLM_OpenPalette(kToolbox);
      RefreshFlags |= REFRESH_MENUS;
      return true;
    }
  } else if (showHide(words, kToolbox, gd->toolboxopen != 0) && gd->toolboxopen) {
    return true;
  }
  // Reached by an open toolbox whose line gave a new place without opening it. AT on a closed one
  // only changes the record.
  if (placed && gd->toolboxopen) VLM_PositionPalette(kToolbox);
  return true;
}

// The framework's tool bar does not move: AT is kept for the line only.
bool Ptoolbar(const Words &words) {
  pairAfter(words, "AT", gd->toolbarx, gd->toolbary, small);
  const uint16_t before = gd->toolbarshown;
  // Turns the word found in the line into one that switched knows; null, for none of the three,
  // leaves the state alone. SHOW wins over HIDE and HIDE over TOGGLE.
  switched(words.has("SHOW")     ? "ON"
           : words.has("HIDE")   ? "OFF"
           : words.has("TOGGLE") ? "TOGGLE"
                                 : nullptr,
           gd->toolbarshown, static_cast<uint16_t>(1));
  if (gd->toolbarshown != before) RefreshFlags |= REFRESH_MENUS | REFRESH_TOOLBAR;
  if (const uint16_t style = firstOf(words, {"ICONTEXT", "ICONONLY", "TEXTONLY"})) {
    const uint16_t chosen = style - 1;
    // A new style on a hidden bar is stored without a refresh, since showing the bar later sets
    // the flags anyway.
    if (chosen != gd->toolbarstyle && gd->toolbarshown) RefreshFlags |= REFRESH_MENUS | REFRESH_TOOLBAR;
    gd->toolbarstyle = chosen;
  }
  return true;
}

const ToolbarMenuRow *menuRowNamed(const char *name) {
  for (const ToolbarMenuRow *row = _toolbarmenu; row->keyword; ++row)
    if (is(name, row->keyword)) return row;
  return nullptr;
}

const ToolbarToolRow *toolRowNamed(const char *name) {
  for (const ToolbarToolRow *row = _toolbartool; row->keyword; ++row)
    if (is(name, row->keyword)) return row;
  return nullptr;
}

// A full tool bar drops further items with a debug line; script names are
// cut at 31 bytes, before a character that would not fit whole.
void addToolbarItem(uint16_t kind, uint16_t id, const char *name = "") {
  if (gd->toolbarcount >= GD_TOOLBARITEMS) {
    TV_dprintf(vlmApp, "SETTOOLBAR: more than %d items, the rest dropped\n", GD_TOOLBARITEMS);
    return;
  }
  ToolbarItem &item = gd->toolbaritems[gd->toolbarcount++];
  item = ToolbarItem{kind, id, {}};
  copyWhole(item.name, name, sizeof item.name);
}

// The line describes the whole bar, so the items start from nothing, and a line without known
// words leaves it empty. Unknown words are passed over, which also takes care of a SAVE at the
// end.
bool Pset_toolbar(const Words &words) {
  gd->toolbarcount = 0;
  for (int32_t i = 1; i < words.argc; ++i) {
    const char *word = words.argv[i];
    if (is(word, "SPACE")) {
      addToolbarItem(TOOLBAR_SPACE, 0);
    } else if (is(word, "SCRIPT") && i + 2 < words.argc) {
      addToolbarItem(TOOLBAR_SCRIPT, static_cast<uint16_t>(number(words.argv[i + 2])), words.argv[i + 1]);
      // Skips the script's name and number, which could otherwise be taken for items: a script
      // called SPACE would add a gap. SCRIPT without both words is looked up like any other word.
      i += 2;
    } else if (const ToolbarMenuRow *menu = menuRowNamed(word)) {
      addToolbarItem(TOOLBAR_MENU, menu->id);
    } else if (const ToolbarToolRow *tool = toolRowNamed(word)) {
      addToolbarItem(TOOLBAR_TOOL, tool->toolmode);
      // Tools have a second home in the toolbox, so adding one refreshes that too; menu items do
      // not need it.
      RefreshFlags |= REFRESH_TOOLBOX;
    }
  }
  RefreshFlags |= REFRESH_MENUS | REFRESH_TOOLBAR;
  return true;
}

const char *const kDefaultToolbarItems[] = {
    "NEW",     "OPEN",        "SAVEDOC",     "PRINT",         "SPACE",
    "CUT",     "COPY",        "PASTE",       "DELETE",        "SPACE",
    "UNDO",    "REDO",        "SPACE",       "LINKTEXT",      "BREAKTEXTROUTING",
    "SPACE",   "INDENTLEFT",  "INDENTRIGHT", "HANGINGINDENT", "SPACE",
    "EXECUTE", "PREFERENCES", "SPACE",       "LINEFILL",      "INFORMATION",
};

void defaultToolbarItems() {
  gd->toolbarcount = 0;
  // Names that are not in the menu table are left out without a message, and tool names are not
  // looked up, so a tool added to this list would not appear.
  for (const char *name : kDefaultToolbarItems) {
    if (is(name, "SPACE"))
      addToolbarItem(TOOLBAR_SPACE, 0);
    else if (const ToolbarMenuRow *row = menuRowNamed(name))
      addToolbarItem(TOOLBAR_MENU, row->id);
  }
}

bool Pset_windowdefaults(const Words &words) {
  pairAfter(words, "AT", gd->windowx, gd->windowy, small);
  pairAfter(words, "SIZE", gd->windowwidth, gd->windowheight, small);
  return true;
}

bool Pset_navigatordefaults(const Words &words) {
  pairAfter(words, "SIZE", gd->navigatorwidth, gd->navigatorheight, small);
  return true;
}

// "x,y,width,height": each part runs to the next comma, an empty one is 0.
void readWindowFrame(const char *text) {
  int16_t *fields[] = {&gd->windowx, &gd->windowy, &gd->windowwidth, &gd->windowheight};
  for (int16_t *field : fields) {
    // A text with fewer than four parts leaves the remaining fields at the -1 get_paletteprefs put
    // there, and a null text leaves all four.
    if (!text) break;
    *field = small(text);
    text = std::strchr(text, ',');
    if (text) ++text;
  }
}

// Applies a window's kept line, or opens the window at its defaults.
bool applyStoredOrOpen(const char *key, ApplyStep apply) {
  // Only tells whether a line exists; opening the window is up to the caller. The answer is true
  // even when the step rejects the line, so a rejected line does not open the window.
  if (!TV_FindAppArg(vlmApp, key)) return false;
  applyStored(key, apply);
  return true;
}

// ------------------------------------------------------------- window lines

// A line built of words, set as a settings item (without SAVE).
class LineBuilder {
 public:
  // The command word is the first word, and so the key under which the settings hold the line.
  explicit LineBuilder(const char *command) { add(command); }
  void add(const char *word) { words_.emplace_back(word); }
  void add(int32_t value) {
    char digits[VLM_ITOA_SIZE];
    VLM_ItoA(value, digits);
    words_.emplace_back(digits);
  }
  void add(const char *keyword, int32_t first, int32_t second) {
    add(keyword);
    add(first);
    add(second);
  }
  void keep() const {
    std::vector<const char *> pointers;
    // The pointers are collected only when the line is complete. Adding a word can move the
    // strings already in the vector, which would leave earlier pointers dangling.
    for (const std::string &word : words_) pointers.push_back(word.c_str());
    TV_SetAppArgCV(vlmApp, static_cast<int32_t>(pointers.size()), pointers.data());
  }

 private:
  std::vector<std::string> words_;
};

void Stoolbar() {
  LineBuilder line("TOOLBAR");
  line.add(gd->toolbarshown ? "SHOW" : "HIDE");
  line.add("AT", gd->toolbarx, gd->toolbary);
  // Limited to the last entry so that an unexpected style cannot read beyond the three words.
  line.add(_ToolbarDisplayArray[std::min<uint16_t>(gd->toolbarstyle, 2)]);
  line.keep();
}

const char *menuName(uint16_t id) {
  const ToolbarMenuRow *row = talvenor::vlm::toolbarMenuRow(id);
  return row ? row->keyword : nullptr;
}

const char *toolName(uint16_t mode) {
  const ToolbarToolRow *row = talvenor::vlm::toolbarToolRow(mode);
  return row ? row->keyword : nullptr;
}

// Writes what Pset_toolbar reads: SPACE, SCRIPT with name and number in that order, or a keyword.
// An item whose number is no longer in its table is left out, so the line stays readable but
// shorter.
void Sset_toolbar() {
  LineBuilder line("SETTOOLBAR");
  for (uint16_t i = 0; i < gd->toolbarcount; ++i) {
    const ToolbarItem &item = gd->toolbaritems[i];
    if (item.kind == TOOLBAR_SPACE) {
      line.add("SPACE");
    } else if (item.kind == TOOLBAR_SCRIPT) {
      line.add("SCRIPT");
      line.add(item.name);
      line.add(item.id);
    } else if (const char *name = item.kind == TOOLBAR_MENU ? menuName(item.id) : toolName(item.id)) {
      line.add(name);
    }
  }
  line.keep();
}

void Smain_toolbox() {
  LineBuilder line("MAINTOOLBOX");
  line.add(gd->toolboxopen ? "SHOW" : "HIDE");
  line.add("AT", gd->toolboxx, gd->toolboxy);
  const uint32_t orientation = gd->toolboxlayout & kToolboxOrientation,
                 size = (gd->toolboxlayout & kToolboxIconSize) >> 4;
  // The layout has four bits for each value but only four words exist for each. A number without a
  // word is left out, and reading the line then keeps the default for it.
  if (orientation < std::size(kOrientations)) line.add(kOrientations[orientation]);
  if (size < std::size(kIconSizes)) line.add(kIconSizes[size]);
  line.keep();
}

// The place and size are written for closed palettes too, so one that is hidden comes back where
// it was when it is next shown.
void Spalette(uint16_t which) {
  const PaletteState &palette = gd->palettes[which];
  LineBuilder line(kPaletteLines[which].command);
  line.add(palette.open ? "SHOW" : "HIDE");
  line.add("AT", palette.x, palette.y);
  if (which != PALETTE_EDIT) {
    line.add("SIZE", palette.width, palette.height);
  }
  line.add("COLLAPSED");
  line.add(palette.collapsed ? "ON" : "OFF");
  line.keep();
}

void Sset_windowdefaults() {
  LineBuilder line("SETWINDOWDEFAULTS");
  line.add("AT", gd->windowx, gd->windowy);
  line.add("SIZE", gd->windowwidth, gd->windowheight);
  line.keep();
}

void Sset_navigatordefaults() {
  LineBuilder line("SETNAVIGATORDEFAULTS");
  line.add("SIZE", gd->navigatorwidth, gd->navigatorheight);
  line.keep();
}

// The twelve window lines as the windows are now.
void set_paletteprefs() {
  Stoolbar();
  Sset_toolbar();
  Smain_toolbox();
  for (uint16_t which = 0; which < PALETTE_COUNT; ++which) Spalette(which);
  Sset_windowdefaults();
  Sset_navigatordefaults();
}

// The kept view line with the current switches merged in: a keyword that
// has its word gets the new word, others are added at the end.
void write_setviewdefaults() {
  constexpr size_t kMostWords = 100;
  int32_t count = 0;
  char **stored = nullptr;
  std::vector<std::string> words{"SETVIEWDEFAULTS"};
  // The kept line is the base, so words that are not merged below, such as SCALE, SCALERANGE and
  // the colours, survive with their old values.
  if (TV_GetAppArgCV(vlmApp, "SETVIEWDEFAULTS", &count, &stored))
    for (int32_t i = 1; i < count; ++i) words.emplace_back(stored[i] ? stored[i] : "");
  const auto merge = [&words](const char *keyword, const char *value) {
    // Starts after the command word and needs a word behind the keyword. From SCALE 100 GRID SHOW
    // with the grid now off, GRID is found and its SHOW becomes HIDE. A keyword at the very end
    // has no value to replace, so the pair is added again.
    for (size_t i = 1; i + 1 < words.size(); ++i) {
      if (TV_stricmp(words[i].c_str(), keyword) != 0) continue;
      words[i + 1] = value;
      return;
    }
    words.emplace_back(keyword);
    words.emplace_back(value);
  };
  const auto shown = [](bool on) { return on ? "SHOW" : "HIDE"; };
  merge("GRID", shown(gd->newwindowmodes & WINMODE_GRID));
  merge("GUIDES", shown(gd->newwindowmodes & WINMODE_GUIDES));
  merge("RULER", shown(gd->newwindowmodes & WINMODE_RULER));
  merge("SNAPTOGRID", gd->newwindowmodes & WINMODE_SNAPTOGRID ? "ON" : "OFF");
  merge("SNAPTOGUIDES", gd->newwindowmodes & WINMODE_SNAPTOGUIDES ? "ON" : "OFF");
  merge("PICTURES", shown(gd->viewflags & VIEW_PICTURES));
  merge("DRAWINGS", shown(gd->viewflags & VIEW_DRAWINGS));
  merge("OUTLINE", shown(gd->viewflags & VIEW_OUTLINE));
  merge("TEXTLINKS", shown(gd->viewflags & VIEW_TEXTLINKS));
  merge("INVISIBLES", shown(gd->viewflags & VIEW_INVISIBLES));
  merge("WIREFRAME", shown(gd->viewflags & VIEW_WIREFRAME));
  // The line is given up as a whole and the one kept before stays; cutting it could part a keyword
  // from its value.
  if (words.size() > kMostWords) {
    TV_dprintf(vlmApp, "write_setviewdefaults buffer overflow\n");
    return;
  }
  std::vector<const char *> pointers;
  for (const std::string &word : words) pointers.push_back(word.c_str());
  TV_SetAppArgCV(vlmApp, static_cast<int32_t>(pointers.size()), pointers.data());
}

void writeRecentFiles() {
  // Skipping an unchanged list leaves the line in the settings file as it is. The flag is cleared
  // once the line is kept, so a later call writes only after a new change.
  if (!gd->recentchanged) return;
  LineBuilder line("RECENTFILES");
  for (uint16_t i = 0; i < gd->recentcount; ++i) line.add(gd->recentnames[i]);
  line.keep();
  gd->recentchanged = 0;
}

void writeAlignDefaults() {
  static const char *const kReferences[] = {"OBJECT", "PAGE", "MOUSE", "COORDINATES"};
  static const char *const kHorizontal[] = {"LEFT", "CENTER", "RIGHT"};
  static const char *const kVertical[] = {"TOP", "MIDDLE", "BOTTOM"};
  LineBuilder line("SETALIGNDEFAULTS");
  // The reverse of Pset_aligndefaults. The reference numbers start at 0 and index the table
  // directly, limited to the last entry.
  line.add(kReferences[std::min<uint16_t>(gd->alignref, 3)]);
  if (gd->alignref == 3) {
    char text[TV_CTOA_SIZE];
    // One buffer serves both numbers because add copies the text at once. Each is written in its
    // display unit; a vertical unit of 0 means the horizontal one, as with the rulers' units.
    line.add(TV_CtoA(gd->alignx, gd->hunit, text));
    line.add(TV_CtoA(gd->aligny, gd->vunit ? gd->vunit : gd->hunit, text));
  }
  // Here 0 means none, so 1 to 3 map to the words with 1 taken off: alignh 2 gives CENTER. Writing
  // nothing for 0 reads back as 0.
  if (gd->alignh >= 1 && gd->alignh <= 3) line.add(kHorizontal[gd->alignh - 1]);
  if (gd->alignv >= 1 && gd->alignv <= 3) line.add(kVertical[gd->alignv - 1]);
  line.keep();
}

// The program's print defaults: their start values, then the preference
// line and the command's own DEFAULT line; then the display library's
// printer choice. False when the display library cannot read it.
bool get_printprefs() {
  VLM_DefaultPrintSettings(&gd->printdefaults);
  // The order matters: SETPRINTDEFAULTS is applied second, so where both lines name a setting it
  // has the last word.
  for (const char *key : {"PRINTDEFAULTS", "SETPRINTDEFAULTS"}) {
    int32_t count = 0;
    char **words = nullptr;
    if (TV_GetAppArgCV(vlmApp, key, &count, &words) && count > 0) Pset_printdefaults(count, words, 1);
  }
  return TVD_LoadPrintSettings(gd->display) != 0;
}

// The display library's font settings: its cache sizes, its font folder and
// whether the system's fonts are used.
bool get_fontprefs() { return TVD_LoadFontSettings(gd->display) != 0; }

// The groups that start-up and re-reading apply alike, in their order;
// false when the print or the font settings cannot be read.
bool readGroups() {
  // Measurements come first because later steps read distances in the units in force: a nudge step
  // without a unit is taken in runit, or in hunit when runit is "same as".
  get_measurementprefs();
  get_generalprefs();
  get_viewprefs();
  get_typographicprefs();
  get_drawingprefs();
  // The font settings are not read once the print settings have failed. The remaining groups still
  // run, so the record is filled in either way and only the answer reports the failure.
  const bool read = get_printprefs() && get_fontprefs();
  get_pathprefs();
  get_editorprefs();
  get_toolboxprefs();
  return read;
}

// ------------------------------------------------------------- the store

bool lastWordIsSave(int32_t argc, char **argv) { return argc > 1 && is(argv[argc - 1], "SAVE"); }

// The settings file held in the temporary list, written back at the end of
// a capture or of one saved line.
bool openSettingsFile(const char *path = nullptr) { return TV_LoadTempSettings(vlmApp, path) != 0; }

bool writeSettingsFile(const char *path = nullptr) {
  // The temporary list is released whether or not the file could be written, so every
  // openSettingsFile needs exactly one way out: this call or TV_FreeTempSettings.
  const bool written = TV_SaveTempSettings(vlmApp, path) != 0;
  TV_FreeTempSettings(vlmApp);
  return written;
}

}  // namespace

// ------------------------------------------------------------------ interface

int32_t VLM_SavePref(int32_t argc, char **argv) {
  // Without SAVE the line is kept for the session only. With it the settings file is loaded, the
  // line set without its last word, and the file written back at once, so the word SAVE itself
  // does not end up in the stored line.
  if (!lastWordIsSave(argc, argv)) {
    TV_SetAppArgCV(vlmApp, argc, argv);
    return 1;
  }
  // During a capture the file is already held and is written by end_prefcapture. Loading it again
  // for each line would throw away the lines collected so far.
  if (!gd->prefcapture && !openSettingsFile()) return invalidFile();
  TV_SetAppArgCV(vlmApp, argc - 1, argv);
  if (!gd->prefcapture && !writeSettingsFile()) return invalidFile();
  return 1;
}

int32_t begin_prefcapture(int32_t argc, char **argv) {
  // SAVE may stand anywhere in this line. A begin inside a running capture changes nothing, and
  // captures do not nest: the first end closes it and writes the file.
  if (!TV_FindArg(argc, argv, "SAVE") || gd->prefcapture) return 1;
  if (!openSettingsFile()) return invalidFile();
  gd->prefcapture = 1;
  return 1;
}

int32_t end_prefcapture(int32_t, char **) {
  if (!gd->prefcapture) return 1;
  // Cleared before writing, so a failed write still ends the capture and the next saved line opens
  // the file for itself.
  gd->prefcapture = 0;
  return writeSettingsFile() ? 1 : invalidFile();
}

// Every group again, in start-up's order; the toolbox items stay as they are.
int32_t open_settings(const char *path) {
  if (!TV_LoadSettings(vlmApp, path)) return invalidFile();
  // The answer is held back until the windows and the remaining groups have been read too, so a
  // failure in the print or font settings does not leave them at their old values.
  const bool read = readGroups();
  get_paletteprefs();
  get_orphanedprefs();
  return read ? 1 : 0;
}

// Without FILE the path is null and choosing the file is left to the framework.
int32_t load_settings(int32_t argc, char **argv) { return open_settings(fileWord(argc, argv)); }

int32_t save_settings(int32_t argc, char **argv) { return TV_SaveSettings(vlmApp, fileWord(argc, argv)); }

// This and the similar functions below only pair a command with its step. The step named here must
// be the one the matching get_ reader passes to applyStored, or a kept line would act differently
// at the next start.
int32_t set_cursorflash(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_cursorflash); }
int32_t set_undolevels(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_undolevels); }
int32_t set_jobnumbering(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_jobnumbering); }
int32_t set_backup(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_backup); }
int32_t set_revisiontracking(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_revisiontracking); }
int32_t use_systemprinting(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PtrueFalse<&GlobalData::usesystemprinting>);
}
int32_t use_topbarinterface(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PtrueFalse<&GlobalData::usetopbar>);
}
int32_t show_ctrlkbe(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PtrueFalse<&GlobalData::showctrlkbe>);
}
int32_t auto_rememberwindowposition(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PtrueFalse<&GlobalData::autorememberwinpos>);
}
int32_t file_filter(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PtrueFalse<&GlobalData::filefilter>);
}
int32_t use_fileextensions(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PtrueFalse<&GlobalData::usefileextensions>);
}
int32_t set_smart(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_smart); }
int32_t recent_files(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Precent_files); }

// Answers the character set in force before the line, then keeps the line;
// the framework reads the set it names at its next start.
int32_t character_set(int32_t argc, char **argv) {
  if (const char *current = TV_GetAppArgData(vlmApp, "CHARACTERSET", 1)) {
    const std::string before(current);
    TV_SetCmdResultStr(vlmApp, before.c_str());
  }
  // With no name the command is a plain question: it answers the current set and stores nothing.
  if (argc < 2) return 1;
  return VLM_SavePref(argc, argv);
}

// The framework loads the library at its next start.
int32_t python_library(int32_t argc, char **argv) {
  RefreshFlags |= REFRESH_MENUS;
  // A line with fewer than four words is not kept, yet it answers success and the menus are
  // refreshed all the same.
  return argc >= 4 ? VLM_SavePref(argc, argv) : 1;
}

// The window the user worked in last decides how new windows start.
void save_setviewdefaults(void) {
  if (!gd || !CurDWindow) return;
  constexpr uint32_t kKept = WINMODE_RULER | WINMODE_GRID | WINMODE_SNAPTOGRID | WINMODE_GUIDES | WINMODE_SNAPTOGUIDES;
  // Only the five switches in kKept are copied; other bits of the window's flags stay out and
  // other bits of newwindowmodes stay in. This relies on both words using the same bit positions.
  // write_setviewdefaults later turns the result into words.
  gd->newwindowmodes = (gd->newwindowmodes & ~kKept) | (CurDWindow->flags & kKept);
}

int32_t set_viewdefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_viewdefaults); }
int32_t set_measurements(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_measurements); }

int32_t get_measurements(int32_t argc, char **argv) {
  // Here the word after a keyword is not a value but the name of a script variable to fill, an
  // array in the case of COORDINATE. Keywords without a name are skipped.
  const Words words{argc, argv};
  if (const char *name = words.after("COORDINATE")) {
    const bool set = talvenor::vlm::setArray(name, [](MacroArray *array) {
      return TV_AddMacroArrayStr(array, "HORIZONTAL", unitName(gd->hunit)) &&
             TV_AddMacroArrayStr(array, "VERTICAL", unitName(gd->vunit));
    });
    // Failing to fill the array ends the command with 0, before the other variables are set.
    if (!set) return 0;
  }
  if (const char *name = words.after("RELATIVE")) TV_SetMacroVarStr(vlmApp, name, unitName(gd->runit));
  if (const char *name = words.after("TEXT")) TV_SetMacroVarStr(vlmApp, name, unitName(gd->tunit));
  if (const char *name = words.after("FROM"))
    TV_SetMacroVarStr(vlmApp, name, gd->measurefromspread ? "SPREAD" : "PAGE");
  if (const char *name = words.after("REVERSEANGLE"))
    TV_SetMacroVarStr(vlmApp, name, gd->reverseangle ? "TRUE" : "FALSE");
  return 1;
}

int32_t set_liveupdate(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_liveupdate); }
int32_t set_doubleclick(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_doubleclick); }
int32_t set_nudgedefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_nudgedefaults); }
int32_t set_rotatedefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_rotatedefaults); }
int32_t set_duplicatedefaults(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, Pset_duplicatedefaults);
}
int32_t set_movedefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_movedefaults); }
int32_t set_aligndefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_aligndefaults); }
int32_t set_pasteincenter(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PonOff<&GlobalData::pasteincenter>);
}
int32_t select_onpaste(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PonOff<&GlobalData::selectonpaste>);
}
int32_t set_autocolumns(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_autocolumns); }
int32_t set_leaveexternaldefaults(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, PonOff<&GlobalData::leaveexternaldefaults>);
}

int32_t get_pasteincenter(int32_t, char **) { return TV_SetCmdResultStr(vlmApp, gd->pasteincenter ? "ON" : "OFF"); }
int32_t get_selectonpaste(int32_t, char **) { return TV_SetCmdResultStr(vlmApp, gd->selectonpaste ? "ON" : "OFF"); }
int32_t get_leaveexternaldefaults(int32_t, char **) {
  return TV_SetCmdResultStr(vlmApp, gd->leaveexternaldefaults ? "ON" : "OFF");
}
int32_t get_autocolumns(int32_t argc, char **argv) {
  if (const char *name = Words{argc, argv}.after("LIKE"))
    TV_SetMacroVarStr(vlmApp, name, gd->autocolumnslike ? "PREVIOUS" : "MASTERPAGE");
  return TV_SetCmdResultStr(vlmApp, gd->autocolumns ? "ON" : "OFF");
}

int32_t set_magnifyincrement(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_magnifyincrement); }
int32_t set_boxdefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_boxdefaults); }
int32_t set_columndefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_columndefaults); }
int32_t set_griddefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_griddefaults); }
int32_t set_arcdefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_arcdefaults); }
int32_t set_polygondefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_polygondefaults); }

int32_t set_folder(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_folder); }

int32_t get_folder(int32_t argc, char **argv) {
  // The command word picks the folder as in set_folder, so both work from the same table. An empty
  // argument list is turned into a null word, which folderOf refuses.
  const Folder *folder = folderOf(argc > 0 ? argv[0] : nullptr);
  return folder ? TV_SetCmdResultStr(vlmApp, gd->*folder->field) : invalidParameter();
}

// The line is kept whatever its words.
int32_t use_scratch(int32_t argc, char **argv) { return preferenceCommand(argc, argv, PuseScratch); }
int32_t get_usescratch(int32_t, char **) { return TV_SetCmdResultStr(vlmApp, gd->usescratch ? "ON" : "OFF"); }

int32_t VLM_InitProgramPrefs(void) {
  if (!gd) return 0;
  // Cleared before any reading: palettesrestored tells VLM_ExitProgramPrefs whether there are
  // window places worth saving, and prefcapture must be off for the first saved line to open the
  // file.
  gd->prefcapture = gd->palettesrestored = gd->prefspage = 0;
  gd->barwidth = static_cast<uint16_t>(TV_GetAppAttr(vlmApp, APPATTR_Const16));
  gd->barheight = static_cast<uint16_t>(TV_GetAppAttr(vlmApp, APPATTR_Const17));
  // Start-up stops here if the print or font settings cannot be read or there are no text
  // defaults; the toolbox items and the remaining groups are then not set up. The palettes are not
  // read here at all, as get_paletteprefs is a separate call.
  if (!readGroups() || !gd->textdefaults) return 0;
  fillMainToolItems();
  get_orphanedprefs();
  return 1;
}

void VLM_ExitProgramPrefs(void) {
  if (!gd) return;
  // Saved only if get_paletteprefs has run; otherwise the unset places would replace the kept
  // lines. It must also come before the recent files are freed, because writeRecentFiles reads
  // their names.
  if (gd->palettesrestored) VLM_SavePersistantPrefs();
  freeRecentFiles();
  VLM_FreePrintSettings(&gd->printdefaults);
  VLM_ExitText();
}

int32_t toolbar(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Ptoolbar); }
int32_t set_toolbar(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_toolbar); }
int32_t main_toolbox(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pmain_toolbox); }
int32_t palette_command(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Ppalette); }
int32_t set_windowdefaults(int32_t argc, char **argv) { return preferenceCommand(argc, argv, Pset_windowdefaults); }
int32_t set_navigatordefaults(int32_t argc, char **argv) {
  return preferenceCommand(argc, argv, Pset_navigatordefaults);
}

// Every window at its default place, then its kept line; a window without
// a line opens.
int32_t get_paletteprefs(void) {
  // Defaults are written into the record first and each kept line after them. Windows that are
  // already open are not closed first, so the same function serves start-up, open_settings and
  // load_snapshot.
  RefreshFlags |= REFRESH_STYLELISTS;
  gd->toolbarshown = 0;
  gd->toolbarx = gd->toolbary = -1;
  defaultToolbarItems();
  RefreshFlags |= REFRESH_MENUS | REFRESH_TOOLBAR;
  // The bar counts as hidden until its line says SHOW, and only the absence of a line switches it
  // on. A kept HIDE therefore leaves it hidden.
  if (!applyStoredOrOpen("TOOLBAR", Ptoolbar)) gd->toolbarshown = 1;
  applyStored("SETTOOLBAR", Pset_toolbar);
  // Orientation 0 and size 2, which stand for VERTICAL and SMALL.
  gd->toolboxlayout = 0x20;
  gd->toolboxx = gd->toolboxy = -1;
  gd->toolboxcollapsed = 0;
  if (!applyStoredOrOpen("MAINTOOLBOX", Pmain_toolbox)) {
    VLM_OpenPalette(kToolbox);
    RefreshFlags |= REFRESH_MENUS;
  }
  for (uint16_t which = 0; which < PALETTE_COUNT; ++which) {
    PaletteState &palette = gd->palettes[which];
    palette.collapsed = 0;
    palette.x = kPaletteLines[which].x;
    palette.y = kPaletteLines[which].y;
    palette.width = palette.height = -1;
    // A palette with a line has been shown or hidden by its own words. Only one without a line is
    // opened here, at the default place just set.
    if (applyStoredOrOpen(kPaletteLines[which].command, Ppalette)) continue;
    VLM_OpenPalette(which);
    RefreshFlags |= REFRESH_MENUS;
  }
  gd->windowx = gd->windowy = gd->windowwidth = gd->windowheight = -1;
  // Three layers, each over the last: -1 for all four, then the program's own frame text, then the
  // user's kept line.
  readWindowFrame(talvenor::vlm::programText(STR_WINDOWDEFAULTS));
  applyStored("SETWINDOWDEFAULTS", Pset_windowdefaults);
  gd->navigatorwidth = gd->navigatorheight = -1;
  applyStored("SETNAVIGATORDEFAULTS", Pset_navigatordefaults);
  // From now on the record describes real windows, and leaving the program may write it out.
  gd->palettesrestored = 1;
  return 1;
}

namespace {

// A named file that is not there is refused rather than read as empty.
bool openNamedFile(const char *path) {
  if (path && !TV_DoesFileExist(vlmApp, path)) return false;
  return openSettingsFile(path);
}

// The display library's print or font settings read from another settings
// file, then kept in the program's settings; and kept into another file,
// whose other lines stay.
using DisplaySettingsStep = int32_t (*)(TVD_Display *);

int32_t loadDisplaySettings(int32_t argc, char **argv, DisplaySettingsStep read, DisplaySettingsStep store) {
  if (!openNamedFile(fileWord(argc, argv))) return invalidFile();
  const bool adopted = read(gd->display) != 0;
  // The other file is let go before store runs, so the settings just adopted are kept in the
  // program's settings and not in the file they came from. The release comes before the test of
  // adopted, so a failed read does not leave the temporary list behind.
  TV_FreeTempSettings(vlmApp);
  if (!adopted) return invalidFile();
  return store(gd->display) ? 1 : 0;
}

// A file that cannot be written fails the command: the settings are kept in
// the program's settings all the same.
int32_t saveDisplaySettings(int32_t argc, char **argv, DisplaySettingsStep store) {
  const char *path = fileWord(argc, argv);
  // The target is loaded first so that its other lines are written back with it. Unlike loading, a
  // file named here is not tested for existence beforehand.
  if (!openSettingsFile(path)) return invalidFile();
  if (!store(gd->display)) {
    TV_FreeTempSettings(vlmApp);
    return 0;
  }
  return writeSettingsFile(path) ? 1 : invalidFile();
}

}  // namespace

int32_t load_printprefs(int32_t argc, char **argv) {
  return loadDisplaySettings(argc, argv, TVD_LoadPrintSettings, TVD_SavePrintSettings);
}
int32_t save_printprefs(int32_t argc, char **argv) { return saveDisplaySettings(argc, argv, TVD_SavePrintSettings); }
int32_t load_fontprefs(int32_t argc, char **argv) {
  return loadDisplaySettings(argc, argv, TVD_LoadFontSettings, TVD_SaveFontSettings);
}
int32_t save_fontprefs(int32_t argc, char **argv) { return saveDisplaySettings(argc, argv, TVD_SaveFontSettings); }

int32_t load_snapshot(int32_t argc, char **argv) {
  if (!openNamedFile(fileWord(argc, argv))) return invalidFile();
  // Runs while the snapshot file is held, so the kept lines it applies can come from there.
  get_paletteprefs();
  TV_FreeTempSettings(vlmApp);
  // After the temporary list is gone the window lines are kept again from the current state, so
  // the session's settings agree with the windows on the screen.
  set_paletteprefs();
  return 1;
}

int32_t save_snapshot(int32_t argc, char **argv) {
  const char *path = fileWord(argc, argv);
  if (!openSettingsFile(path)) return invalidFile();
  // The window lines are set while the chosen file is held and go out with it. What they hold is
  // the state at this moment, not the lines kept earlier.
  set_paletteprefs();
  return writeSettingsFile(path) ? 1 : invalidFile();
}

int32_t VLM_SavePersistantPrefs(void) {
  if (!openSettingsFile()) return 0;
  // When remembering is off the window lines kept before stay untouched, and the next start uses
  // those. The lines below are written in either case.
  if (gd->autorememberwinpos) set_paletteprefs();
  write_setviewdefaults();
  writeRecentFiles();
  LineBuilder leave("SETLEAVEEXTERNALDEFAULTS");
  leave.add(gd->leaveexternaldefaults ? "ON" : "OFF");
  leave.keep();
  writeAlignDefaults();
  // Everything above shares one loaded file and is written in one go. Unlike the commands, a
  // failure is answered with a plain 0 and sets no script error.
  return writeSettingsFile() ? 1 : 0;
}
