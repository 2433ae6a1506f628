// The shape of every file the PostScript driver writes: the DSC header with
// the copied error handler and prolog, the document setup with the printer
// features of the PPD, the tiles with their plate and screen setup,
// thumbnails, pages and objects, the transforms, embedded EPS data, the end
// of the document and the trailer.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>

#include "psdriver.h"

namespace talvenor::ps {

namespace {

// The comparison in near is strict, so a difference of 63 still matches and 64 does not. At 25400
// units to the point this is about 0.0025 point, enough to absorb rounding but too little to
// confuse two rows of kPageDims.
constexpr int32_t kMediaSlack = 64;  // COORD a paper may differ from a named size
// Bytes of EPS data written between two checks for a cancelled job in PS_SendEps.
constexpr uint32_t kEpsBlock = 1000;
// Zero is the lowest value in the unsigned sort of writeDocumentSetup, so no block can sort ahead
// of the custom page size; blocks of equal order keep the order they were added in.
constexpr int32_t kCustomSizeOrder = 0;
// Read as unsigned, -8 becomes 4294967288 and -7 becomes 4294967289. The two fallback blocks
// therefore come after blocks with small positive orders, and mirroring comes before the negative.
constexpr int32_t kMirrorOrder = -8;
constexpr int32_t kNegativeOrder = -7;
constexpr int32_t kNoOrder = -16;

// One named paper size, in units of 1/25400 point: US Letter is 15544800 / 25400 = 612 points wide
// and 20116800 / 25400 = 792 high. Some rows, such as the envelopes, are wider than high, so
// "Landscape" in mediaName means turned against the row and not simply wide.
struct PageDim {
  const char *name;
  int32_t width, height;
};

// clang-format off
constexpr PageDim kPageDims[] = {
    {"US Letter", 15544800, 20116800},     {"US Legal", 15544800, 25603200},
    {"US Tabloid", 20116800, 31089600},    {"US Poster", 31089600, 40233600},
    {"US Letterhalf", 10058400, 15544800}, {"US Legalhalf", 12801600, 15544800},
    {"US Business Card", 6400800, 3657600}, {"US Magazine", 15316200, 19888200},
    {"US Magazine Narrow", 14859000, 19888200}, {"US Magazine Wide", 16459200, 19888200},
    {"US Magazine Broad", 18288000, 21945600}, {"#10 Envelope", 17373600, 7543800},
    {"Compact Disc", 8686800, 8686800},    {"A3", 21384000, 30240000},
    {"A4", 15120000, 21384000},            {"A5", 10656000, 15120000},
    {"B4", 18000000, 25416000},            {"B5", 12672000, 18000000},
    {"C6 Envelope", 11664000, 8208000},    {"DL Envelope", 15840000, 7920000},
};
// clang-format on

std::tm localClock() {
  const std::time_t now = std::time(nullptr);
  std::tm clock{};
  localtime_r(&now, &clock);
  return clock;
}

// Fills the format with year, month, day, hour and minute, in that fixed order, so a format may
// hold at most five %d. Because it goes through snprintf, a literal percent sign has to be
// doubled, and text beyond 63 characters is cut.
std::string clockText(const char *format) {
  const std::tm c = localClock();
  char text[64];
  std::snprintf(text, sizeof text, format, c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min);
  return text;
}

// A text bound for a comment line: a CR or LF in a document's name would
// otherwise start a line of PostScript of the name's choosing.
std::string commentText(std::string text) {
  // The cast to unsigned matters where char is signed: a byte such as 0xE9 would otherwise be
  // negative, count as less than 32 and be blanked out of an accented name.
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

// Text inside a PostScript string, its parentheses and backslashes escaped.
bool writeEscaped(Job &job, const std::string &text) {
  // Taking each byte as unsigned keeps values from 128 up positive when they are handed to
  // writeunicode2.
  for (unsigned char c : text)
    if (!writeunicode2(job, c)) return false;
  return true;
}

// Here kTagTitle points to a plain zero-terminated string, the label of a tile or thumbnail. In
// the document's tags the same tag points to a counted text, which keepTitle reads, so the two
// must not be mixed up.
std::string labelOf(const TagItem *tags, const char *fallback) {
  const auto *label = reinterpret_cast<const char *>(TVModule_Tag(tags, kTagTitle, 0));
  return label ? label : fallback;
}

bool near(int32_t a, int32_t b) { return (a > b ? a - b : b - a) < kMediaSlack; }

// Tries the whole table upright before trying it turned, so a square size such as Compact Disc is
// reported without "Landscape". The results end in a space because writeHeader appends the width
// directly.
std::string mediaName(int32_t width, int32_t height) {
  for (const PageDim &row : kPageDims)
    if (near(row.width, width) && near(row.height, height)) return std::string("(") + row.name + ") ";
  for (const PageDim &row : kPageDims)
    if (near(row.width, height) && near(row.height, width)) return std::string("(Landscape ") + row.name + ") ";
  return "Custom ";
}

// The first 64 bytes of a counted text's items, cut before an item that
// does not fit whole.
void keepTitle(Job &job, const uint8_t *counted) {
  job.titlelength = 0;
  if (!counted) return;
  uint32_t length = 0;
  // Copying the length out byte by byte puts no demand on the alignment of the counted text.
  std::memcpy(&length, counted, sizeof length);
  const uint8_t *cursor = counted + sizeof length;
  int32_t remaining = static_cast<int32_t>(length);
  while (remaining > 0) {
    // TV_GetVNumArray moves the cursor and lowers the remaining count, so the start is kept to
    // measure and copy the whole item, number and payload together.
    const uint8_t *start = cursor;
    uint32_t item[4] = {};
    if (!TV_GetVNumArray(&cursor, &remaining, item)) break;
    if (!item[0]) {
      // An item whose first number is zero carries item[3] further bytes of payload. The count is
      // capped at what is left, so a length of 500 with 20 bytes remaining skips 20 and ends the
      // loop.
      const auto skip = static_cast<int32_t>(std::min<uint32_t>(item[3], static_cast<uint32_t>(remaining)));
      cursor += skip;
      remaining -= skip;
    }
    const auto size = static_cast<uint32_t>(cursor - start);
    // Stopping before the item, not inside it, keeps the stored title readable for the later
    // walks. With 60 bytes stored, an item of 6 would reach 66, so the title stays at 60.
    if (job.titlelength + size > kTitleSize) break;
    std::memcpy(job.title + job.titlelength, start, size);
    job.titlelength += size;
  }
}

// The stored title as native text for comment lines.
std::string storedTitle(const Job &job) {
  // Rebuilds the counted form nativeText expects, a four-byte length followed by the items. The
  // buffer is large enough because keepTitle holds titlelength to kTitleSize or less.
  uint8_t counted[4 + kTitleSize];
  std::memcpy(counted, &job.titlelength, 4);
  std::memcpy(counted + 4, job.title, job.titlelength);
  return commentText(nativeText(job.app, counted, 257));
}

std::string countedComment(const Job &job, const TagItem *tags, uint32_t tag) {
  return commentText(nativeText(job.app, reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, tag, 0)), 257));
}

// Settles the language level and the font format bits, from the PPD if options were given and
// otherwise at level 3 with every bit of 15 set. A PPD without a LanguageLevel counts as level 1.
// Level 2 with a Type42 rasterizer gives 5 | 8 = 13, while level 3 gives 5 | 2 | 8 = 15 whatever
// the rasterizer. A quoted level such as "3" has its opening quote skipped, since atoi would
// return 0 on it.
void capabilities(Job &job) {
  if (job.optionsgiven) {
    job.languagelevel = 1;
    job.fontformats = 5;
    if (const char *level = ppdTopValue(job.options.ppd, "LanguageLevel"))
      job.languagelevel = static_cast<uint16_t>(std::atoi(level[0] == '"' ? level + 1 : level));
    if (const char *rasterizer = ppdTopValue(job.options.ppd, "TTRasterizer"))
      if (!strcasecmp(rasterizer, "Type42")) job.fontformats |= 8;
  } else {
    job.languagelevel = 3;
    job.fontformats = 15;
  }
  if (job.languagelevel >= 3) job.fontformats |= 2 | 8;
}

bool writeCreator(Job &job) {
  std::string line = "%%Creator: ";
  if (const auto *name = reinterpret_cast<const char *>(TV_GetAppAttr(job.app, APPATTR_Name))) {
    line += name;
    const auto *version = reinterpret_cast<const char *>(TV_GetAppAttr(job.app, APPATTR_Version));
    if (version && *version) line.append(" ").append(version);
  }
  line += " (PostScript 1.2.0)";
  return writeline(job, commentText(line).c_str());
}

// Writes the DSC comments from a list in which the one empty entry stands for the creator line, so
// no other entry may ever be empty. The boxes are turned over for PostScript, whose y runs up from
// the bottom edge: the lower y is the height less doc[3] and the upper y the height less doc[1].
// On a page 800 high, a box from 100 to 700 becomes 100 to 700 again, and one from 0 to 300
// becomes 500 to 800.
bool writeHeader(Job &job, const TagItem *tags) {
  const Options &o = job.options;
  std::string lines[] = {
      o.eps ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0",
      "%%Copyright: Vellumet5 PostScript driver, the Vellumet5 authors",
      "",  // the creator
      "%%Title: " + countedComment(job, tags, kTagTitle),
      "%%Copyright: " + countedComment(job, tags, kTagCopyright),
      clockText("%%%%CreationDate: %d-%d-%d %d:%d"),
      "%%For: " + countedComment(job, tags, kTagAuthor),
      "%%DocumentMedia: " + mediaName(o.width, o.height) + psctoa(o.width) + ' ' + psctoa(o.height) + " 0 ( ) ( )",
      "%%BoundingBox: " + pscitoa(job.doc[0]) + ' ' + pscitoa(o.height - job.doc[3]) + ' ' + pscitoa(job.doc[2]) + ' ' +
          pscitoa(o.height - job.doc[1]),
      "%%HiResBoundingBox: " + psctoa(job.doc[0]) + ' ' + psctoa(o.height - job.doc[3]) + ' ' + psctoa(job.doc[2]) +
          ' ' + psctoa(o.height - job.doc[1]),
  };
  for (const std::string &line : lines)
    if (!(line.empty() ? writeCreator(job) : writeline(job, line.c_str()))) return false;
  if (auto *pages = reinterpret_cast<List *>(TVModule_Tag(tags, DRVTAG_PageList, 0))) {
    // The value -1 records that the header already states the page count: PS_EndTile then stops
    // counting and writeTrailer leaves out its own %%Pages line. In the other branch "(atend)"
    // promises that line in the trailer.
    job.pagecount = -1;
    if (!writeline(job, ("%%Pages: " + std::to_string(TV_CountNodes(pages))).c_str())) return false;
  } else if (!writeline(job, "%%Pages: (atend)")) {
    return false;
  }
  return writeline(job, "%%EndComments");
}

// ------------------------------------------------------------ printer features

// The code of `option` in the UI entry `entry` (only inside `group` when
// one is named) and the entry's order number; NULL when there is none.
const char *featureCode(const PPDDescription *ppd, const char *group, const char *entry, const char *option,
                        int32_t &order) {
  const PPDUI *ui = nullptr;
  if (group) {
    if (const PPDGroup *found = ppdFindGroup(ppd, group)) ui = ppdFindGroupUI(found, entry);
  } else {
    ui = ppdFindUI(ppd, entry);
  }
  const PPDKey *key = ppdChooseOption(ui, entry, option);
  // A key without a value counts as no key. The order is set only on success, so the caller's
  // number survives a failed lookup.
  if (!key || !key->value) return nullptr;
  order = getorder(ui);
  return key->value;
}

// The first key of the UI entry with the option and a value, as a block of
// the document setup; `fallback` replaces the empty second procedure.
bool featureBlock(Job &job, std::vector<FeatureBlock> &blocks, const char *group, const char *entry, const char *option,
                  const char *fallback, bool &made) {
  // Two results have to be kept apart: the return value is false only when building the block
  // fails, while made tells whether the PPD had code for the option. An option the PPD lacks, or
  // an empty one, returns true with made false, and the caller may then supply a block of its own.
  made = false;
  int32_t order = kNoOrder;
  const char *code = option && *option ? featureCode(job.options.ppd, group, entry, option, order) : nullptr;
  if (!code) return true;
  made = true;
  const std::string begin = std::string("%%BeginFeature: *") + entry + ' ' + option;
  if (!beginadd(job) || !addline(job, "PPDSetup{") || !addline(job, begin.c_str()) || !addline(job, code) ||
      !addline(job, "%%EndFeature"))
    return false;
  // The fallback goes into the second pair of braces handed to PPDCleanup, beside the PPD's own
  // code in the first.
  if (fallback) {
    if (!addline(job, "}{") || !addline(job, fallback) || !addline(job, "}PPDCleanup")) return false;
  } else if (!addline(job, "}{}PPDCleanup")) {
    return false;
  }
  return endadd(job, blocks, order);
}

bool fixedBlock(Job &job, std::vector<FeatureBlock> &blocks, const char *begin, const std::string &code,
                int32_t order) {
  return beginadd(job) && addline(job, "PPDSetup{") && addline(job, begin) && addline(job, code.c_str()) &&
         addline(job, "%%EndFeature") && addline(job, "}{}PPDCleanup") && endadd(job, blocks, order);
}

}  // namespace

