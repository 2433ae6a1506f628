// The PostScript driver's option record: defaults, the SETOUTPUT arguments
// that keep it between runs, copies, the PPD it names, and the page query.
#include "options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorModule.h"

namespace talvenor::ps {

namespace {

// Lengths count 1828800 to the inch: 8.5 * 1828800 = 15544800 and 11 * 1828800 = 20116800.
constexpr int32_t kDefaultWidth = 15544800;   // 8.5 inches
constexpr int32_t kDefaultHeight = 20116800;  // 11 inches

// Our own wording of the table's entries, for a driver whose resource file
// lacks them.
const char *fallbackString(uint16_t id) {
  // The empty default keeps psString from returning null for an unknown id. The %s in
  // kStrCannotWrite is filled with the target path by the alert in PS_OpenOutput, so a new wording
  // must keep exactly that one placeholder.
  switch (id) {
    case kStrCannotWrite: return "The file %s cannot be written.";
    case kStrAlertButtons: return "OK";
    case kStrSaveTitle: return "Print to file";
    case kStrSaveButton: return "Save";
    case kStrFileCancel: return "Cancel";
    case kStrPPDFileTitle: return "Select PPD file";
    case kStrPPDFileOpen: return "Open";
    case kStrNoPPD: return "Generic PostScript printer";
    case kStrManualFeed: return "Manual feed";
    case kStrDefaultScreens: return "Printer's default";
    case kStrCustom: return "Custom";
    case kStrFrequencyUnit: return "lpi";
    case kStrAngleUnit: return "deg";
    case kStrPPDFolder: return "PPD";
    case kStrSendPrinter: return "Printer";
    case kStrSendDiskFile: return "Disk file";
    case kStrSendEPSFile: return "EPS file";
    default: return "";
  }
}

// Indexed by ink, so the order must follow the Ink values. SetPSPPData writes these words and
// applyArgument looks for them, so a renamed one orphans the screens already stored.
const char *const kInkKeywords[InkCount] = {"CYANSCREEN", "MAGENTASCREEN", "YELLOWSCREEN", "BLACKSCREEN", "SPOTSCREEN"};

// Returns false and leaves the value alone when the word does not start like a number, so the
// default or an earlier setting survives a missing or damaged length. Only the first character is
// tested.
bool readCoord(const char *word, int32_t &out) {
  const char c = word ? word[0] : 0;
  if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
  out = TV_AtoC(word, TV_UNIT_INCHES, nullptr, nullptr);
  return true;
}

bool equalNoCase(const char *a, const char *b) { return TV_stricmp(a, b) == 0; }

// Applies one SETOUTPUTn argument's keywords to the record.
void applyArgument(apphandle app, PSPPData &r, int32_t count, char **words) {
  // Keywords may stand in any order and in any of the numbered arguments; one that is absent
  // leaves its fields as they were.
  const auto *const *list = const_cast<const char *const *>(words);
  // The position of the keyword when `needed` words follow it, else 0.
  auto find = [&](const char *keyword, int32_t needed) {
    // A keyword too close to the end counts as absent, which keeps the reads of words[at + n]
    // inside the list. PAPER at 1 needs 6 more words: with 8 words 1 + 6 < 8 holds, with 7 the
    // whole entry is ignored. Position 0 can mean "not found" because BooleanArg starts at 1.
    const int32_t at = BooleanArg(count, list, keyword);
    return at && at + needed < count ? at : 0;
  };
  if (int32_t at = find("SOURCE", 1)) psCopyField(r.inputslot, sizeof r.inputslot, words[at + 1]);
  // The six words are read by position: name, width, height, two offsets and orientation, in the
  // order SetPSPPData writes them. An unreadable length keeps its old value, while an unknown
  // orientation becomes portrait.
  if (int32_t at = find("PAPER", 6)) {
    psCopyField(r.paper, sizeof r.paper, words[at + 1]);
    readCoord(words[at + 2], r.width);
    readCoord(words[at + 3], r.height);
    readCoord(words[at + 4], r.widthoffset);
    readCoord(words[at + 5], r.heightoffset);
    r.orientation = equalNoCase(words[at + 6], "LANDSCAPE") ? 1 : 0;
  }
  if (int32_t at = find("PPD", 1)) psCopyField(r.ppdpath, sizeof r.ppdpath, words[at + 1]);
  if (int32_t at = find("SENDTO", 1)) {
    // The three fields change together so that they agree: tofile answers the page query, and eps
    // selects the file type when the output is opened. An unknown word changes none of them.
    const char *to = words[at + 1];
    if (equalNoCase(to, "PRINTER")) {
      r.sendto = kSendPrinter, r.eps = 0, r.tofile = 0;
    } else if (equalNoCase(to, "DISKFILE")) {
      r.sendto = kSendDiskFile, r.eps = 0, r.tofile = 1;
    } else if (equalNoCase(to, "EPSFILE")) {
      r.sendto = kSendEPSFile, r.eps = 1, r.tofile = 1;
    }
  }
  // Anything but FALSE switches the handler on.
  if (int32_t at = find("INCLUDEERRORHANDLER", 1)) r.errorhandler = equalNoCase(words[at + 1], "FALSE") ? 0 : 1;
  if (int32_t at = find("FONTUNLOAD", 1)) {
    const char *unload = words[at + 1];
    // An unknown word means unloading per document, whereas a missing keyword leaves the default
    // of per page.
    r.fontunload = equalNoCase(unload, "PAGE")        ? kUnloadPage
                   : equalNoCase(unload, "UNLIMITED") ? kUnloadUnlimited
                                                      : kUnloadDocument;
  }
  if (int32_t at = find("DUPLEX", 1)) psCopyField(r.duplex, sizeof r.duplex, words[at + 1]);
  int32_t value = 0;
  // Percentages are kept in tenths, so "80%" is read as 800, and out-of-range values are clamped
  // to 0 through 1000.
  if (int32_t at = find("UCR", 1); at && psReadNumber(words[at + 1], 10, value)) r.ucr = psPercentTenths(value);
  if (int32_t at = find("GCR", 1); at && psReadNumber(words[at + 1], 10, value)) r.gcr = psPercentTenths(value);
  for (int ink = 0; ink < InkCount; ++ink) {
    const int32_t at = find(kInkKeywords[ink], 2);
    if (!at) continue;
    PSScreen &screen = r.screens[ink];
    // DEFAULT clears only the flag; the old number stays but no longer counts. A word that is
    // neither DEFAULT nor a number changes nothing. Frequency and angle are judged separately, so
    // one may be given without the other.
    if (equalNoCase(words[at + 1], "DEFAULT"))
      screen.frequencygiven = 0;
    else if (psReadNumber(words[at + 1], 100, value))
      screen.frequency = value, screen.frequencygiven = 1;
    if (equalNoCase(words[at + 2], "DEFAULT"))
      screen.anglegiven = 0;
    else if (psReadNumber(words[at + 2], 1000, value))
      screen.angle = value, screen.anglegiven = 1;
  }
  (void)app;
}

// A screen angle as stored: three decimals, then the unit text.
std::string angleText(int32_t thousandths, const char *unit) {
  // The sign is split off so that -500 gives "-0.500", where plain division would lose the sign of
  // the whole part. The 64-bit magnitude also lets the lowest int32_t be negated without overflow.
  // For example, 45000 with the unit "deg" gives "45.000deg".
  const bool negative = thousandths < 0;
  const int64_t magnitude = negative ? -int64_t(thousandths) : int64_t(thousandths);
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%03lld", negative ? "-" : "", static_cast<long long>(magnitude / 1000),
                static_cast<long long>(magnitude % 1000));
  return std::string(text).append(unit);
}

std::string decimalText(int32_t value, uint16_t scale, const char *suffix) {
  // The 40 bytes beyond the number leave room for the suffix, which for screen frequencies is the
  // unit text from the string table.
  char text[TV_NUMBER_MAXCHARS + 40];
  TV_DtoA(value, scale, suffix, text);
  return text;
}

std::string coordText(int32_t coord) {
  char text[TV_CTOA_SIZE];
  TV_CtoA(coord, TV_UNIT_INCHES, text);
  return text;
}

// The first word is the argument's name and the rest its contents. The list only points into the
// strings, so it is built once they are all in place, and they must live until the call returns.
void store(apphandle app, const std::vector<std::string> &words) {
  std::vector<const char *> list;
  for (const std::string &word : words) list.push_back(word.c_str());
  TV_SetAppArgCV(app, static_cast<int32_t>(list.size()), list.data());
}

// An absent tag gives 0, which PSShowGui takes as a null record, panel or path, or as a unit not
// given.
uintptr_t callerTag(const TagItem *tags, uint32_t tag) {
  const TagItem *found = OS_FindTagItem(tag, tags);
  return found ? found->ti_Data : 0;
}

}  // namespace

