// Printing: the printer choices of the display context (printer drivers and
// CUPS queues) and the settings that keep them, page formats and print
// records, the spool file of a PostScript job and its submission to CUPS,
// and the output defaults query.
#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

// Builds a display's list of printer choices from the printer drivers and the CUPS queues when it
// is first needed, and copies the chosen one into display.printsetup, whose settings pointer
// borrows what a list entry owns. The setup requester parks edited settings in an entry's user
// data; acceptance moves them into the entry and the display's choice, and the choice's names are
// kept under "SETOUTPUT" to find the entry again. Page formats go their own way, from the CUPS
// default or a stored text to sizes in COORD. A job starts in makeSpoolFile and ends in
// sendprintfile, which submits the file and removes it.
constexpr uint32_t kAnyDriver = 7;
constexpr uint32_t kEveryModule = 0xFFFFFFFFu;
constexpr char kPostScriptDriver[] = "PostScript";
constexpr char kRasterDriver[] = "Bitmap";
constexpr char kSettingKey[] = "SETOUTPUT";
constexpr uint16_t kStringTable = 101;
constexpr uint16_t kPostScriptName = 5;
constexpr uint16_t kRasterName = 6;
constexpr uint16_t kSpoolWarning = 16, kSpoolWarningButtons = 17;
constexpr uint16_t kSpoolError = 18, kSpoolErrorButtons = 19;
constexpr uint16_t kRefused = 40, kRefusedButtons = 41;
constexpr int32_t kAlertWarning = 2, kAlertError = 3;
// The names 0 to 99 are tried silently; the hundred-and-first try shows the warning once and the
// search goes on.
constexpr int kSpoolWarnAfter = 100;
constexpr int kSpoolNames = 10000;  // a folder that full is not one to print through
// Page formats are held in points, 72 to the inch, so this factor turns a length in points into
// COORD.
constexpr double kCoordPerPoint = TVD_COORD_PER_INCH / 72.0;
// US Letter in points: 8.5 x 72 is 612 and 11 x 72 is 792.
constexpr double kLetterWidth = 612, kLetterHeight = 792;
constexpr int32_t kScreenFrequency = 6000;
constexpr int32_t kScreenAngles[TVD_DEFAULTSCREENS] = {15000, 75000, 0, 45000, 45000};
// The first word of a flattened page format. unflatten compares it whole, so with another tag here
// the formats stored so far would be refused and the default page used in their place.
constexpr char kPageFormatTag[] = "TVPF1";

using talvenor::disp::appOf;
using talvenor::disp::runPageSetupDialog;
using talvenor::disp::runPrintDialog;
using talvenor::disp::tagData;
using talvenor::disp::word;

// ------------------------------------------------------------ tag lists

template <typename T>
T *tagPointer(const TagItem *tags, uint32_t tag) {
  // The cast checks nothing: T has to be the type that the caller of the API passes under this
  // tag.
  return reinterpret_cast<T *>(tagData(tags, tag));
}

// Writes exactly sizeof(T) bytes at the caller's address, so the type of the value passed decides
// how much of the caller's memory changes: callers cast to the attribute's own width first. A zero
// address means the answer is not wanted, and the copy asks for no alignment.
template <typename T>
void store(uintptr_t where, T value) {
  if (where) std::memcpy(reinterpret_cast<void *>(where), &value, sizeof value);
}

// Strictly less than the size, which leaves a byte for the terminator: a text of 10 characters
// needs a field of at least 11. NULL does not fit.
bool fits(const char *text, size_t size) { return text && std::strlen(text) < size; }

// ----------------------------------------------------------------- CUPS

// CUPS and what it brings (TLS, Kerberos, D-Bus, Avahi: some thirty
// libraries) cost every start tens of milliseconds of loading: the library
// is opened when printing first needs it. The calls' types come from its
// header; none is linked.
struct Cups {
  // openCups hands the table out only with each pointer bound, so code that got a table from
  // cups() calls through it without testing single entries. A call added here needs its line in
  // openCups as well.
  decltype(&cupsGetDests) getDests = nullptr;
  decltype(&cupsGetDest) getDest = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsAddOption) addOption = nullptr;
  decltype(&cupsGetOption) getOption = nullptr;
  decltype(&cupsFreeOptions) freeOptions = nullptr;
  decltype(&cupsPrintFile) printFile = nullptr;
  decltype(&cupsLastErrorString) lastErrorString = nullptr;
  decltype(&pwgMediaForPWG) mediaForPWG = nullptr;
  decltype(&pwgMediaForLegacy) mediaForLegacy = nullptr;
};

// The type to cast to is deduced from the field, so it follows the CUPS header; that the name
// given is the same function as the field's is up to the caller.
template <typename Call>
bool bindCall(void *library, Call &call, const char *name) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

std::optional<Cups> openCups() {
  // The handle is dropped once the calls are bound: nothing closes the library, so the pointers
  // stay good until the process ends. RTLD_LOCAL keeps its symbols, and those of the libraries it
  // brings, from resolving names elsewhere in the program.
  void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) return std::nullopt;
  Cups cups;
  // One missing symbol stops the chain, and CUPS then counts as not installed rather than half
  // usable.
  const bool bound =
      bindCall(library, cups.getDests, "cupsGetDests") && bindCall(library, cups.getDest, "cupsGetDest") &&
      bindCall(library, cups.freeDests, "cupsFreeDests") && bindCall(library, cups.addOption, "cupsAddOption") &&
      bindCall(library, cups.getOption, "cupsGetOption") && bindCall(library, cups.freeOptions, "cupsFreeOptions") &&
      bindCall(library, cups.printFile, "cupsPrintFile") &&
      bindCall(library, cups.lastErrorString, "cupsLastErrorString") &&
      bindCall(library, cups.mediaForPWG, "pwgMediaForPWG") &&
      bindCall(library, cups.mediaForLegacy, "pwgMediaForLegacy");
  if (bound) return cups;
  return std::nullopt;
}

// NULL when CUPS is not installed: then there are no queues, pages default
// to US Letter and jobs cannot be sent.
const Cups *cups() {
  // The library is tried once in a process and the outcome kept, a failure too: CUPS installed
  // while the program runs is seen at the next start.
  static const std::optional<Cups> opened = openCups();
  return opened ? &*opened : nullptr;
}

// ----------------------------------------------------------- the drivers

// One showgui call to the named driver: its own tag list, without the
// fixed pairs of an output.
uintptr_t showgui(const TVD_Display &display, uint32_t action, std::vector<TagItem> tags) {
  // The list is taken by value because the closing pairs are appended here. Callers pass it
  // without TAG_END; one already ended would hide the action from the driver. What the result
  // means depends on the action: new settings, an options window, or nothing that callers look at.
  tags.push_back({DRVTAG_Action, action});
  tags.push_back({DRVTAG_NoChoice, 1});
  tags.push_back({TAG_END, 0});
  return TV_DoModuleA(display.printerdrivers, TVD_CMD_SHOWGUI, kAnyDriver, nullptr, tags.data());
}

// The items hold the addresses of the texts, not copies, so the texts must outlive the call the
// list is made for.
std::vector<TagItem> driverTags(const char *driver, const char *destination, const char *description) {
  return {
      {DRVTAG_Name, word(driver)}, {DRVTAG_Destination, word(destination)}, {DRVTAG_Description, word(description)}};
}

// A missing description goes to the driver as NULL and not as an empty text, which keeps apart a
// queue without an instance and a choice whose description is empty.
std::vector<TagItem> driverTags(const TVD_PrinterEntry &entry) {
  return driverTags(entry.drivername, entry.destination, entry.hasdescription ? entry.description : nullptr);
}

// Settings must go back to the driver that made them, and the entry supplies that driver's name.
// The pointer in the entry is left as it was: callers clear or replace it themselves.
void freeSettings(const TVD_Display &display, const TVD_PrinterEntry &entry, void *settings) {
  if (!settings) return;
  std::vector<TagItem> tags = driverTags(entry);
  tags.push_back({DRVTAG_Settings, word(settings)});
  showgui(display, TVD_SHOWGUI_FREE, std::move(tags));
}

// ------------------------------------------------------------ the choices

TVD_PrinterEntry *entryOf(void *node) { return static_cast<TVD_PrinterEntry *>(node); }