// Gathers the feature blocks first and writes them only after sorting, because the PPD's order
// numbers, not the order of the lookups here, decide their place in the file. Features the PPD
// does not know are passed over without failing the job.
bool writeDocumentSetup(Job &job, uint16_t mirror, uint16_t negative) {
  if (!writeline(job, "%%BeginDocumentSetup")) return false;
  const Options &o = job.options;
  std::vector<FeatureBlock> blocks;
  bool made = false;
  // Paper source.
  if (!strcmp(o.inputslot, "ManualFeed")) {
    if (!featureBlock(job, blocks, nullptr, "ManualFeed", "True", nullptr, made)) return false;
  } else if (!featureBlock(job, blocks, nullptr, "ManualFeed", "False", nullptr, made) ||
             !featureBlock(job, blocks, nullptr, "InputSlot", o.inputslot, nullptr, made)) {
    return false;
  }
  // Paper size.
  if (!strcmp(o.paper, "Custom")) {
    // A custom size on a printer whose PPD has no CustomPageSize code adds no block, and the setup
    // goes on without one.
    if (const char *custom = ppdTopValue(o.ppd, "CustomPageSize")) {
      const std::string line = psctoa(o.width) + ' ' + psctoa(o.height) + ' ' + psctoa(o.widthoffset) + ' ' +
                               psctoa(o.heightoffset) + " 1 " + custom;
      if (!fixedBlock(job, blocks, "%%BeginFeature: *CustomPageSize", line, kCustomSizeOrder)) return false;
    }
  } else if (!featureBlock(job, blocks, nullptr, "PageRegion", o.paper, nullptr, made)) {
    return false;
  }
  // Mirror and negative printing, by the printer or by the fallbacks.
  const std::string mirrorFallback = psctoa(o.width) + " 0 translate -1 1 scale";
  const char *negativeFallback =
      "{1.0 exch sub} bind currenttransfer concatprocs settransfer newpath clippath 1 SG fill";
  bool mirrorDone = false, negativeDone = false;
  if (ppdFindGroup(o.ppd, "Imagesetter")) {
    if (!featureBlock(job, blocks, "Imagesetter", "MirrorPrint", mirror == 1 ? "True" : "False", mirrorFallback.c_str(),
                      mirrorDone) ||
        !featureBlock(job, blocks, "Imagesetter", "NegativePrint", negative == 1 ? "True" : "False", negativeFallback,
                      negativeDone))
      return false;
  }
  // The driver's own block is added only if the printer's feature was not used. With both in the
  // file, the page would be mirrored twice and come out the right way round.
  if (mirror == 1 && !mirrorDone &&
      !fixedBlock(job, blocks, "%%BeginFeature: *MirrorPrint True", mirrorFallback, kMirrorOrder))
    return false;
  if (negative == 1 && !negativeDone &&
      !fixedBlock(job, blocks, "%%BeginFeature: *NegativePrint True", negativeFallback, kNegativeOrder))
    return false;
  if (!featureBlock(job, blocks, nullptr, "Duplex", o.duplex, nullptr, made)) return false;
  // Order numbers compare unsigned: the numbered blocks first, then -16, -8, -7.
  std::stable_sort(blocks.begin(), blocks.end(), [](const FeatureBlock &a, const FeatureBlock &b) {
    return static_cast<uint32_t>(a.order) < static_cast<uint32_t>(b.order);
  });
  for (const FeatureBlock &block : blocks)
    if (!writestring(job, block.text.c_str())) return false;
  return writeline(job, "%%EndDocumentSetup");
}