// Reads a number with a unit behind it by trimming the end back to the last digit or point:
// "45.000deg" at scale 1000 becomes 45000. A word such as "DEFAULT" trims away to nothing and is
// refused. On false the output value is untouched.
bool psReadNumber(const char *word, uint16_t scale, int32_t &out) {
  if (!word) return false;
  std::string text = word;
  while (!text.empty() && !(text.back() >= '0' && text.back() <= '9') && text.back() != '.') text.pop_back();
  const char c = text.empty() ? 0 : text[0];
  if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
  out = TV_AtoD(text.c_str(), scale, nullptr, nullptr);
  return true;
}

// Limits a percentage to 0 through 100.0, so 1005 becomes 1000 and -5 becomes 0, and the result
// fits 16 bits.
uint16_t psPercentTenths(int32_t tenths) {
  return static_cast<uint16_t>(tenths < 0 ? 0 : tenths > 1000 ? 1000 : tenths);
}

// Does not return null: a missing table or entry falls back to the built-in wording, and an
// unknown id to an empty string.
const char *psString(apphandle strings, uint16_t id) {
  const char *text = strings ? TV_GetString(strings, kPSStrings, id) : nullptr;
  return text ? text : fallbackString(id);
}

// The text is cut to at most size - 1 bytes at a whole character, so a long name does not end in
// half of one. The field is terminated even for null text, which empties it. Text and field must
// not overlap.
void psCopyField(char *field, size_t size, const char *text) {
  if (!field || !size) return;
  const size_t length = text ? ppdWholeCharacters(text, std::strlen(text), size - 1) : 0;
  if (length) std::memcpy(field, text, length);
  field[length] = 0;
}