// A name that does not fit its field would name another queue when cut:
// the choice is left out.
TVD_PrinterEntry *addChoice(TVD_Display &display, const char *label, uint16_t type, const char *driver,
                            const char *destination, const char *description) {
  if (!fits(label, TVD_PRINTERNAME_SIZE) || !fits(destination, TVD_PRINTERNAME_SIZE) ||
      (description && !fits(description, TVD_DESCRIPTION_SIZE))) {
    TV_dprintf(display.app, "print setup: printer name too long, left out: %s\n", label ? label : "");
    return nullptr;
  }
  const TagItem tags[] = {{NODEATTR_Name, word(label)}, {TAG_END, 0}};
  auto *entry = entryOf(TV_CreateNodeA(display.app, sizeof(TVD_PrinterEntry), tags));
  if (!entry) return nullptr;
  entry->drivertype = type;
  TV_strncpy(entry->drivername, driver, TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(entry->destination, destination, TVD_PRINTERNAME_SIZE - 1);
  if (description) TV_strncpy(entry->description, description, TVD_DESCRIPTION_SIZE - 1);
  // Tells "no description" from an empty one: a CUPS queue without an instance gets 0 here, the
  // drivers' own choices, added with "", get 1.
  entry->hasdescription = description ? 1 : 0;
  // List order matters, since the setup requester identifies a printer by its position: the raster
  // driver, the PostScript driver, drivers that print by themselves, then the CUPS queues.
  TV_AddNodeTail(display.printsetup.printers, entry);
  return entry;
}

bool hasDriver(const TVD_Display &display, const char *name) {
  return TV_FindNodeName(display.printerdrivers, name, SORT_CASE, nullptr) != nullptr;
}

// The label doubles as the destination. It is a text of the string table and not a queue's name,
// so queueFor normally falls through to the default queue for it. A saved choice holds this text
// too, and is found again only while the table gives the same one.
TVD_PrinterEntry *addDriverChoice(TVD_Display &display, const char *driver, uint16_t type, uint16_t label) {
  if (!hasDriver(display, driver)) return nullptr;
  const char *name = TV_GetStringRH(display.app, display.rsrc, kStringTable, label);
  if (!name) name = driver;
  return addChoice(display, name, type, driver, name, "");
}

// Drivers other than the two of the system that print by themselves.
TVD_PrinterEntry *addOwnPrinters(TVD_Display &display) {
  TVD_PrinterEntry *first = nullptr;
  for (void *node = TV_FirstNode(display.printerdrivers); node; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    // The two system drivers are skipped because initprintsetup has added them already; without
    // this they would be listed twice.
    if (!name || !TV_stricmp(name, kPostScriptDriver) || !TV_stricmp(name, kRasterDriver)) continue;
    const TagItem tags[] = {
        {DRVTAG_Name, word(name)}, {DRVTAG_NoChoice, 1}, {MODTAG_Mode, MODINFO_SubTypes}, {TAG_END, 0}};
    const auto answer =
        static_cast<uint16_t>(TV_DoModuleA(display.printerdrivers, MODCMD_Query, kEveryModule, nullptr, tags));
    if (!answer) continue;
    // The driver's answer picks the type: 2 gives TVD_DRIVER_OTHER, 4 gives TVD_DRIVER_POSTSCRIPT
    // and other values TVD_DRIVER_RASTER. Zero was passed over above and leaves the driver out of
    // the list.
    const uint16_t type = answer == 2 ? TVD_DRIVER_OTHER : answer == 4 ? TVD_DRIVER_POSTSCRIPT : TVD_DRIVER_RASTER;
    TVD_PrinterEntry *entry = addChoice(display, name, type, name, name, "");
    // Remembers the first entry that was really added: when a driver's name was too long for a
    // choice, the next driver can still become the fallback.
    if (!first) first = entry;
  }
  return first;
}

// Every CUPS queue prints through the PostScript driver; the entry keeps
// its own copy of the queue's options.
TVD_PrinterEntry *addQueues(TVD_Display &display) {
  // The local has the function's name and hides it from its own initializer on, hence the leading
  // colons.
  const Cups *cups = ::cups();
  if (!cups) return nullptr;
  cups_dest_t *dests = nullptr;
  const int count = cups->getDests(&dests);
  TVD_PrinterEntry *fallback = nullptr;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t &dest = dests[i];
    TVD_PrinterEntry *entry =
        addChoice(display, dest.name, TVD_DRIVER_POSTSCRIPT, kPostScriptDriver, dest.name, dest.instance);
    if (!entry) continue;
    cups_option_t *options = nullptr;
    int kept = 0;
    // addOption copies name and value into the array and returns the new count, which the next
    // call needs. The dest's own options cannot be borrowed, as freeDests below releases them; the
    // copy lives until cleanupprintsetup.
    for (int o = 0; o < dest.num_options; ++o)
      kept = cups->addOption(dest.options[o].name, dest.options[o].value, kept, &options);
    entry->optioncount = kept;
    entry->options = options;
    // A default queue that was left out for its long name never gets here, and the caller then
    // keeps its earlier fallback.
    if (dest.is_default) fallback = entry;
  }
  cups->freeDests(count, dests);
  return fallback;
}