// ------------------------------------------------------------ plates

bool writePlateSetup(Job &job, const TagItem *tags) {
  // The plate is stored in the job as well as written, because plateValues later needs the
  // separation, kind and name to pick the values of a colour. Both tiles and thumbnails come
  // through here, and a thumbnail's plate stays in the job until the next call.
  job.separation = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_Separation, 0));
  job.platekind = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_ColorMode, 0));
  job.plateoverprint = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_Knockout, 0));
  job.platename[0] = 0;
  if (const auto *name = reinterpret_cast<const char *>(TVModule_Tag(tags, DRVTAG_PlateName, 0)))
    TV_strncpy(job.platename, name, kPlateNameSize - 1);
  // Ends the name by hand at the last byte, so a name that fills the buffer is still terminated.
  // Without a name tag the string stays empty.
  job.platename[kPlateNameSize - 1] = 0;
  if (!writestring(job, job.plateoverprint ? "O` " : "K` ")) return false;
  static const char *const kSelectors[] = {"grayP ", "colorP ", "cP ", "mP ", "yP ", "kP "};
  if (job.platekind == 6) {
    if (!writestring(job, "(") || !writeEscaped(job, job.platename) || !writestring(job, ") spotP ")) return false;
  } else if (!writestring(job, kSelectors[job.platekind <= 5 ? job.platekind : 0])) {
    return false;
  }
  const auto *screens = reinterpret_cast<const TVD_ScreenRequest *>(TVModule_Tag(tags, kTagScreens, 0));
  // Writes the requested frequency, counted in hundredths, or the name of a default that the
  // PostScript code looks up. An EPS file gets the names even if screens were requested, which
  // leaves the choice to those defaults. The angle lambda works the same way in thousandths.
  auto frequency = [&](int entry, const char *name) {
    const bool given = screens && screens[entry].frequencygiven && !job.options.eps;
    return given ? writed(job, screens[entry].frequency, 100) : writestring(job, name);
  };
  auto angle = [&](int entry, const char *name) {
    const bool given = screens && screens[entry].anglegiven && !job.options.eps;
    return given ? writed(job, screens[entry].angle, 1000) : writestring(job, name);
  };
  // Kind 1 sets four screens at once, one per colour component plus gray, so the request array
  // must then have four entries. The operands go out as frequency, angle and spot name per screen,
  // before setCS.
  if (job.platekind == 1) {
    static const char *const kFreq[] = {"drfreq ", "dgfreq ", "dbfreq ", "dfreq "};
    static const char *const kAngle[] = {"drangle ", "dgangle ", "dbangle ", "dangle "};
    static const char *const kSpot[] = {"/drspot ", "/dgspot ", "/dbspot ", "/dspot "};
    for (int i = 0; i < 4; ++i)
      if (!frequency(i, kFreq[i]) || !angle(i, kAngle[i]) || !writestring(job, kSpot[i])) return false;
    return writestring(job, "setCS ");
  }
  // Kinds 2, 3 and 4 take entries 0, 1 and 2; the remaining kinds, black and spot among them,
  // share entry 3. Kind 3, for example, reads screens[1].
  const int entry = job.platekind >= 2 && job.platekind <= 4 ? job.platekind - 2 : 3;
  return frequency(entry, "dfreq ") && angle(entry, "dangle ") && writestring(job, "/dspot setS ");
}