PSPPData *NewPSPPData(apphandle app) { return static_cast<PSPPData *>(TV_MAlloc(app, sizeof(PSPPData))); }

void freeScreenSets(PSPPData *record) {
  if (!record) return;
  TV_MFree(record->screensets);
  record->screensets = nullptr;
  // The count goes back to 0 together with the pointer, since the copying code relies on the two
  // agreeing.
  record->screensetcount = 0;
}

// Frees what the record holds before wiping it, because the assignment would lose both pointers.
// The record must therefore arrive zeroed or validly filled, not as raw memory.
void DefaultPSPPData(apphandle, apphandle strings, PSPPData *record) {
  if (!record) return;
  PPDFree(record->ppd);
  freeScreenSets(record);
  *record = PSPPData{};
  psCopyField(record->printername, sizeof record->printername, psString(strings, kStrNoPPD));
  record->colordevice = 1;
  record->width = kDefaultWidth;
  record->height = kDefaultHeight;
  record->fontunload = kUnloadPage;
  // Tenths of a percent: 80 % for ucr and 100 % for gcr.
  record->ucr = 800;
  record->gcr = 1000;
}

// Replaces the parsed description by the one ppdpath names and takes the printer name and colour
// ability from it. A file counts as usable only if it yields a nickname; otherwise the record
// falls back to the generic printer.
void getnewppd(apphandle app, apphandle strings, PSPPData *record) {
  if (!record) return;
  PPDFree(record->ppd);
  record->ppd = record->ppdpath[0] ? PPDParse(app, record->ppdpath) : nullptr;
  const char *nickname = ppdNickName(record->ppd);
  if (nickname) {
    psCopyField(record->printername, sizeof record->printername, nickname);
    const char *color = ppdTopValue(record->ppd, "ColorDevice");
    // With a usable PPD, a missing ColorDevice entry means no colour, as does any value other than
    // exactly "True". Without one, colordevice keeps the value it had.
    record->colordevice = color && !std::strcmp(color, "True") ? 1 : 0;
    return;
  }
  psCopyField(record->printername, sizeof record->printername, psString(strings, kStrNoPPD));
  // The path is cleared as well, so that saving the record does not store a PPD that could not be
  // used.
  record->ppdpath[0] = 0;
  PPDFree(record->ppd);
  record->ppd = nullptr;
}