// Copies the names but borrows the settings: the entry stays their owner, so whoever frees or
// replaces an entry's settings must first see to display.printsetup.settings.
void choose(TVD_Display &display, const TVD_PrinterEntry &entry) {
  TVD_PrinterChoice &chosen = display.printsetup;
  chosen.drivertype = entry.drivertype;
  TV_strncpy(chosen.drivername, entry.drivername, TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(chosen.destination, entry.destination, TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(chosen.description, entry.hasdescription ? entry.description : "", TVD_DESCRIPTION_SIZE - 1);
  chosen.settings = entry.settings;
}

// The caller owns the result until it gives it to an entry or to freeSettings; NULL when the
// driver makes none.
void *newSettings(const TVD_Display &display, const TVD_PrinterEntry &entry) {
  return reinterpret_cast<void *>(showgui(display, TVD_SHOWGUI_NEW, driverTags(entry)));
}

// The settings the driver keeps for a choice replace the choice's own.
void takeSettings(TVD_Display &display, TVD_PrinterEntry &entry, void *settings) {
  // The display may be borrowing the old settings, so its pointer is cleared before they are
  // freed. It stays NULL until choose runs, which is why callers call choose after this and not
  // before. Passing the settings the entry already has frees nothing.
  if (entry.settings && entry.settings != settings) {
    if (display.printsetup.settings == entry.settings) display.printsetup.settings = nullptr;
    freeSettings(display, entry, entry.settings);
  }
  entry.settings = settings;
}

bool sameText(const char *a, const char *b) { return TV_stricmp(a ? a : "", b ? b : "") == 0; }

// An entry without a description matches both NULL and "", because choose writes a missing
// description as "" and that is what a saved setting brings back. A description that is present
// must match to the letter, while driver and destination go through TV_stricmp.
bool matches(const TVD_PrinterEntry &entry, const char *driver, const char *destination, const char *description) {
  if (!sameText(entry.drivername, driver) || !sameText(entry.destination, destination)) return false;
  const char *own = entry.hasdescription ? entry.description : nullptr;
  if (!own) return !description || !*description;
  return std::strcmp(own, description ? description : "") == 0;
}

// The three words of a "SETOUTPUT" setting; missing words read as empty.
struct SavedChoice {
  std::string driver, destination, description;
};

// Read by position: a template of unnamed items would take an empty word
// (the usual empty description) as an item's keyword and lose the driver.
bool readSetting(apphandle app, SavedChoice &out) {
  int32_t count = 0;
  char **words = nullptr;
  if (!TV_GetAppArgCV(app, kSettingKey, &count, &words) || !words) return false;
  const auto word = [&](int32_t i) { return i < count && words[i] ? std::string(words[i]) : std::string(); };
  // Word 0 is the key itself, as writeSetting stores it, so the driver is word 1. A setting of two
  // words, key and driver, gives an empty destination and description; one without a driver counts
  // as no setting.
  out = {word(1), word(2), word(3)};
  return !out.driver.empty();
}

void writeSetting(apphandle app, const char *driver, const char *destination, const char *description) {
  // The order is a contract with readSetting, which reads by position, and the key counts as the
  // first of the four words.
  const char *words[] = {kSettingKey, driver, destination, description};
  TV_SetAppArgCV(app, 4, words);
}

// ------------------------------------------------------------ page formats

TVD_PageFormat *newPageFormat(apphandle app) {
  // Allocated with TV_MAlloc because the owners of page formats release them with TV_MFree. The
  // contents are not set here; setup_pmpageformat fills them with the default page.
  return static_cast<TVD_PageFormat *>(TV_MAlloc(app, sizeof(TVD_PageFormat)));
}

// The media of the CUPS default queue, else US Letter.
void defaultPage(TVD_PageFormat &format) {
  // US Letter is written in full first, so each way out below leaves a usable format.
  format = TVD_PageFormat{};
  TV_strncpy(format.paper, "na_letter_8.5x11in", TVD_PAPERNAME_SIZE - 1);
  format.width = kLetterWidth;
  format.height = kLetterHeight;
  format.orientation = TVD_PORTRAIT;
  const Cups *cups = ::cups();
  if (!cups) return;
  cups_dest_t *dests = nullptr;
  const int count = cups->getDests(&dests);
  const cups_dest_t *dest = cups->getDest(nullptr, nullptr, count, dests);
  const char *media = dest ? cups->getOption("media", dest->num_options, dest->options) : nullptr;
  // The option may hold a PWG media name or an older one, so the second table is asked only when
  // the first does not know the name.
  pwg_media_t *size = media ? cups->mediaForPWG(media) : nullptr;
  if (!size && media) size = cups->mediaForLegacy(media);
  if (size && fits(size->pwg, TVD_PAPERNAME_SIZE)) {
    TV_strncpy(format.paper, size->pwg, TVD_PAPERNAME_SIZE - 1);
    // CUPS gives sizes in hundredths of a millimetre, 2540 to the inch. A4 is 21000 wide, and
    // 21000 x 72 / 2540 gives about 595.28 points.
    format.width = size->width * 72.0 / 2540.0;
    format.height = size->length * 72.0 / 2540.0;
  }
  // Freed last, because the media name above points into the options of these destinations.
  cups->freeDests(count, dests);
}

// The gate for formats that come from outside, be it a caller's record or stored text. The
// terminator is looked for within the field because flatten and others read the name as a C
// string; a width that is not a number fails the comparison as well.
bool usable(const TVD_PageFormat &format) {
  return format.width > 0 && format.height > 0 &&
         (format.orientation == TVD_PORTRAIT || format.orientation == TVD_LANDSCAPE) &&
         std::memchr(format.paper, 0, TVD_PAPERNAME_SIZE) != nullptr;
}

// The text form: thousandths of a point, written and read without the
// locale.
void appendNumber(std::string &out, double points) {
  // Twenty characters are enough for a 64-bit integer with its sign. to_chars writes no
  // terminator, so the text is appended by its end: 595.2756 points become "595276".
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::llround(points * 1000));
  if (error == std::errc()) out.append(buffer, end);
}

// US Letter gives "TVPF1 paper=na_letter_8.5x11in size=612000,792000" followed by the orientation
// and the margins. unflatten cuts the text at single spaces, so exactly one goes between items and
// a value must hold none.
std::string flatten(const TVD_PageFormat &format) {
  std::string out = kPageFormatTag;
  out += " paper=";
  out += format.paper;
  out += " size=";
  appendNumber(out, format.width);
  out += ',';
  appendNumber(out, format.height);
  out += " orientation=";
  // A single character: unflatten accepts only a value of length one and subtracts '0' again.
  out += char('0' + format.orientation);
  out += " margins=";
  for (double margin : {format.left, format.top, format.right, format.bottom}) {
    appendNumber(out, margin);
    out += ',';
  }
  // Drops the comma after the fourth margin, which readNumbers would take for trailing text and
  // refuse.
  out.pop_back();
  return out;
}

// Succeeds only for exactly count numbers with commas between and nothing after: "612000,792000"
// with a count of 2 gives 612 and 792. Blanks and numbers too large for the type fail. On failure
// some values may already be written, so callers use them only on success.
bool readNumbers(std::string_view text, double *values, int count) {
  for (int i = 0; i < count; ++i) {
    long long thousandths = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), thousandths);
    if (error != std::errc()) return false;
    values[i] = double(thousandths) / 1000;
    text.remove_prefix(size_t(end - text.data()));
    if (i + 1 < count) {
      if (text.empty() || text.front() != ',') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

// Reads into a record of its own and copies it out at the end, so a text refused halfway leaves
// the caller's format as it was. After the tag the items may come in any order; a missing size
// stays zero and is caught by usable.
bool unflatten(std::string_view text, TVD_PageFormat &format) {
  TVD_PageFormat read{};
  size_t at = 0;
  bool first = true;
  // The last item ends at text.size(), which puts at one past it and stops the loop. With a
  // trailing space at equals the size, and the empty item that follows is refused for having no
  // equals sign.
  while (at <= text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view item = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (item != kPageFormatTag) return false;
      first = false;
      continue;
    }
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = item.substr(0, equals), value = item.substr(equals + 1);
    double numbers[4];
    if (key == "paper" && value.size() < TVD_PAPERNAME_SIZE) {
      // The record starts zeroed and the name is shorter than its field, so the copied bytes are
      // followed by a terminator.
      std::memcpy(read.paper, value.data(), value.size());
    } else if (key == "size" && readNumbers(value, numbers, 2)) {
      read.width = numbers[0];
      read.height = numbers[1];
    } else if (key == "orientation" && value.size() == 1) {
      read.orientation = static_cast<uint16_t>(value[0] - '0');
    } else if (key == "margins" && readNumbers(value, numbers, 4)) {
      read.left = numbers[0];
      read.top = numbers[1];
      read.right = numbers[2];
      read.bottom = numbers[3];
    } else {
      // An unknown key, a name too long or a malformed number refuses the whole text, so a new
      // item written by flatten must be added here too.
      return false;
    }
  }
  if (!usable(read)) return false;
  format = read;
  return true;
}

// The page of a format in COORD, turned for landscape.
void pageSize(const TVD_PageFormat &format, COORD &width, COORD &height) {
  width = static_cast<COORD>(format.width * kCoordPerPoint);
  height = static_cast<COORD>(format.height * kCoordPerPoint);
  if (format.orientation != TVD_PORTRAIT) std::swap(width, height);
}

// ------------------------------------------------------------ spool files

const char *displayString(const TVD_Display &display, uint16_t id) {
  // A string the resources lack becomes empty, so that an alert is never handed NULL for its
  // message or buttons.
  const char *text = TV_GetStringRH(display.app, display.rsrc, kStringTable, id);
  return text ? text : "";
}

void alert(const TVD_Output &o, int32_t kind, uint16_t message, uint16_t buttons,
           std::initializer_list<const char *> args) {
  std::vector<uintptr_t> words;
  for (const char *arg : args) words.push_back(word(arg));
  TV_AlertRequesterA(o.app, static_cast<WindowHandle *>(o.window), kind, displayString(*o.display, message),
                     displayString(*o.display, buttons), words.data());
}

// Made for the job alone: a new file, never through a link, that only its
// owner reads.
enum class Spool { Made, Taken, Failed };

Spool createSpool(const char *path) {
  // O_EXCL makes the check for an existing name and the creation one step, so two programs trying
  // the same name cannot both get it. The descriptor serves only to create the file; makeSpoolFile
  // opens it again by its path.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return Spool::Made;
  }
  // An existing name, a link included, only means trying the next number. Other errors, such as a
  // folder that cannot be written, would come back for the next name too and end the search.
  return errno == EEXIST ? Spool::Taken : Spool::Failed;
}

}  // namespace

// ======================================================== printer choices

int32_t initprintsetup(TVD_Display *display) {
  TVD_Display &d = *display;
  if (d.printsetup.printers) return 1;  // listed already
  // Clears the whole record, a choice written by a caller included: readPrinterChoices therefore
  // copies it before calling here.
  d.printsetup = TVD_PrinterChoice{};
  d.printsetup.printers = TV_CreateListA(d.app, nullptr);
  if (!d.printsetup.printers) return 0;
  addDriverChoice(d, kRasterDriver, TVD_DRIVER_RASTER, kRasterName);
  addDriverChoice(d, kPostScriptDriver, TVD_DRIVER_POSTSCRIPT, kPostScriptName);
  // The fallback is settled by rank: the default CUPS queue if there is one, else the first driver
  // that prints by itself, else the first entry of the list.
  TVD_PrinterEntry *fallback = addOwnPrinters(d);
  if (TVD_PrinterEntry *queue = addQueues(d)) fallback = queue;
  if (!fallback) fallback = entryOf(TV_FirstNode(d.printsetup.printers));
  // Needs the finished list to find the saved printer in. Settings still missing afterwards mean
  // that nothing was restored, and only then does the fallback become the choice.
  TVD_LoadPrintSettings(display);
  if (!d.printsetup.settings && fallback) {
    takeSettings(d, *fallback, newSettings(d, *fallback));
    choose(d, *fallback);
  }
  return 1;
}

void cleanupprintsetup(TVD_Display *display) {
  // The drivers must still be loaded here, since they free their own settings. An entry may hold
  // two sets, those read in a requester but not accepted and its own, and both go back before the
  // list does.
  TVD_Display &d = *display;
  for (void *node = TV_FirstNode(d.printsetup.printers); node; node = TV_NextNode(node)) {
    TVD_PrinterEntry &entry = *entryOf(node);
    freeSettings(d, entry, reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)));
    // Clears the borrowed pointer while it can still be compared, so that the display does not
    // keep the address of freed settings.
    if (entry.settings == d.printsetup.settings) d.printsetup.settings = nullptr;
    freeSettings(d, entry, entry.settings);
    entry.settings = nullptr;
    // No test of cups() is needed: an entry has options only if addQueues got the table, and the
    // table lasts as long as the process.
    if (entry.options) cups()->freeOptions(entry.optioncount, static_cast<cups_option_t *>(entry.options));
  }
  TV_FreeList(d.printsetup.printers);
  // A NULL list is the mark for "not read yet", so a later initprintsetup lists the printers
  // afresh.
  d.printsetup.printers = nullptr;
}

namespace talvenor::disp {

// Listing the choices asks CUPS for its queues: the display starts without
// them, and the first print setup or printer output reads them. A choice
// a caller wrote into the record before then stands.
void readPrinterChoices(TVD_Display &display) {
  if (display.printsetup.printers) return;
  // A copy, because initprintsetup resets the record and then fills it with the restored or
  // fallback choice.
  const TVD_PrinterChoice written = display.printsetup;
  initprintsetup(&display);
  // An empty driver name means no caller wrote a choice, and the one found while listing stands.
  if (!written.drivername[0]) return;
  TVD_PrinterChoice &chosen = display.printsetup;
  chosen.drivertype = written.drivertype;
  std::memcpy(chosen.drivername, written.drivername, sizeof chosen.drivername);
  std::memcpy(chosen.destination, written.destination, sizeof chosen.destination);
  std::memcpy(chosen.description, written.description, sizeof chosen.description);
  if (written.settings) chosen.settings = written.settings;
}

}  // namespace talvenor::disp