// Works out what a colour puts on the current plate, four values with zero meaning nothing.
// Separation 3 compares the first 64 characters of the style name with the plate name, ignoring
// case, and puts a match's tint in out[3]. Under separation 1, spot colours appear only on the
// spot plate of their name, and process colours leave a spot plate empty.
void plateValues(const Job &job, const PlateColor &color, int32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (job.separation == 3) {
    if (!strcasecmp(color.stylename.substr(0, 64).c_str(), job.platename)) out[3] = color.tint;
    return;
  }
  if (job.separation == 1 && (color.spot || job.platekind == 6)) {
    if (job.platekind == 6 && color.spot && !strcasecmp(color.stylename.c_str(), job.platename)) out[3] = color.tint;
    return;
  }
  const uint16_t process[4] = {color.cyan, color.magenta, color.yellow, color.black};
  // A tint of 10000 leaves the value as it is, so 8000 at tint 5000 gives 4000, with fractions cut
  // off. The cast makes the product unsigned; two large 16-bit values would overflow a signed int.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<int32_t>(uint32_t(process[i]) * color.tint / 10000);
}

// ------------------------------------------------------------ commands

uintptr_t PS_BeginDocument(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  // The title must be kept before storedTitle is called below, and it stays in the job for the
  // printer's marks and PS_EndDocument.
  capabilities(*job);
  if (job->options.ehandler && !PS_sendfile(*job, "PostScript.ehandler")) return 0;
  keepTitle(*job, reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, kTagTitle, 0)));
  if (!writeHeader(*job, tags) || !PS_sendfile(*job, "PostScript.prolog")) return 0;
  // CobbleDict is opened here for the whole document and closed by the "end" in writeTrailer.
  for (const char *line : {"%%BeginSetup", "/endp{}def", "CobbleDict begin", "%%EndSetup"})
    if (!writeline(*job, line)) return 0;
  if (!writeline(*job, ("%Begin Document: " + storedTitle(*job)).c_str())) return 0;
  const auto copies = static_cast<uint16_t>(TVModule_Tag(tags, kTagCopies, 1));
  if (!writen(*job, copies) || !writeline(*job, "BeginDocument")) return 0;
  // The document setup waits for the first tile, because whether to mirror or print negative
  // arrives only with the tile's tags.
  job->setuppending = 1;
  return 1;
}