// Builds the record in layers: defaults, then the stored arguments in rising number so that a
// later one overrides an earlier one, then the PPD. The caller's ppdpath must not point into this
// record, whose fields are cleared first.
void GetPSPPData(apphandle app, apphandle strings, PSPPData *record, const char *ppdpath) {
  if (!record) return;
  DefaultPSPPData(app, strings, record);
  for (int n = 1; n <= 9; ++n) {
    const std::string key = "SETOUTPUT" + std::to_string(n);
    int32_t count = 0;
    char **words = nullptr;
    if (TV_GetAppArgCV(app, key.c_str(), &count, &words) && words) applyArgument(app, *record, count, words);
  }
  // The caller's PPD is only a fallback for when the stored arguments name none. It must be set
  // before getnewppd, which parses whatever path is there.
  if (!record->ppdpath[0] && ppdpath) psCopyField(record->ppdpath, sizeof record->ppdpath, ppdpath);
  getnewppd(app, strings, record);
}

void SetPSPPData(apphandle app, apphandle strings, const PSPPData *record) {
  if (!record) return;
  // The order after PAPER is a contract with applyArgument, which reads these words by position.
  store(app, {"SETOUTPUT1", "SOURCE", record->inputslot, "PAPER", record->paper, coordText(record->width),
              coordText(record->height), coordText(record->widthoffset), coordText(record->heightoffset),
              record->orientation ? "LANDSCAPE" : "PORTRAIT"});
  std::vector<std::string> output{"SETOUTPUT2", "PPD", record->ppdpath, "SENDTO"};
  static const char *const kSendTo[] = {"PRINTER", "DISKFILE", "EPSFILE"};
  // A value out of range leaves SENDTO as the last word. The reader then finds no word after it
  // and ignores it, which leaves the default in place.
  if (record->sendto <= kSendEPSFile) output.emplace_back(kSendTo[record->sendto]);
  store(app, output);
  std::vector<std::string> screens{"SETOUTPUT3"};
  const char *frequencyUnit = psString(strings, kStrFrequencyUnit);
  const char *angleUnit = psString(strings, kStrAngleUnit);
  for (int ink = 0; ink < InkCount; ++ink) {
    const PSScreen &screen = record->screens[ink];
    // Each ink takes exactly two words after its keyword, with DEFAULT holding the place of a
    // value not given. The units added here are trimmed off again by psReadNumber.
    screens.emplace_back(kInkKeywords[ink]);
    screens.push_back(screen.frequencygiven ? decimalText(screen.frequency, 100, frequencyUnit) : "DEFAULT");
    screens.push_back(screen.anglegiven ? angleText(screen.angle, angleUnit) : "DEFAULT");
  }
  store(app, screens);
  store(app, {"SETOUTPUT4", "INCLUDEERRORHANDLER", record->errorhandler ? "TRUE" : "FALSE"});
  store(app,
        {"SETOUTPUT5", "FONTUNLOAD",
         record->fontunload == kUnloadPage        ? "PAGE"
         : record->fontunload == kUnloadUnlimited ? "UNLIMITED"
                                                  : "DOCUMENT",
         "UCR", decimalText(record->ucr, 10, "%"), "GCR", decimalText(record->gcr, 10, "%"), "DUPLEX", record->duplex});
  // The reader goes on to SETOUTPUT9, so leftovers in 6 to 9 would override what was just written.
  for (int n = 6; n <= 9; ++n) TV_DeleteAppArg(app, ("SETOUTPUT" + std::to_string(n)).c_str());
}

// Makes a copy that owns its own description and screen sets, except that the destination keeps
// its own imageable area. When the sets cannot be allocated it answers false, and the destination
// then holds all the rest with no sets and can still be freed normally.
bool CopyPSPPData(apphandle app, PSPPData *destination, const PSPPData *source) {
  if (!destination || !source) return false;
  // Copying a record onto itself must stop here, or the frees below would destroy the source.
  if (destination == source) return true;
  PPDFree(destination->ppd);
  freeScreenSets(destination);
  // Saved across the whole-record assignment, which would overwrite it with the source's area.
  const int32_t imageable[4] = {destination->imageable[0], destination->imageable[1], destination->imageable[2],
                                destination->imageable[3]};
  *destination = *source;
  std::memcpy(destination->imageable, imageable, sizeof imageable);
  destination->ppd = PPDClone(source->ppd);
  // After the assignment this pointer is the source's; it is dropped before anything can fail, or
  // both records would free the same array.
  destination->screensets = nullptr;
  destination->screensetcount = 0;
  if (!source->screensetcount || !source->screensets) return true;
  const size_t bytes = sizeof(PSScreenSet) * source->screensetcount;
  destination->screensets = static_cast<PSScreenSet *>(TV_MAlloc(app, bytes));
  if (!destination->screensets) return false;
  std::memcpy(destination->screensets, source->screensets, bytes);
  destination->screensetcount = source->screensetcount;
  return true;
}