// Before the choices are read there is nothing to restore: reading them
// restores the setting as it is then.
int32_t TVD_LoadPrintSettings(TVD_Display *display) {
  if (!display || !display->printsetup.printers) return 1;
  TVD_Display &d = *display;
  SavedChoice saved;
  if (!readSetting(d.app, saved)) return 1;
  for (void *node = TV_FirstNode(d.printsetup.printers); node; node = TV_NextNode(node)) {
    TVD_PrinterEntry &entry = *entryOf(node);
    if (!matches(entry, saved.driver.c_str(), saved.destination.c_str(), saved.description.c_str())) continue;
    void *settings = newSettings(d, entry);
    // A matching entry whose driver gives no settings is passed over, and a later match may still
    // be taken. With none the record stays as it was; the function answers 1 either way.
    if (!settings) continue;
    // The entry takes the settings first, because choose copies the pointer from the entry.
    takeSettings(d, entry, settings);
    choose(d, entry);
    break;
  }
  return 1;
}

int32_t TVD_SavePrintSettings(TVD_Display *display) {
  // Without settings there is no complete choice to keep, and that counts as success: callers
  // cannot tell it from a save that was done.
  if (!display || !display->printerdrivers || !display->printsetup.settings) return 1;
  const TVD_PrinterChoice &chosen = display->printsetup;
  // Two stores belong together: this key names the printer, and the driver then saves the
  // printer's settings under keys of its own.
  writeSetting(display->app, chosen.drivername, chosen.destination, chosen.description);
  std::vector<TagItem> tags = driverTags(chosen.drivername, chosen.destination, chosen.description);
  tags.push_back({DRVTAG_Settings, word(chosen.settings)});
  showgui(*display, TVD_SHOWGUI_SAVE, std::move(tags));
  return 1;
}

// =========================================================== page formats

int32_t setup_pmpageformat(TVD_Display *display, TVD_PageFormat **format) {
  if (!format) return 0;
  // An unusable format is freed and made anew rather than repaired, so a caller's format must come
  // from TV_MAlloc. The pointer may change here, and callers must read it again afterwards.
  if (*format && !usable(**format)) {
    TV_MFree(*format);
    *format = nullptr;
  }
  if (*format) return 1;
  *format = newPageFormat(appOf(display));
  if (!*format) return 0;
  defaultPage(**format);
  return 1;
}

// The block holds the text without a terminator, so its length is part of the result: without a
// place for the size nothing is saved. The caller owns the block; a failure gives NULL and a size
// of 0.
void *TVD_SavePrintSetup(TVD_PrintSetup *setup, uint32_t *size) {
  if (size) *size = 0;
  if (!setup || !setup->pageformat || !size) return nullptr;
  const std::string text = flatten(*setup->pageformat);
  void *block = TV_MAlloc(setup->display ? setup->display->app : nullptr, text.size());
  if (!block) return nullptr;
  std::memcpy(block, text.data(), text.size());
  *size = static_cast<uint32_t>(text.size());
  return block;
}

TVD_PrintSetup *TVD_LoadPrintSetup(TVD_Display *display, const void *data, uint32_t size) {
  apphandle app = appOf(display);
  auto *setup = static_cast<TVD_PrintSetup *>(TV_MAlloc(app, sizeof(TVD_PrintSetup)));
  if (!setup) return nullptr;
  *setup = TVD_PrintSetup{display, nullptr};
  // A lack of memory for the format still returns the record, with a NULL format that a later
  // setup_pmpageformat can fill. NULL comes back only when the record itself cannot be made.
  if (!setup_pmpageformat(display, &setup->pageformat)) return setup;
  if (data && size && !unflatten(std::string_view(static_cast<const char *>(data), size), *setup->pageformat))
    TV_dprintf(app, "print setup: the stored page format does not read, the default stands\n");
  return setup;
}

// Frees the page format too. A print record made from this setup borrows that format, so it must
// not be used for its pages after this.
void TVD_FreePrintSetup(TVD_PrintSetup *setup) {
  if (!setup) return;
  TV_MFree(setup->pageformat);
  TV_MFree(setup);
}

// ========================================================= print records

void TVD_FreePrint(TVD_Print *print) {
  if (!print) return;
  // The format belongs to the record only when the requester made it for lack of a print setup;
  // otherwise the setup frees it.
  if (print->ownformat) TV_MFree(print->pageformat);
  TV_MFree(print);
}

uintptr_t TVD_GetPrintAttrTag(TVD_Print *print, uint32_t tag) {
  if (!print) return 0;
  const TVD_PrintSettings &s = print->settings;
  // A range without an end runs to the last page: it still starts where it
  // says, and is the whole document only when that is the first page.
  const bool openEnd = s.lastpage <= 0 || s.lastpage > TVD_ALLPAGES_ABOVE;
  // From page 3 without an end, the answers are FirstPage 3 and LastPage 0; from page 1 without an
  // end both are 0, the whole document; pages 1 to 5 answer 1 and 5.
  const bool allPages = openEnd && s.firstpage <= 1;
  switch (tag) {
    case PRINTATTR_Color: return 1;
    case PRINTATTR_Copies: return s.copies;
    case PRINTATTR_FirstPage: return allPages ? 0 : static_cast<uintptr_t>(s.firstpage);
    case PRINTATTR_LastPage: return openEnd ? 0 : static_cast<uintptr_t>(s.lastpage);
    case PRINTATTR_Collate: return s.collate;
    case PRINTATTR_Duplex: return s.duplex ? 1 : 0;
    default: return 0;
  }
}

int32_t TVD_GetPrintAttrA(TVD_Print *print, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (!item->ti_Data) continue;
    // A NULL record answers 0 to each attribute, and the zeros are still stored at the caller's
    // addresses.
    const uintptr_t value = TVD_GetPrintAttrTag(print, item->ti_Tag);
    switch (item->ti_Tag) {
      case PRINTATTR_Color:
      case PRINTATTR_Copies:
      case PRINTATTR_Collate:
      // The width is part of the interface: callers give the address of a 16-bit variable for
      // these four and of a 32-bit one for the page numbers.
      case PRINTATTR_Duplex: store(item->ti_Data, static_cast<uint16_t>(value)); break;
      case PRINTATTR_FirstPage:
      case PRINTATTR_LastPage: store(item->ti_Data, static_cast<int32_t>(value)); break;
      default: break;
    }
  }
  return 1;
}

// The parentheses keep a function-like macro of the same name from expanding in this definition.
int32_t(TVD_GetPrintAttr)(TVD_Print *print, ...) {
  COLLECT_TAGS(tags, print, print && print->display ? print->display->app : nullptr, "TVD_GetPrintAttr");
  return TVD_GetPrintAttrA(print, tags);
}

// =============================================================== spooling

namespace talvenor::disp {

// On success o.file is open on a new file and o.spoolpath names it; on failure the path is empty
// and the user has seen the error.
bool makeSpoolFile(TVD_Output &o) {
  o.spoolpath[0] = 0;
  char name[16];
  char path[TVD_SPOOLPATH_SIZE] = {};
  for (int n = 0; n < kSpoolNames; ++n) {
    if (n == kSpoolWarnAfter) {
      char *folder = createspecialpath(o.app, FOLDER_TEMPORARY);
      alert(o, kAlertWarning, kSpoolWarning, kSpoolWarningButtons, {folder ? folder : ""});
      TV_FreePath(folder);
    }
    std::snprintf(name, sizeof name, "tvps%d", n);
    // A name whose path cannot be built is skipped; if that holds for each of them, the loop runs
    // out and the error below is shown.
    if (!TV_MakePathAH(o.app, FOLDER_TEMPORARY, name, path, sizeof path)) continue;
    const Spool made = createSpool(path);
    if (made == Spool::Taken) continue;
    if (made == Spool::Failed) break;
    // Set before the file is opened, because discardSpoolFile removes only what spoolpath names:
    // if the open fails, the empty file just created is deleted again.
    TV_strncpy(o.spoolpath, path, TVD_SPOOLPATH_SIZE - 1);
    o.file = TV_OpenFileA(o.app, o.spoolpath, OSFILE_MODE_UPDATE, nullptr);
    if (o.file) return true;
    discardSpoolFile(o);
    break;
  }
  // Reached when creating or opening a file failed and when the names ran out.
  alert(o, kAlertError, kSpoolError, kSpoolErrorButtons, {path});
  return false;
}

// Only a spool file is the output's own: an EPS output writes into its
// caller's file.
void discardSpoolFile(TVD_Output &o) {
  // The path is the mark of ownership. It is cleared at the end, so a second call does nothing.
  if (!o.spoolpath[0]) return;
  TV_CloseFile(o.file);
  o.file = nullptr;
  unlink(o.spoolpath);
  o.spoolpath[0] = 0;
}

// Width and height come back already turned for landscape; the flag only reports it, and a caller
// must not swap them again. Without a record or a usable format the default page is given.
void printRecordPage(const TVD_Print *print, uint16_t &landscape, COORD &width, COORD &height) {
  TVD_PageFormat format{};
  if (print && print->pageformat && usable(*print->pageformat))
    format = *print->pageformat;
  else
    defaultPage(format);
  landscape = format.orientation == TVD_LANDSCAPE ? 1 : 0;
  pageSize(format, width, height);
}

}  // namespace talvenor::disp