uintptr_t PS_EndDocument(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  return job && writeline(*job, "EndDocument") && writeline(*job, ("%EndDocument: " + storedTitle(*job)).c_str());
}

bool writeTrailer(Job &job) {
  if (!writeline(job, "%%Trailer")) return false;
  if (job.pagecount != -1 && !writeline(job, ("%%Pages: " + std::to_string(job.pagecount)).c_str())) return false;
  return writeline(job, "end") && writeline(job, "%%EOF");
}

uintptr_t PS_BeginTile(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  const Options &o = job->options;
  job->tile[0] = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Left, 0));
  job->tile[1] = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Top, 0));
  // Without its own rectangle a tile covers the whole paper.
  job->tile[2] = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Right, static_cast<uint32_t>(o.width)));
  job->tile[3] = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Bottom, static_cast<uint32_t>(o.height)));
  const std::string label = commentText(labelOf(tags, "1"));
  const auto mirror = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_Mirror, 0));
  const auto negative = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_Negative, 0));
  job->printermarks = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_Marks, 0));
  // At 25400 units to the point the defaults are an inset of 5 points and marks 20 points long.
  job->markinset = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_MarkOffset, 127000));
  job->marklength = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_MarkLength, 508000));
  job->tilelandscape = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_Landscape, o.landscape));
  const auto xscale = static_cast<int16_t>(TVModule_Tag(tags, DRVTAG_ScaleX, 1000));
  const auto yscale = static_cast<int16_t>(TVModule_Tag(tags, DRVTAG_ScaleY, 1000));
  job->xres = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_XRes, kDefaultResolution));
  job->yres = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_YRes, kDefaultResolution));
  job->patternactive = 1;
  job->screensstale = 1;
  job->originx = job->tile[0];
  // The origin is the tile's lower left corner, so originy takes the bottom edge, tile[3], and not
  // the top.
  job->originy = job->tile[3];
  // Clearing the flag first lets just one tile write the setup, and it has to come before that
  // tile's %%Page line. An EPS file, which may not set up the printer, gets none.
  if (job->optionsgiven && !o.eps && o.ppd && job->setuppending) {
    job->setuppending = 0;
    if (!writeDocumentSetup(*job, mirror, negative)) return 0;
  }
  // DSC wants a label and an ordinal on this line, and the tile's label serves as both.
  if (!writeline(*job, ("%%Page: " + label + ' ' + label).c_str()) || !writeline(*job, "%%PageMedia: Default") ||
      !writeline(*job, "%%BeginPageSetup") || !writePlateSetup(*job, tags))
    return 0;
  if (!writec(*job, job->tile[2] - job->tile[0]) || !writec(*job, job->tile[3] - job->tile[1]) ||
      !writestring(*job, job->tilelandscape ? "true " : "false ") || !writed(*job, xscale, 1000) ||
      !writed(*job, yscale, 1000) || !writec(*job, o.width) || !writec(*job, o.height) || !writeline(*job, "BeginTile"))
    return 0;
  // The marks take two strings, one with title, page label and time, the other with the plate
  // name, then the tile's size and the two mark measures. The closing parenthesis of the first and
  // the opening one of the second are part of the clock format, so these writes must stay in this
  // order.
  if (job->optionsgiven && !o.eps && job->printermarks) {
    if (!writestring(*job, "(\"")) return 0;
    const uint8_t *cursor = job->title;
    int32_t remaining = static_cast<int32_t>(job->titlelength);
    uint32_t item[4] = {};
    while (remaining > 0 && TV_GetVNumArray(&cursor, &remaining, item)) {
      if (item[0]) {
        if (!writeunicode2(*job, item[0])) return 0;
      } else {
        const auto skip = static_cast<int32_t>(std::min<uint32_t>(item[3], static_cast<uint32_t>(remaining)));
        cursor += skip;
        remaining -= skip;
      }
    }
    if (!writestring(*job, "\", Page #") || !writeEscaped(*job, label) ||
        !writestring(*job, clockText(", %d-%d-%d %d:%d) (").c_str()) || !writeEscaped(*job, job->platename) ||
        !writestring(*job, ") ") || !writec(*job, job->tile[2] - job->tile[0]) ||
        !writec(*job, job->tile[3] - job->tile[1]) || !writec(*job, job->markinset) || !writec(*job, job->marklength) ||
        !writeline(*job, "PrintersMarks"))
      return 0;
  }
  if (job->optionsgiven && o.fontunload != 0 && !writeline(*job, "save")) return 0;
  return writeline(*job, "%%EndPageSetup");
}