void FreePSPPData(PSPPData *record) {
  if (!record) return;
  PPDFree(record->ppd);
  freeScreenSets(record);
  TV_MFree(record);
}

// Returns the position of the first match, not just a yes or no. Word 0 is the argument's own name
// and is skipped, which frees 0 to mean "not found".
int32_t BooleanArg(int32_t count, const char *const *words, const char *word) {
  if (!words || !word) return 0;
  for (int32_t i = 1; i < count; ++i)
    if (words[i] && equalNoCase(words[i], word)) return i;
  return 0;
}

// Collects the PPD's screen suggestions into named sets, one entry per ink. The frequency pass
// creates the sets and the angle pass only fills them in, so their order matters. No PPD or no
// frequency keys is a success with no sets; only a failed allocation answers false.
bool buildScreenSets(apphandle app, PSPPData *record) {
  if (!record) return false;
  freeScreenSets(record);
  const PPDDescription *d = record->ppd;
  if (!d) return true;
  std::vector<PSScreenSet> sets;
  // The sets start at each change of translation among the frequency keys;
  // the angle keys are counted into the same sets the same way.
  auto walk = [&](const char *keyword, bool frequencies) {
    const char *previous = nullptr;
    size_t at = 0;
    for (auto *key = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDDescription, d, kPPDGetKey, keyword)); key;
         key = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDKey, key, kPPDNext, keyword))) {
      // A key without a translation belongs to no set and does not break the run of the keys
      // around it.
      if (!key->optiontranslation) continue;
      const bool changed = previous && std::strcmp(previous, key->optiontranslation);
      if (frequencies && (!previous || changed)) {
        sets.emplace_back();
        psCopyField(sets.back().name, sizeof sets.back().name, key->optiontranslation);
      }
      // With translations A A A A B B B B the frequency pass makes two sets, and the angle pass
      // moves from 0 to 1 at the first B. Sets are matched by this count, not by name, so the
      // angles must come in the same order of groups.
      at = frequencies ? sets.size() - 1 : at + (changed ? 1 : 0);
      previous = key->optiontranslation;
      // Angle groups beyond the last frequency set have nowhere to go and end the walk. This also
      // covers a PPD with angles but no frequencies.
      if (at >= sets.size()) return;
      // The ink is the option keyword's eighth character: ProcessCyan,
      // ProcessMagenta, ProcessYellow, CustomColor, anything else black.
      const char ink = key->option && std::strlen(key->option) >= 8 ? key->option[7] : 0;
      PSScreen &screen = sets[at].screens[ink == 'C'   ? InkCyan
                                          : ink == 'M' ? InkMagenta
                                          : ink == 'Y' ? InkYellow
                                          : ink == 'o' ? InkSpot
                                                       : InkBlack];
      int32_t value = 0;
      // An unreadable value leaves the flag unset, so the ink counts as not given in this set.
      // Frequencies are kept in hundredths and angles in thousandths.
      if (!psReadNumber(key->value, frequencies ? 100 : 1000, value)) continue;
      (frequencies ? screen.frequency : screen.angle) = value;
      (frequencies ? screen.frequencygiven : screen.anglegiven) = 1;
    }
  };
  walk("ColorSepScreenFreq", true);
  walk("ColorSepScreenAngle", false);
  if (sets.empty()) return true;
  // The record counts its sets in 16 bits, so further ones are dropped instead of wrapping the
  // count.
  const size_t count = sets.size() > 0xFFFF ? 0xFFFF : sets.size();
  record->screensets = static_cast<PSScreenSet *>(TV_MAlloc(app, sizeof(PSScreenSet) * count));
  if (!record->screensets) return false;
  std::memcpy(record->screensets, sets.data(), sizeof(PSScreenSet) * count);
  // Set last: if the allocation fails, the count is still the 0 left by freeScreenSets and matches
  // the null pointer.
  record->screensetcount = static_cast<uint16_t>(count);
  return true;
}

// ----------------------------------------------------------- page query