namespace {

// The PostScript driver's own choice names no queue: its jobs go to the
// default one.
std::string queueFor(const char *destination) {
  // Without CUPS, or when it knows neither the destination nor a default queue, the name given
  // comes back unchanged, so the result is no proof that the queue exists.
  const Cups *cups = ::cups();
  if (!cups) return destination;
  cups_dest_t *dests = nullptr;
  const int count = cups->getDests(&dests);
  const cups_dest_t *dest = cups->getDest(destination, nullptr, count, dests);
  if (!dest) dest = cups->getDest(nullptr, nullptr, count, dests);
  // Copied into a string before freeDests releases the names.
  std::string queue = dest ? dest->name : destination;
  cups->freeDests(count, dests);
  return queue;
}

}  // namespace

// The job goes to CUPS by its file, with its title and copies as data; the
// spool file goes whether or not CUPS took it. A refusal is shown here, as
// the close that sends the job has no result to give it back by. A spool
// file whose last bytes the disk refused is never sent: the printer would
// print a cut job.
int32_t sendprintfile(TVD_Output *output) {
  TVD_Output &o = *output;
  // The flush result is taken before the close, since it alone decides whether the file may be
  // sent. The reason is then preset for the case that CUPS is never asked.
  const bool spooled = TV_FlushFile(o.file) != 0;
  TV_CloseFile(o.file);
  o.file = nullptr;
  std::string queue = o.display->printsetup.destination;
  int job = 0;
  const char *reason = spooled ? "CUPS is not installed" : "the spool file could not be written whole";
  if (const Cups *cups = spooled ? ::cups() : nullptr) {
    cups_option_t *options = nullptr;
    int count = 0;
    // One copy is what CUPS prints unasked, so the option goes along only from two up.
    if (o.copies >= 2) {
      char copies[8];
      std::snprintf(copies, sizeof copies, "%u", unsigned(o.copies));
      count = cups->addOption("copies", copies, count, &options);
    }
    // Replaces the destination by the queue really used, so that the refusal below names that one.
    queue = queueFor(o.display->printsetup.destination);
    job = cups->printFile(queue.c_str(), o.spoolpath, o.jobtitle, count, options);
    cups->freeOptions(count, options);
    // printFile answers 0 for a refusal and a job number otherwise; only on a refusal is the CUPS
    // text wanted.
    if (!job) reason = cups->lastErrorString();
  }
  if (!job) {
    const char *destination = queue.c_str();
    TV_dprintf(o.app, "sendprintfile: %s refused the job: %s\n", destination, reason ? reason : "");
    alert(o, kAlertError, kRefused, kRefusedButtons, {destination, reason ? reason : ""});
  }
  // The file can go at once, because printFile has passed its contents on by the time it returns.
  unlink(o.spoolpath);
  o.spoolpath[0] = 0;
  return job ? 1 : 0;
}

// ===================================================== print requesters