uintptr_t PS_EndTile(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  if (job->pagecount != -1) ++job->pagecount;
  // Fonts are restored only if the job recorded that they were saved, and before showpage;
  // clearing the flag keeps the next tile from restoring again.
  if (job->options.fontunload != 0 && job->fontssaved) {
    if (!writeline(*job, "RestoreFONT")) return 0;
    job->fontssaved = 0;
  }
  return writeline(*job, "showpage") && writeline(*job, "EndTile") && writeline(*job, "%%PageTrailer");
}

uintptr_t PS_BeginThumbnail(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  int32_t box[4];
  // Relies on the left, top, right and bottom tags having consecutive numbers. All four are
  // required, because a missing edge has no useful default here.
  for (int i = 0; i < 4; ++i) {
    const TagItem *item = TV_FindTagItem(DRVTAG_Left + static_cast<uint32_t>(i), tags);
    if (!item) return 0;
    box[i] = static_cast<int32_t>(item->ti_Data);
  }
  const std::string label = labelOf(tags, "");
  job->xres = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_XRes, kDefaultResolution));
  job->yres = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_YRes, kDefaultResolution));
  // This origin, the box's size added to the tile's corner, serves only the marks below. It is set
  // before writexy is called, and replaced once the marks are written.
  job->originx = box[2] - box[0] + job->tile[0];
  job->originy = box[3] - box[1] + job->tile[3];
  if (!writePlateSetup(*job, tags) || !writestring(*job, "(") || !writeEscaped(*job, label)) return 0;
  if (job->platekind >= 2 && job->platekind <= 6) {
    // Indexes the plate letter by kind, so kind 3 gives M and kind 6 gives S; gray and colour
    // plates add no letter to the label.
    const char letter[2] = {"CMYKS"[job->platekind - 2], 0};
    if (!writestring(*job, letter)) return 0;
  }
  if (!writestring(*job, ") ") || !writexy(*job, box[2], box[3]) || !writexy(*job, box[0], box[1]) ||
      !writeline(*job, "ThumbnailMarks"))
    return 0;
  // Shifts the origin by the box for the thumbnail's contents: with the tile's left at 0 and the
  // box's at 100, originx becomes -100. PS_EndThumbnail puts the tile's corner back, so the two
  // calls must be paired.
  job->originx = job->tile[0] - box[0];
  job->originy = job->tile[3] - box[1];
  return 1;
}