uintptr_t answerQuery(const PSPPData *options, const TagItem *questions) {
  // Each question's ti_Data is the address where its answer is written, so the caller must supply
  // storage of the width used below. Unknown questions are left untouched and the answer is still
  // 1.
  if (!options || !questions) return 0;
  const bool landscape = options->orientation == 1;
  auto put16 = [](const TagItem *item, uint16_t value) {
    std::memcpy(reinterpret_cast<void *>(item->ti_Data), &value, sizeof value);
  };
  auto put32 = [](const TagItem *item, int32_t value) {
    std::memcpy(reinterpret_cast<void *>(item->ti_Data), &value, sizeof value);
  };
  const TagItem *cursor = questions;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    if (!item->ti_Data) continue;
    switch (item->ti_Tag) {
      case DRVTAG_Setting: put16(item, options->colordevice); break;
      case DRVTAG_Copies: put16(item, 1); break;
      case DRVTAG_OwnFile: put16(item, options->tofile); break;
      // Width and height are stored for portrait and swapped for landscape: a landscape 8.5 by 11
      // inch page answers 20116800 for the width.
      case DRVTAG_PaperWidth: put32(item, landscape ? options->height : options->width); break;
      case DRVTAG_PaperHeight: put32(item, landscape ? options->width : options->height); break;
      case DRVTAG_Screens:
        std::memcpy(reinterpret_cast<void *>(item->ti_Data), options->screens, sizeof options->screens);
        break;
      case MODTAG_SubTypes: put16(item, MODSUB_PRINTER_POSTSCRIPT); break;
      case DRVTAG_Title:
        // The whole name with its terminator is copied, so the caller's buffer must be as large as
        // the printername field.
        std::memcpy(reinterpret_cast<void *>(item->ti_Data), options->printername,
                    std::strlen(options->printername) + 1);
        break;
      // Answered 0 in either orientation, as the turn is already in the swapped width and height.
      case DRVTAG_Landscape: put16(item, 0); break;
      default: break;
    }
  }
  return 1;
}

uintptr_t outputq(apphandle, const TagItem *tags) {
  const auto *options = reinterpret_cast<const PSPPData *>(callerTag(tags, DRVTAG_Settings));
  const auto *questions = reinterpret_cast<const TagItem *>(TVModule_Tag(tags, MODTAG_Object, 0));
  return answerQuery(options, questions);
}

// ------------------------------------------------------------- showgui

uintptr_t PSShowGui(apphandle app, apphandle strings, const TagItem *tags) {
  if (!TVModule_Tag(tags, MODTAG_Instance, 0)) return 0;
  auto *record = reinterpret_cast<PSPPData *>(callerTag(tags, DRVTAG_Settings));
  auto *panel = reinterpret_cast<WindowHandle *>(callerTag(tags, DRVTAG_SubRequester));
  const auto *ppdpath = reinterpret_cast<const char *>(callerTag(tags, DRVTAG_PrinterFile));
  switch (callerTag(tags, DRVTAG_Action)) {
    case TVD_SHOWGUI_CREATE: {
      // A unit that is absent or 0 becomes inches.
      const uintptr_t hunit = callerTag(tags, DRVTAG_HUnit), vunit = callerTag(tags, DRVTAG_VUnit);
      return reinterpret_cast<uintptr_t>(createOptionsPanel(
          app, strings, record, ppdpath, reinterpret_cast<WindowHandle *>(callerTag(tags, DRVTAG_Window)),
          static_cast<uint16_t>(hunit ? hunit : TV_UNIT_INCHES),
          static_cast<uint16_t>(vunit ? vunit : TV_UNIT_INCHES)));
    }
    case TVD_SHOWGUI_FREEGUI: freeOptionsPanel(panel); return 1;
    case TVD_SHOWGUI_READ: return reinterpret_cast<uintptr_t>(readOptionsPanel(app, panel));
    case TVD_SHOWGUI_NEW: {
      // The new record belongs to the caller, who gives it back with TVD_SHOWGUI_FREE. When memory
      // runs out the answer is 0.
      PSPPData *made = NewPSPPData(app);
      if (made) GetPSPPData(app, strings, made, ppdpath);
      return reinterpret_cast<uintptr_t>(made);
    }
    case TVD_SHOWGUI_SAVE: SetPSPPData(app, strings, record); return 1;
    case TVD_SHOWGUI_FREE: FreePSPPData(record); return 1;
    default: return 0;
  }
}

// Needed because answerQuery copies the screens as raw bytes. It checks the size alone, so the
// fields must also be kept in the same order.
static_assert(sizeof(PSScreen) == sizeof(TVD_ScreenRequest), "the screens are answered as the display asks them");

}  // namespace talvenor::ps