namespace {

constexpr uint16_t kSetupRequester = 1001;
// The ids of the buttons that end the requester, kept in SetupState::ended. Only the first two
// accept; kCancel and a 0 left by an end without a button both drop the changes.
constexpr uint16_t kAcceptAndKeep = 1, kAccept = 2, kCancel = 3;
constexpr uint16_t kOptionsPane = 5, kLoadButton = 8, kSaveButton = 9, kPrinterList = 10;
constexpr uint16_t kDefaultUnit = 1;

// The printer setup requester's own record, its user pointer.
struct SetupState {
  // The record lives on the stack of runSetupRequester and the requester's user pointer leads the
  // callback to it, so the requester must be freed before that function returns.
  TVD_Display *display;
  WindowHandle *requester;
  WindowHandle *options;  // the driver's sub-requester in the pane, or NULL
  uint16_t hunit, vunit;
  int32_t selected;  // list position; -1 when none
  uint16_t ended;    // the button that ended the requester
  // The driver type and the three names below describe the printer whose options are shown. They
  // are copies, and reach the display's choice only through acceptSetup.
  uint16_t type;
  char driver[TVD_PRINTERNAME_SIZE];
  char destination[TVD_PRINTERNAME_SIZE];
  char description[TVD_DESCRIPTION_SIZE];
};

std::vector<TagItem> stateTags(const SetupState &state) {
  // The tags point into the state's own arrays, so a list must be used before those names change;
  // callers build a new one after changing them.
  std::vector<TagItem> tags = driverTags(state.driver, state.destination, state.description);
  tags.insert(tags.end(),
              {{DRVTAG_Window, word(state.requester)}, {DRVTAG_HUnit, state.hunit}, {DRVTAG_VUnit, state.vunit}});
  return tags;
}

TVD_PrinterEntry *selectedEntry(const SetupState &state) {
  return state.selected < 0 ? nullptr : entryOf(TV_FindNodePos(state.display->printsetup.printers, state.selected));
}

// Settings read from the options but not yet accepted wait in the entry's user data, apart from
// entry.settings, so that a cancel can drop them and leave the old ones in force.
void *unaccepted(const TVD_PrinterEntry &entry) {
  return reinterpret_cast<void *>(TV_GetNodeAttr(const_cast<TVD_PrinterEntry *>(&entry), NODEATTR_UserData));
}

// Overwrites the pointer without freeing: the settings held before must have been freed or moved
// into the entry.
void setUnaccepted(TVD_PrinterEntry &entry, void *settings) {
  TV_SetNodeAttr(&entry, NODEATTR_UserData, word(settings), TAG_END);
}

// New settings read from the options shown. The driver reads its controls
// inside the main requester, which lends it the options' user pointer.
void *readOptions(SetupState &state, std::vector<TagItem> tags) {
  const uintptr_t own = TV_GetReqWinAttr(state.requester, WINATTR_UserPointer);
  TV_SetReqWinAttr(state.requester, WINATTR_UserPointer, TV_GetReqWinAttr(state.options, WINATTR_UserPointer), TAG_END);
  tags.insert(tags.end(), {{DRVTAG_SubRequester, word(state.requester)}, {DRVTAG_Window, word(state.requester)}});
  void *settings = reinterpret_cast<void *>(showgui(*state.display, TVD_SHOWGUI_READ, std::move(tags)));
  // The own pointer must be back before the next message, because printprefs_callback finds its
  // SetupState through it.
  TV_SetReqWinAttr(state.requester, WINATTR_UserPointer, own, TAG_END);
  return settings;
}

// The options read into new settings for the selected printer, which keeps
// them until the requester is accepted.
void *saveprefdata(SetupState &state) {
  // The entry owns what is returned, so callers must not free it. Earlier unaccepted settings are
  // freed first; should the driver read none, the user data is left NULL and entry.settings counts
  // again.
  TVD_PrinterEntry *entry = selectedEntry(state);
  if (!entry || !state.options) return nullptr;
  if (void *old = unaccepted(*entry)) {
    freeSettings(*state.display, *entry, old);
    setUnaccepted(*entry, nullptr);
  }
  void *settings = readOptions(state, driverTags(*entry));
  setUnaccepted(*entry, settings);
  return settings;
}

void dropOptions(SetupState &state) {
  if (!state.options) return;
  // The window leaves the requester's pane before the driver frees it. The state must still name
  // the driver that made it, so this comes before any change of the printer in the state.
  TV_RemSubRequester(state.requester, kOptionsPane);
  std::vector<TagItem> tags = stateTags(state);
  tags.push_back({DRVTAG_SubRequester, word(state.options)});
  showgui(*state.display, TVD_SHOWGUI_FREEGUI, std::move(tags));
  state.options = nullptr;
}

// The options of the printer now selected, in place of the last one's,
// whose values the printer keeps until the requester ends.
void update_printsetup(SetupState &state) {
  // Saving and dropping come before the new position is read: both work on the printer selected
  // until now, and after the change the values would be filed under the wrong one.
  if (state.options) {
    saveprefdata(state);
    dropOptions(state);
  }
  state.selected = static_cast<int32_t>(TV_GetReqObjAttr(state.requester, kPrinterList, CTRLATTR_Current));
  void *settings = nullptr;
  if (const TVD_PrinterEntry *entry = selectedEntry(state)) {
    state.type = entry->drivertype;
    TV_strncpy(state.driver, entry->drivername, TVD_PRINTERNAME_SIZE - 1);
    TV_strncpy(state.destination, entry->destination, TVD_PRINTERNAME_SIZE - 1);
    TV_strncpy(state.description, entry->hasdescription ? entry->description : "", TVD_DESCRIPTION_SIZE - 1);
    // Unaccepted values win over the entry's own, so going from one printer to another and back
    // shows the changes made the first time.
    settings = unaccepted(*entry) ? unaccepted(*entry) : entry->settings;
  } else {
    // With nothing selected the PostScript driver shows its options without a destination. The
    // options cannot be accepted this way, as saveprefdata needs a selected entry.
    TV_strncpy(state.driver, kPostScriptDriver, TVD_PRINTERNAME_SIZE - 1);
    state.destination[0] = state.description[0] = 0;
  }
  std::vector<TagItem> tags = stateTags(state);
  if (settings) tags.push_back({DRVTAG_Settings, word(settings)});
  auto *options = reinterpret_cast<WindowHandle *>(showgui(*state.display, TVD_SHOWGUI_CREATE, std::move(tags)));
  if (options && TV_AddSubRequester(state.requester, options, kOptionsPane)) {
    state.options = options;
  } else if (options) {
    // The window could not be placed in the pane but is still the driver's to free. dropOptions
    // frees only what state.options holds, so it is set for that moment.
    state.options = options;
    dropOptions(state);
  }
}

// Loading and saving printer settings files ask for a file first.
int32_t askSettingsFile(SetupState &state, uint16_t button);

int32_t printprefs_callback(WinMsg *msg) {
  auto *state = reinterpret_cast<SetupState *>(TV_GetReqWinAttr(msg->window, WINATTR_UserPointer));
  if (!state) return 0;
  if (msg->type == WINMSG_CONTROL) {
    switch (msg->id) {
      case kAcceptAndKeep:
      case kAccept:
      // -1 ends the requester. These buttons are not passed on to the driver's callback; its
      // controls are read afterwards by acceptSetup.
      case kCancel: state->ended = msg->id; return -1;
      case kLoadButton:
      case kSaveButton:
        // The options may have been replaced, so the driver's callback below gets the message as
        // an opening one instead of a click on a button it does not know.
        if (askSettingsFile(*state, msg->id)) msg->type = WINMSG_OPEN;
        break;
      case kPrinterList:
        // Choosing the printer already shown changes nothing; without the test its options would
        // be torn down and built again.
        if (static_cast<int32_t>(TV_GetReqObjAttr(state->requester, kPrinterList, CTRLATTR_Current)) !=
            state->selected) {
          update_printsetup(*state);
          msg->type = WINMSG_OPEN;
        }
        break;
      default: break;
    }
  }
  if (!state->options) return 0;
  auto callback = reinterpret_cast<TV_WinFunc>(TV_GetReqWinAttr(state->options, WINATTR_Callback));
  if (!callback) return 0;
  WindowHandle *window = msg->window;
  // The driver's callback expects its own window in the message, so it is put there for the call
  // and the requester's put back after. state->options is read only now, as update_printsetup may
  // have changed it.
  msg->window = state->options;
  const int32_t answer = callback(msg);
  msg->window = window;
  return answer;
}

// ------------------------------------------------- printer settings files

constexpr uint16_t kFileNameTable = 102;
constexpr int32_t kSettingsTitle = 1, kLoadLabel = 2, kSaveLabel = 3, kSettingsFileName = 1;
constexpr int32_t kDriverKeys = 10;  // the drivers' own keys "SETOUTPUT1" to "SETOUTPUT10"
constexpr size_t kSettingsPathSize = 256;

// Number 3 gives "SETOUTPUT3". The plain key, which names the printer, is not one of these.
std::string driverKey(int32_t number) { return kSettingKey + std::to_string(number); }

// The file the user names in the desktop's file dialog; empty when
// cancelled.
std::string chooseSettingsFile(const SetupState &state, bool save) {
  const TVD_Display &d = *state.display;
  char path[kSettingsPathSize] = "";
  char name[kSettingsPathSize] = "";
  if (const char *offered = TV_GetStringRH(d.app, d.rsrc, kFileNameTable, kSettingsFileName))
    TV_strncpy(name, offered, sizeof name - 1);
  const char *title = TV_GetStringRH(d.app, d.rsrc, kStringTable, kSettingsTitle);
  const char *action = TV_GetStringRH(d.app, d.rsrc, kStringTable, save ? kSaveLabel : kLoadLabel);
  const char *chosen =
      TV_FileRequester(d.app, save ? FILEREQ_SAVE : FILEREQ_OPEN, path, static_cast<int32_t>(sizeof path),
                       FILEREQ_Title, title, FILEREQ_OKText, action, FILEREQ_File, name, FILEREQ_FileSize,
                       static_cast<int32_t>(sizeof name), FILEREQ_Window, state.requester, TAG_END);
  // The requester writes the file into path; its return value only tells a choice from a cancel.
  return chosen ? std::string(path) : std::string();
}

// Which of the drivers' numbered keys a settings file holds; false when it
// does not read as one.
bool heldDriverKeys(const std::string &path, std::array<bool, kDriverKeys + 1> &held) {
  // The file is read into a list of its own, so looking into it leaves the running program's
  // settings untouched.
  List *file = OS_CreateListA(nullptr);
  if (!file) return false;
  const bool read = OS_AppendPreferenceFile(file, path.c_str()) != 0;
  // Indexed by key number from 1 to 10, with element 0 unused. A file that did not read leaves
  // each of them false.
  for (int32_t number = 1; number <= kDriverKeys; ++number)
    held[number] = read && OS_GetPreferenceItem(file, driverKey(number).c_str(), nullptr, nullptr);
  OS_ClearPreferenceList(file);
  OS_DestroyList(file);
  return read;
}

// The printer a loaded file names becomes the selected one, with its
// driver's options showing the file's settings.
void showLoadedChoice(SetupState &state) {
  TVD_Display &d = *state.display;
  SavedChoice saved;
  // Works only while the loaded file is in force, since both this and the driver's new settings
  // below come from the program's settings; the caller must have dropped the old options before
  // the names here are overwritten.
  readSetting(d.app, saved);
  TV_strncpy(state.driver, saved.driver.c_str(), TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(state.destination, saved.destination.c_str(), TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(state.description, saved.description.c_str(), TVD_DESCRIPTION_SIZE - 1);
  int32_t position = 0;
  for (void *node = TV_FirstNode(d.printsetup.printers); node; node = TV_NextNode(node), ++position) {
    const TVD_PrinterEntry &entry = *entryOf(node);
    if (!matches(entry, state.driver, state.destination, state.description)) continue;
    // Set before the list control is moved: a message about that move then finds the position
    // unchanged, and printprefs_callback does not build the options a second time.
    state.selected = position;
    state.type = entry.drivertype;
    TV_SetReqObjAttr(state.requester, kPrinterList, CTRLATTR_Current, static_cast<uintptr_t>(position), TAG_END);
    break;
  }
  void *settings = reinterpret_cast<void *>(showgui(d, TVD_SHOWGUI_NEW, stateTags(state)));
  std::vector<TagItem> tags = stateTags(state);
  if (settings) tags.push_back({DRVTAG_Settings, word(settings)});
  auto *options = reinterpret_cast<WindowHandle *>(showgui(d, TVD_SHOWGUI_CREATE, std::move(tags)));
  if (options) {
    state.options = options;
    if (!TV_AddSubRequester(state.requester, options, kOptionsPane)) dropOptions(state);
  }
  // These settings belong to no entry, so they are freed here. What the controls show becomes an
  // entry's settings only when saveprefdata reads it.
  if (settings) {
    tags = stateTags(state);
    tags.push_back({DRVTAG_Settings, word(settings)});
    showgui(d, TVD_SHOWGUI_FREE, std::move(tags));
  }
}

// The drivers' numbered keys that the file lacks go from the program's
// settings, so that no driver takes settings the file does not hold. A
// file that does not read changes nothing.
bool loadSettingsFile(SetupState &state) {
  TVD_Display &d = *state.display;
  // Keeps the edits of the printer shown up to now, whose options are about to be replaced. They
  // stay kept when the file choice is cancelled.
  saveprefdata(state);
  const std::string path = chooseSettingsFile(state, false);
  if (path.empty()) return false;
  std::array<bool, kDriverKeys + 1> held{};
  // The file is checked before it is loaded, so a wrong one is turned away while the settings and
  // the options shown are still as they were.
  if (!heldDriverKeys(path, held)) {
    TV_dprintf(d.app, "print setup: %s is no settings file, nothing loaded\n", path.c_str());
    return false;
  }
  if (!TV_LoadTempSettings(d.app, path.c_str())) return false;
  // Done after the load and before the driver is asked: a file holding only "SETOUTPUT1" would
  // otherwise leave the program's keys 2 to 10 to be read as if they came from it.
  for (int32_t number = 1; number <= kDriverKeys; ++number)
    if (!held[number]) TV_DeleteAppArg(d.app, driverKey(number).c_str());
  dropOptions(state);
  showLoadedChoice(state);
  // The temporary settings are released only after showLoadedChoice, whose driver calls read from
  // them.
  TV_FreeTempSettings(d.app);
  return true;
}

// The printer keys of the running program ("SETOUTPUT" and the drivers'
// numbered ones), put back as they were once a settings file is written:
// every key set while temporary settings are loaded reaches the running
// settings too, and writing a file chooses nothing for the program.
class RunningPrinterKeys {
 public:
  explicit RunningPrinterKeys(apphandle app) : app_(app) {
    // Number 0 stands for the plain "SETOUTPUT", so eleven keys are remembered, absent ones with
    // no words.
    for (int32_t number = 0; number <= kDriverKeys; ++number) {
      Key key{number ? driverKey(number) : std::string(kSettingKey), {}};
      key.words = wordsOf(key.name);
      keys_.push_back(std::move(key));
    }
  }
  // A copy would put the keys back a second time when it is destroyed, perhaps over a newer
  // choice.
  RunningPrinterKeys(const RunningPrinterKeys &) = delete;
  RunningPrinterKeys &operator=(const RunningPrinterKeys &) = delete;
  ~RunningPrinterKeys() {
    for (const Key &key : keys_) {
      // Only keys that changed are written. One the program did not have before is deleted, since
      // setting it to no words would not be the same as its absence.
      if (wordsOf(key.name) == key.words) continue;
      if (key.words.empty()) {
        TV_DeleteAppArg(app_, key.name.c_str());
        continue;
      }
      std::vector<const char *> words;
      for (const std::string &word : key.words) words.push_back(word.c_str());
      // The stored words begin with the key's own name, as TV_GetAppArgCV gave them, which is the
      // form TV_SetAppArgCV takes.
      TV_SetAppArgCV(app_, static_cast<int32_t>(words.size()), words.data());
    }
  }

 private:
  struct Key {
    std::string name;
    std::vector<std::string> words;  // empty: the program has no such key
  };
  std::vector<std::string> wordsOf(const std::string &name) const {
    int32_t count = 0;
    char **words = nullptr;
    std::vector<std::string> out;
    if (TV_GetAppArgCV(app_, name.c_str(), &count, &words) && words)
      for (int32_t i = 0; i < count; ++i) out.emplace_back(words[i] ? words[i] : "");
    return out;
  }

  apphandle app_;
  std::vector<Key> keys_;
};

// The file gets the printer shown and what its options hold, in the
// driver's own keys; the running program's settings stay as they were.
bool saveSettingsFile(SetupState &state) {
  TVD_Display &d = *state.display;
  const std::string path = chooseSettingsFile(state, true);
  if (path.empty()) return false;
  // Made before the temporary settings are loaded and destroyed on return, after they are freed,
  // so the old keys go back into the running settings and not into the file.
  const RunningPrinterKeys running(d.app);
  if (!TV_LoadTempSettings(d.app, path.c_str())) return false;
  // Read without touching the entry's unaccepted settings; this function owns the result and frees
  // it below.
  void *settings =
      state.options ? readOptions(state, driverTags(state.driver, state.destination, state.description)) : nullptr;
  writeSetting(d.app, state.driver, state.destination, state.description);
  std::vector<TagItem> tags = stateTags(state);
  tags.push_back({DRVTAG_Settings, word(settings)});
  // Passes a copy, because showgui appends its closing pairs and the same list is needed again to
  // free the settings.
  if (settings) showgui(d, TVD_SHOWGUI_SAVE, tags);
  // Comes after the printer's key and the driver's keys are set; either one set later would be
  // missing from the file.
  const bool saved = TV_SaveTempSettings(d.app, path.c_str()) != 0;
  if (settings) showgui(d, TVD_SHOWGUI_FREE, std::move(tags));
  TV_FreeTempSettings(d.app);
  if (!saved) TV_dprintf(d.app, "print setup: %s could not be written\n", path.c_str());
  return saved;
}

int32_t askSettingsFile(SetupState &state, uint16_t button) {
  // A 1 makes the callback pass the click on to the driver's options as an opening message.
  return (button == kLoadButton ? loadSettingsFile(state) : saveSettingsFile(state)) ? 1 : 0;
}

// Settings read but not accepted go back to their drivers.
void dropUnaccepted(SetupState &state) {
  for (void *node = TV_FirstNode(state.display->printsetup.printers); node; node = TV_NextNode(node)) {
    TVD_PrinterEntry &entry = *entryOf(node);
    if (void *settings = unaccepted(entry)) {
      freeSettings(*state.display, entry, settings);
      setUnaccepted(entry, nullptr);
    }
  }
}

// Every printer takes the settings read for it; the display's choice
// follows a printer whose old settings it held.
void acceptUnaccepted(SetupState &state) {
  TVD_Display &d = *state.display;
  for (void *node = TV_FirstNode(d.printsetup.printers); node; node = TV_NextNode(node)) {
    TVD_PrinterEntry &entry = *entryOf(node);
    void *settings = unaccepted(entry);
    if (!settings) continue;
    // Must come before the free, while the two pointers can still be compared; otherwise the
    // display would keep the address of freed settings.
    if (d.printsetup.settings == entry.settings) d.printsetup.settings = settings;
    freeSettings(d, entry, entry.settings);
    entry.settings = settings;
    // With the user data cleared a second run finds nothing to do, which runSetupRequester relies
    // on when it calls this after acceptSetup.
    setUnaccepted(entry, nullptr);
  }
}

void acceptSetup(SetupState &state) {
  TVD_Display &d = *state.display;
  if (!state.options) return;
  // The controls are read one last time, so the options must still exist: runSetupRequester drops
  // them only afterwards. Without settings the display's choice stays as it was.
  void *settings = saveprefdata(state);
  if (!settings) return;
  // Moves the settings just read into their entry, which owns them from here on; the choice below
  // borrows the same pointer.
  acceptUnaccepted(state);
  TVD_PrinterChoice &chosen = d.printsetup;
  chosen.settings = settings;
  chosen.drivertype = state.type;
  TV_strncpy(chosen.drivername, state.driver, TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(chosen.destination, state.destination, TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(chosen.description, state.description, TVD_DESCRIPTION_SIZE - 1);
  // Kept: written into the settings file itself, not only the running
  // program's settings.
  const bool keep = state.ended == kAcceptAndKeep && TV_LoadTempSettings(d.app, nullptr);
  // Runs for both accepting buttons. With kAccept only the running program's settings change; with
  // the other, the keys also land in the temporary settings that are written out next.
  TVD_SavePrintSettings(&d);
  if (keep) {
    TV_SaveTempSettings(d.app, nullptr);
    TV_FreeTempSettings(d.app);
  }
}

int32_t chosenPosition(const TVD_Display &d) {
  int32_t position = 0;
  for (void *node = TV_FirstNode(d.printsetup.printers); node; node = TV_NextNode(node), ++position) {
    const TVD_PrinterEntry &entry = *entryOf(node);
    if (sameText(entry.drivername, d.printsetup.drivername) && sameText(entry.destination, d.printsetup.destination))
      return position;
  }
  // Goes into the list control as "none selected"; update_printsetup reads it back as a negative
  // position.
  return -1;
}

int32_t runSetupRequester(TVD_Display &d, const TagItem *tags) {
  if (!d.printerdrivers) return 0;
  WindowHandle *requester = TV_CreateRequesterRH(d.app, d.rsrc, kSetupRequester);
  if (!requester) return 0;
  SetupState state{};
  state.display = &d;
  state.requester = requester;
  state.hunit = static_cast<uint16_t>(tagData(tags, PRTTAG_HUnit, kDefaultUnit));
  state.vunit = static_cast<uint16_t>(tagData(tags, PRTTAG_VUnit, kDefaultUnit));
  state.selected = -1;
  if (auto *parent = tagPointer<WindowHandle>(tags, PRTTAG_Parent))
    TV_SetReqWinAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  TV_SetReqWinAttr(requester, WINATTR_UserPointer, &state, TAG_END);
  // Widened with its sign first, so that -1 fills the whole word and reads as -1 again when cut to
  // 32 bits.
  TV_SetReqObjAttr(requester, kPrinterList, CTRLATTR_Items, d.printsetup.printers, CTRLATTR_Current,
                   static_cast<uintptr_t>(static_cast<intptr_t>(chosenPosition(d))), TAG_END);
  // Shows the present printer's options before the requester runs. The user pointer and the list
  // must be in place by then, as the selection is read from the list control.
  update_printsetup(state);
  TV_DoRequester(requester, printprefs_callback, 0);
  const bool accepted = state.ended == kAcceptAndKeep || state.ended == kAccept;
  if (accepted) {
    acceptSetup(state);
    // acceptSetup stops early when the last printer shows no options or gives no settings; what
    // was read for other printers is still taken here.
    acceptUnaccepted(state);
  } else {
    dropUnaccepted(state);
  }
  // After acceptance, which reads these controls, and before the requester that holds them is
  // freed.
  dropOptions(state);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

// Accepted, the page setup prints through the PostScript driver on the
// default CUPS queue.
int32_t runPageSetup(TVD_Display &d, TVD_PrintSetup &setup, const TagItem *tags) {
  if (!setup_pmpageformat(&d, &setup.pageformat)) return 0;
  // The dialog works on the setup's own format. On a cancel the display's choice is left alone, as
  // the printer is written only below.
  if (!runPageSetupDialog(d, tagPointer<WindowHandle>(tags, PRTTAG_Parent), *setup.pageformat)) return 0;
  d.printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
  TV_strncpy(d.printsetup.drivername, kPostScriptDriver, TVD_PRINTERNAME_SIZE - 1);
  const std::string queue = queueFor("");
  TV_strncpy(d.printsetup.destination, queue.c_str(), TVD_PRINTERNAME_SIZE - 1);
  return 1;
}

}  // namespace

int32_t TVD_PrintSetupRequesterA(TVD_Display *display, const TagItem *tags) {
  if (!display) return 0;
  // Page setup does not list the printers. The driver name it writes into the record is kept
  // later, because readPrinterChoices lets a choice written before the listing stand.
  if (auto *setup = tagPointer<TVD_PrintSetup>(tags, PRTTAG_PrintSetup)) return runPageSetup(*display, *setup, tags);
  talvenor::disp::readPrinterChoices(*display);
  return runSetupRequester(*display, tags);
}

int32_t(TVD_PrintSetupRequester)(TVD_Display *display, ...) {
  COLLECT_TAGS(tags, display, appOf(display), "TVD_PrintSetupRequester");
  return TVD_PrintSetupRequesterA(display, tags);
}

TVD_Print *TVD_PrintRequesterA(TVD_Display *display, const TagItem *tags) {
  if (!display || !display->printerdrivers) return nullptr;
  TVD_PageFormat *format = nullptr;
  auto *setup = tagPointer<TVD_PrintSetup>(tags, PRTTAG_PrintSetup);
  // The setup's format is borrowed, made first if it has none. Only without a setup is one
  // allocated here, and ownformat then tells TVD_FreePrint to free it.
  if (setup && setup_pmpageformat(display, &setup->pageformat)) format = setup->pageformat;
  TVD_PageFormat *own = nullptr;
  if (!format) {
    if (!setup_pmpageformat(display, &own)) return nullptr;
    format = own;
  }
  TVD_PrintSettings settings{};
  settings.copies = 1;
  if (const auto *name = tagPointer<const char>(tags, PRTTAG_JobName))
    TV_strncpy(settings.jobname, name, TVD_JOBNAME_SIZE - 1);
  // A last page of 0 or no tag leaves both numbers at 0, which reads as the whole document. A last
  // page of 5 without a first one gives 1 to 5.
  if (const auto last = static_cast<int32_t>(tagData(tags, PRTTAG_LastPage))) {
    settings.firstpage = static_cast<int32_t>(tagData(tags, PRTTAG_FirstPage, 1));
    settings.lastpage = last;
  }
  auto *print = static_cast<TVD_Print *>(TV_MAlloc(display->app, sizeof(TVD_Print)));
  // The record is allocated before the dialog opens, so a lack of memory shows before the user has
  // answered and not after. On a cancel a format made here is freed, while a setup keeps its own.
  if (!print || !runPrintDialog(*display, tagPointer<WindowHandle>(tags, PRTTAG_Parent), *format, settings)) {
    TV_MFree(print);
    TV_MFree(own);
    return nullptr;
  }
  *print = TVD_Print{display, format, settings, static_cast<uint16_t>(own ? 1 : 0)};
  return print;
}

TVD_Print *(TVD_PrintRequester)(TVD_Display *display, ...) {
  COLLECT_TAGS(tags, display, appOf(display), "TVD_PrintRequester");
  return TVD_PrintRequesterA(display, tags);
}

// ====================================================== output defaults

namespace {

void defaultScreens(uintptr_t where) {
  auto *screens = reinterpret_cast<TVD_ScreenRequest *>(where);
  // The caller's array must have room for TVD_DEFAULTSCREENS entries, as all of them are written.
  if (!screens) return;
  for (int i = 0; i < TVD_DEFAULTSCREENS; ++i) screens[i] = {1, 1, kScreenFrequency, kScreenAngles[i]};
}

void copyName(uintptr_t where, const char *name) {
  // The caller's buffer must hold TVD_PRINTERNAME_SIZE bytes; the size is not passed and cannot be
  // checked.
  if (where) TV_strncpy(reinterpret_cast<char *>(where), name, TVD_PRINTERNAME_SIZE - 1);
}

// The page of a print setup, without a driver.
int32_t pageSetupDefaults(TVD_Display &d, const TVD_PrintSetup &setup, const TagItem *tags) {
  // Works on a copy, so that a query never fills in or changes the caller's setup.
  TVD_PageFormat format{};
  if (setup.pageformat && usable(*setup.pageformat))
    format = *setup.pageformat;
  else
    defaultPage(format);
  COORD width = 0, height = 0;
  pageSize(format, width, height);
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case DEFATTR_Printer: copyName(item->ti_Data, d.printsetup.destination); break;
      case DEFATTR_Setting:
      case DEFATTR_Copies: store(item->ti_Data, uint16_t(1)); break;
      case DEFATTR_ToFile: store(item->ti_Data, uint16_t(0)); break;
      case DEFATTR_PageWidth: store(item->ti_Data, width); break;
      case DEFATTR_PageHeight: store(item->ti_Data, height); break;
      case DEFATTR_Screens: defaultScreens(item->ti_Data); break;
      // Attributes without an answer here leave the caller's variable as it was, so callers should
      // set it beforehand.
      default: break;
    }
  }
  return 1;
}

// The chosen driver answers for its printer.
int32_t driverDefaults(TVD_Display &d, const TagItem *tags) {
  if (!d.printsetup.settings) return 0;
  COORD width = 0, height = 0;
  uint16_t landscape = 0;
  struct Pass {
    uint32_t caller, driver;
  };
  // Translates the caller's attributes into the driver's tags. The address goes along unchanged,
  // so the driver writes its answer straight into the caller's variable.
  constexpr Pass passes[] = {{DEFATTR_HUnit, DRVTAG_HUnit},     {DEFATTR_VUnit, DRVTAG_VUnit},
                             {DEFATTR_Printer, DRVTAG_Title},   {DEFATTR_Setting, DRVTAG_Setting},
                             {DEFATTR_Copies, DRVTAG_Copies},   {DEFATTR_ToFile, DRVTAG_OwnFile},
                             {DEFATTR_Screens, DRVTAG_Screens}, {DEFATTR_FileName, DRVTAG_FileName}};
  std::vector<TagItem> query;
  for (const Pass &pass : passes)
    if (const TagItem *item = TV_FindTagItem(pass.caller, tags)) {
      // Filled in before the driver is asked, so a driver that sets no screens leaves the defaults
      // standing.
      if (pass.caller == DEFATTR_Screens) defaultScreens(item->ti_Data);
      query.push_back({pass.driver, item->ti_Data});
    }
  // Paper size goes into locals rather than to the caller, because it still has to be turned for
  // landscape, and that is known only after the driver's answer.
  query.insert(query.end(), {{DRVTAG_PaperWidth, word(&width)},
                             {DRVTAG_PaperHeight, word(&height)},
                             {DRVTAG_Landscape, word(&landscape)},
                             {TAG_END, 0}});
  const TagItem call[] = {{DRVTAG_Name, word(d.printsetup.drivername)},
                          {DRVTAG_Settings, word(d.printsetup.settings)},
                          {DRVTAG_NoChoice, 1},
                          {TAG_END, 0}};
  // Two lists go to the module: the query to be answered, and the call that names the driver and
  // its settings. If the driver refuses, no page size is stored.
  if (!TV_DoModuleA(d.printerdrivers, TVD_CMD_OUTPUTQ, kAnyDriver, query.data(), call)) return 0;
  if (landscape) std::swap(width, height);
  store(tagData(tags, DEFATTR_PageWidth), width);
  store(tagData(tags, DEFATTR_PageHeight), height);
  return 1;
}

}  // namespace

int32_t TVD_GetDefaultOutputAttrA(TVD_Display *display, const TagItem *tags) {
  if (!display || !tags) return 0;
  TVD_Display &d = *display;
  // The order of the cases decides: a screen needs no printer, a print setup given by the caller
  // goes before the chosen driver, and without either a choice of another type falls back to the
  // default page.
  if (const TagItem *kind = TV_FindTagItem(DEFATTR_Kind, tags); kind && kind->ti_Data == TVD_OUTPUT_SCREEN) {
    const TagItem *cursor = tags;
    while (const TagItem *item = TV_NextTagItem(&cursor))
      if (item->ti_Tag == DEFATTR_Profile && item->ti_Data)
        store(item->ti_Data, TVD_OpenColorProfile(display, "*srgb", 0));
    return 1;
  }
  if (const auto *setup = tagPointer<TVD_PrintSetup>(tags, DEFATTR_PrintSetup))
    return pageSetupDefaults(d, *setup, tags);
  if (d.printsetup.drivertype == TVD_DRIVER_POSTSCRIPT || d.printsetup.drivertype == TVD_DRIVER_RASTER)
    return driverDefaults(d, tags);
  // An empty setup makes pageSetupDefaults take the default page.
  const TVD_PrintSetup none{display, nullptr};
  return pageSetupDefaults(d, none, tags);
}

uint16_t(TVD_GetDefaultOutputAttr)(TVD_Display *display, ...) {
  COLLECT_TAGS(tags, display, appOf(display), "TVD_GetDefaultOutputAttr");
  return static_cast<uint16_t>(TVD_GetDefaultOutputAttrA(display, tags));
}

uintptr_t TVD_GetDefaultOutputAttrTag(TVD_Display *, uint32_t) { return 0; }