uintptr_t PS_EndThumbnail(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  job->originx = job->tile[0];
  job->originy = job->tile[3];
  return 1;
}

uintptr_t PS_BeginPage(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  return job && writec(*job, static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_PageX, 0))) &&
         writec(*job, -static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_PageY, 0))) && writeline(*job, "BeginPage");
}

uintptr_t PS_EndPage(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  return job && writeline(*job, "EndPage");
}

uintptr_t PS_BeginObject(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  return job && writeline(*job, "BO");
}

uintptr_t PS_EndObject(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  return job && writeline(*job, "EO");
}

namespace {

const int32_t *pairOf(const TagItem *tags, uint32_t tag) {
  return reinterpret_cast<const int32_t *>(TVModule_Tag(tags, tag, 0));
}

}  // namespace

uintptr_t PS_TranslateTM(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  const int32_t *offset = pairOf(tags, DRVTAG_Position);
  return job && offset && writec(*job, offset[0]) && writec(*job, -offset[1]) && writeline(*job, "t");
}

uintptr_t PS_RotateTM(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  const int32_t *angles = pairOf(tags, DRVTAG_Rotation);
  if (!job || !angles) return 0;
  const int32_t *centre = pairOf(tags, DRVTAG_Position);
  // With a centre its point precedes the angles and the operator is r' instead of r, since the two
  // take different numbers of operands.
  if (centre && !writexy(*job, centre[0], centre[1])) return 0;
  return writed(*job, angles[0], 1000) && writed(*job, angles[1], 1000) && writeline(*job, centre ? "r'" : "r");
}

uintptr_t PS_ScaleTM(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  // The factors in millionths win over those in thousandths when both are given. With a centre a
  // target is required too, and the operands go out as centre, factors, target.
  const int32_t *millionths = pairOf(tags, DRVTAG_LScale);
  const auto *thousandths = reinterpret_cast<const int16_t *>(TVModule_Tag(tags, DRVTAG_Scale, 0));
  if (!millionths && !thousandths) return 0;
  const int32_t *centre = pairOf(tags, DRVTAG_Position);
  if (centre) {
    const int32_t *target = pairOf(tags, DRVTAG_Target);
    if (!target || !writexy(*job, centre[0], centre[1])) return 0;
    const bool factors = millionths ? writed(*job, millionths[0], 1000000) && writed(*job, millionths[1], 1000000)
                                    : writed(*job, thousandths[0], 1000) && writed(*job, thousandths[1], 1000);
    return factors && writexy(*job, target[0], target[1]) && writeline(*job, "s'");
  }
  // Without a centre only the short factors are written, as files always had them.
  return thousandths && writed(*job, thousandths[0], 1000) && writed(*job, thousandths[1], 1000) &&
         writeline(*job, "s");
}

uintptr_t PS_SendEps(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  const auto *data = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, DRVTAG_Data, 0));
  // Looked up as an item, so that a length of zero can be told from a missing tag.
  const TagItem *length = TV_FindTagItem(DRVTAG_DataLength, tags);
  const int32_t *box = pairOf(tags, DRVTAG_EPSBox);
  const int32_t *position = pairOf(tags, DRVTAG_Position);
  if (!job || !data || !length || !box || !position) return 0;
  // Factors are brought to millionths whichever tag supplied them, so 500 thousandths become
  // 500000, and without a tag the EPS keeps its size. The largest 16-bit factor, 32767, gives
  // 32767000 and fits.
  int32_t factors[2] = {1000000, 1000000};
  if (const int32_t *millionths = pairOf(tags, DRVTAG_LScale)) {
    factors[0] = millionths[0];
    factors[1] = millionths[1];
  } else if (const auto *thousandths = reinterpret_cast<const int16_t *>(TVModule_Tag(tags, DRVTAG_Scale, 0))) {
    factors[0] = thousandths[0] * 1000;
    factors[1] = thousandths[1] * 1000;
  }
  if (!writeline(*job, "%%BeginDocument: <unknown EPS>") || !writec(*job, -box[0]) || !writec(*job, -box[3]) ||
      !writed(*job, factors[0], 1000000) || !writed(*job, factors[1], 1000000) ||
      !writexy(*job, position[0], position[1]) || !writeline(*job, "BeginEPS"))
    return 0;
  // Data of 2500 bytes goes out as 1000, 1000 and 500. Exactly 1000 bytes skip the loop and go out
  // in the final write, and a cancelled job stops between blocks.
  auto remaining = static_cast<uint32_t>(length->ti_Data);
  for (; remaining > kEpsBlock; remaining -= kEpsBlock, data += kEpsBlock)
    if (!TV_WriteFile(job->file, data, kEpsBlock) || cancelled(*job)) return 0;
  if (!TV_WriteFile(job->file, data, remaining)) return 0;
  // The empty line first keeps EndEPS from being joined to EPS data that does not finish with a
  // line end.
  return writeline(*job, nullptr) && writeline(*job, "EndEPS") && writeline(*job, "%%EndDocument");
}

}  // namespace talvenor::ps
