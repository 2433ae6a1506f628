// The About box and the start-up box: requester 1011 with the program's
// picture scaled to its drawing area, its version, a credit text that
// changes every few seconds and, in the About box only, after a pause, a
// sequence of credit lines naming every loaded filter, language and
// extension plug-in.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "shell/shell.h"

using namespace talvenor::vlm;

namespace {

// The filter family's data kinds: bitmap, vector, text, EPS and document.
constexpr uint32_t kFilterSubtypes = 47;

// Ids of the requester's controls: the close button, the status line that also carries the credit
// lines, the picture's drawing area and the credit text.
constexpr uint16_t kCloseButton = 1, kStatusLine = 15, kPictureArea = 20, kCreditText = 30;
// The drawing area's event that stands for a tick.
constexpr uint16_t kAreaTick = 17;

// Size of the stored picture. pictrowlengths must have one entry per row, and each packed row is
// unpacked into a buffer of kPictureWidth bytes, so a new picture means changing both numbers
// together with the data.
constexpr int32_t kPictureWidth = 307, kPictureHeight = 286;

// Ticks before the credit lines start, and passes through them that leave
// the last line out.
constexpr uint16_t kCreditDelay = 301;
// about_tick lowers a copy of this by one per shortened pass, so the full list, last line
// included, first runs on the eleventh pass.
constexpr int16_t kCreditCycles = 10;
// Ticks each kind of credit line stays.
constexpr uintptr_t kBlankTicks = 8, kFirstMakerTicks = 20, kLineTicks = 7, kClosingTicks = 30;
// A credit line is at most this many bytes.
constexpr size_t kCreditLineSize = 100;
// The credit texts are strings 350 to 359; the next shows once the packed
// time of day has moved on by more than this (three seconds, or another
// minute).
constexpr uint16_t kFirstCreditText = 350, kCreditTexts = 10;
constexpr uint32_t kCreditTextPause = 700;
// The format string is filled with three texts in this order: name, suffix, author.
constexpr uint16_t kStringTable = 101, kCreditFormat = 42;

// Colours of the picture's indices 0 to 7 by screen depth: 4 bits and
// more, 3, 2, and 1 or less.
constexpr uint32_t kPens[4][8] = {
    {0x000000, 0x0000FF, 0x00A000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0x303030, 0xFFFF40},
    {0x000000, 0x0000FF, 0x00A000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0x000000, 0xFFFF00},
    {0x000000, 0x0000FF, 0xA0A0A0, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF},
};

// The makers' lines and the closing lines of the credits.
struct Maker {
  // The members stand in the order in which the format takes them. None may be NULL, as
  // formatCredit appends them as C strings; use "" for no suffix.
  const char *name, *suffix, *author;
};
// Order matters: about_init recognises the first entry by its address and keeps its line up for
// kFirstMakerTicks instead of kLineTicks.
constexpr Maker kMakers[] = {{"Vellumet5", "", "the Vellumet developers"},
                             {"Talvenor", " libraries", "the Talvenor developers"}};
// These are added after all other lines, so the second one is the list's last line, the one that
// the first ten passes leave out.
constexpr const char *kClosingLines[] = {"Thank you for using Vellumet5.", "Vellumet5 - pages made with care."};

// Declared ahead because the data stands at the end of the file. The size is not given here, so
// sizeof cannot be used on pictdata in the code between.
extern const uint8_t pictdata[];
extern const uint8_t pictrowlengths[kPictureHeight];

// The box's state travels in the requester's user data. about_cleanup sets that to 0, so callers
// must be ready for NULL.
AboutState *stateOf(WindowHandle *requester) {
  return requester ? reinterpret_cast<AboutState *>(TV_GetReqWinAttr(requester, WINATTR_UserData)) : nullptr;
}

void show(WindowHandle *requester, uint16_t control, const char *text) {
  TV_SetReqObjAttr(requester, control, CTRLATTR_String, text, TAG_END);
}

// The format with each "%s" replaced by the next text, at most `limit`
// bytes; any other '%' stays as it is.
std::string formatCredit(const char *format, std::initializer_list<const char *> texts, size_t limit) {
  // With a format such as "%s%s by %s", the texts "Talvenor", " libraries" and "the Talvenor
  // developers" give "Talvenor libraries by the Talvenor developers". The texts themselves must
  // not be NULL.
  std::string line;
  auto next = texts.begin();
  // A NULL format counts as an empty one and gives an empty line.
  for (const char *at = format ? format : ""; *at; ++at) {
    if (at[0] == '%' && at[1] == 's') {
      // Once the texts have run out, a further "%s" is dropped from the line rather than copied.
      if (next != texts.end()) line += *next++;
      // Steps onto the 's'; the loop's own increment then passes it.
      ++at;
    } else {
      line += *at;
    }
  }
  // The limit is applied to the finished line, in bytes, so a long module name pushes the author's
  // end out rather than being shortened itself.
  if (line.size() > limit) line.resize(limit);
  return line;
}

// The time a line stays is stored as its node's user data, where about_tick reads it back. Lines
// are added at the tail, so the order of the calls is the order of display.
void addLine(List *credits, const std::string &text, uintptr_t ticks) {
  TV_CreateNode(vlmApp, 0, NODEATTR_Name, text.c_str(), NODEATTR_UserData, ticks, NODEATTR_AddTail, credits, TAG_END);
}

// A credit text with each backslash-n made a line break.
std::string creditText(const char *text) {
  std::string out;
  for (const char *at = text; *at; ++at) {
    // Looking one character ahead stays inside the string: after a final backslash it finds the
    // terminating zero. A backslash before any other character is copied unchanged.
    if (at[0] == '\\' && at[1] == 'n') {
      out += '\n';
      ++at;
    } else {
      out += *at;
    }
  }
  return out;
}

// A leading '!' marks a string that is not to be shown. An empty string does count as usable and
// would clear the control.
bool usableCreditText(const char *text) { return text && text[0] != '!'; }

// Unpacks PackBits bytes until at least `count` of them are used, writing
// no more than `room` bytes; the number of bytes used.
uint32_t unpackBits(uint8_t *out, size_t room, const uint8_t *bytes, uint32_t count) {
  // Input and output are counted apart: `used` decides when to stop, `written` where the next byte
  // goes. For example, the bytes 2, 5, 6, 7, 254, 3 with a count of 6 unpack to 5, 6, 7, 3, 3, 3,
  // and the answer is 6.
  uint32_t used = 0;
  size_t written = 0;
  const auto put = [&](uint8_t value) {
    // Output beyond the room is counted but not stored, so the input is still walked to its end
    // and the answer does not depend on the room.
    if (written < room) out[written] = value;
    ++written;
  };
  // The count is checked between runs, not inside one. A run begun before the limit is finished,
  // so the answer can be larger than `count`, and the input must hold its last run whole.
  while (used < count) {
    const uint8_t header = bytes[used++];
    // A header from 0 to 127 is followed by header + 1 bytes to copy, so a header of 2 copies
    // three.
    if (header < 128) {
      for (uint32_t n = 0; n <= header; ++n) put(bytes[used++]);
    } else if (header > 128) {
      // A header from 129 to 255 repeats the one byte after it 257 - header times: 129 gives 128
      // copies, 255 gives two. The header 128 matches neither branch, so it is passed over without
      // output.
      const uint8_t value = bytes[used++];
      for (uint32_t n = 0; n < 257u - header; ++n) put(value);
    }
  }
  return used;
}

}  // namespace

// ============================================================ the state

int32_t about_init(WindowHandle *requester, int16_t credits) {
  // An answer of 0 means that no state was attached and there is nothing to clean up; after a 1
  // the caller owes a call of about_cleanup.
  if (!requester) return 0;
  auto *state = static_cast<AboutState *>(TV_MAlloc(vlmApp, sizeof(AboutState)));
  if (!state) return 0;
  *state = AboutState{};
  // The colours are chosen once, when the box is made; about_display uses this copy and does not
  // ask for the depth again.
  const auto depth = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ScreenDepth));
  // A depth of 8 takes row 0, 3 takes row 1, 2 takes row 2, and 1 or 0 takes row 3.
  const int column = depth >= 4 ? 0 : depth == 3 ? 1 : depth == 2 ? 2 : 3;
  // The copy fills eight entries, one for each value that scaleAboutPicture can leave in a pixel.
  std::copy(std::begin(kPens[column]), std::end(kPens[column]), state->pens);
  if (credits) {
    // This starts at 1 because about_tick takes 0 to mean a box without credit lines.
    state->delaycount = 1;
    state->cyclesleft = kCreditCycles;
    state->credits = TV_CreateList(vlmApp, TAG_END);
    // Without a list the box still opens: about_tick then counts no lines and leaves the status
    // line alone.
    if (state->credits) {
      const char *format = TV_GetString(vlmApp, kStringTable, kCreditFormat);
      // A single space comes first, so that the status line is blank for a moment before the
      // credits begin, and again at the start of each pass.
      addLine(state->credits, " ", kBlankTicks);
      for (const Maker &maker : kMakers)
        addLine(state->credits, formatCredit(format, {maker.name, maker.suffix, maker.author}, kCreditLineSize),
                &maker == kMakers ? kFirstMakerTicks : kLineTicks);
      // Filters, languages and extensions follow in this order. A missing list, or no global data
      // at all, adds no lines and is no error.
      addmodulelist(state->credits, gd ? gd->filtermodules : nullptr, kFilterSubtypes, ".filter");
      addmodulelist(state->credits, gd ? gd->languagemodules : nullptr, MODSUB_ENGINE_LANGUAGE, ".language");
      addmodulelist(state->credits, gd ? gd->extensionmodules : nullptr, MODSUB_ENGINE_EXTENSION, ".extension");
      // The closing lines have to come last, since about_tick leaves out whatever line stands at
      // the end of the list.
      for (const char *line : kClosingLines) addLine(state->credits, line, kClosingTicks);
    }
  }
  // The first string alone decides for the whole box: if it is absent or starts with '!', none of
  // the ten credit texts is shown, whatever the others hold.
  state->crediton = usableCreditText(TV_GetString(vlmApp, kStringTable, kFirstCreditText)) ? 1 : 0;
  // Attached as the last step, so whoever finds the state through the requester finds it complete.
  TV_SetReqWinAttr(requester, WINATTR_UserData, state, TAG_END);
  return 1;
}

// Does nothing for a requester without a state, so a second call after the first does no harm.
void about_cleanup(WindowHandle *requester) {
  AboutState *state = stateOf(requester);
  if (!state) return;
  // The pointer is cleared before the memory goes, so that a tick or redraw reaching the requester
  // afterwards finds no state instead of a freed one.
  TV_SetReqWinAttr(requester, WINATTR_UserData, 0, TAG_END);
  // The list is freed before the state, which holds the pointer to it.
  TV_FreeList(state->credits);
  TV_MFree(state);
}

// One line per module whose display name and author are both known.
int32_t addmodulelist(List *credits, List *modules, uint32_t, const char *suffix) {
  // The answer is the number of lines added; 0 also covers a missing list on either side.
  if (!credits || !modules) return 0;
  const char *format = TV_GetString(vlmApp, kStringTable, kCreditFormat);
  int32_t added = 0;
  for (void *node = TV_FirstNode(modules); node; node = TV_NextNode(node)) {
    const char *name = moduleInfoText(node, MODINFO_DisplayName);
    const char *author = moduleInfoText(node, MODINFO_Author);
    // This check also protects formatCredit, which must not be handed a NULL text. A module
    // skipped here does not count in the answer.
    if (!name || !author) continue;
    addLine(credits, formatCredit(format, {name, suffix, author}, kCreditLineSize), kLineTicks);
    ++added;
  }
  return added;
}

// ============================================================ ticks and credits

void about_tick(WindowHandle *requester) {
  AboutState *state = stateOf(requester);
  // A box made without credits leaves here, before the last statement, so ticks do not change its
  // credit text either; for that update_aboutcredit must be called directly.
  if (!state || !state->delaycount) return;
  // The count runs from 1 to 301, so 300 ticks pass with the status line untouched, and the next
  // one shows the first credit line.
  if (state->delaycount < kCreditDelay) {
    ++state->delaycount;
  } else if (const uint32_t count = state->credits ? static_cast<uint32_t>(TV_CountNodes(state->credits)) : 0) {
    // Zero means that the line before has had its time, or that none has been shown yet.
    if (state->ticksleft == 0) {
      void *line = TV_FindNodePos(state->credits, static_cast<int32_t>(state->nextline));
      show(requester, kStatusLine, reinterpret_cast<const char *>(TV_GetNodeAttr(line, NODEATTR_Name)));
      // The stored time must be at least 1 and fit in 16 bits: the decrement below runs in this
      // same tick, and a 0 would go to -1 and miss the test for zero.
      state->ticksleft = static_cast<int16_t>(TV_GetNodeAttr(line, NODEATTR_UserData));
      ++state->nextline;
      // While short passes remain, the last line is left out. With 8 lines, positions 0 to 6 are
      // shown, then nextline reaches 7 and goes back to 0. The subtraction cannot wrap, since
      // count is at least 1 in this branch.
      if (state->cyclesleft > 0) {
        if (state->nextline >= count - 1) {
          state->nextline = 0;
          --state->cyclesleft;
        }
      } else if (state->nextline >= count) {
        // With the short passes used up, the list runs to its real end: with 8 lines, position 7
        // is shown too before the start comes round again. This goes on for as long as the box is
        // open.
        state->nextline = 0;
      }
    }
    // The tick that shows a line counts as its first. A line of 7 ticks goes from 7 to 6 at once,
    // reaches 0 six ticks later, and is replaced on the tick after that.
    --state->ticksleft;
  }
  // The credit text runs on its own clock, so it also changes during the pause before the credit
  // lines.
  if (state->crediton) update_aboutcredit(requester, 0);
}

void update_aboutcredit(WindowHandle *requester, int16_t events) {
  AboutState *state = stateOf(requester);
  if (state && state->crediton) {
    const uint32_t now = TV_GetTime();
    // Elapsed time is measured with the clock, not by counting calls, so this may be called as
    // often as the caller likes; calls that come too early change nothing.
    if (now > state->lastchange + kCreditTextPause) {
      // Set before the search, so that even when no usable text is found the next attempt waits
      // for a full pause.
      state->lastchange = now;
      // At most one round through the ten strings, so the loop ends even if none of them can be
      // shown.
      for (uint16_t tried = 0; tried < kCreditTexts; ++tried) {
        const char *text = TV_GetString(vlmApp, kStringTable, kFirstCreditText + state->creditindex);
        // The index moves on past unusable strings too, and from 9 back to 0, so the next change
        // carries on after the string tried last.
        state->creditindex = static_cast<uint16_t>((state->creditindex + 1) % kCreditTexts);
        if (usableCreditText(text)) {
          // Stopping here keeps it to one new text per change.
          show(requester, kCreditText, creditText(text).c_str());
          break;
        }
      }
    }
  }
  // Done whenever the caller asks for it, even if no text changed or the requester has no state.
  // about_tick passes 0, as it is itself called from the event callback.
  if (events) TV_DoPendingRequesterEvents();
}

// ============================================================ the picture

uint32_t rle_decompress(uint8_t *destination, const uint8_t *bytes, uint16_t count) {
  // `count` limits the packed bytes, not the output. The destination must have room for everything
  // they unpack to, including a last run that reaches beyond the count, because no limit on the
  // output is passed on. The answer is the number of packed bytes used, or 0 when a pointer is
  // NULL.
  if (!destination || !bytes) return 0;
  return unpackBits(destination, SIZE_MAX, bytes, count);
}

// Nearest neighbour with error accumulators, each started half a step in:
// a source row or pixel is passed while its accumulator exceeds the size.
void talvenor::vlm::scaleAboutPicture(int32_t width, int32_t height, uint8_t *scaled) {
  // `scaled` must hold width * height bytes. It receives one colour index per byte, row after row
  // without padding. With an empty size or no buffer nothing is written.
  if (width <= 0 || height <= 0 || !scaled) return;
  // Packed rows differ in length, so their offsets are summed up first: lengths of 6, 10 and 8
  // give the starts 0, 6, 16 and 24. This lets the loop skip source rows when the picture is made
  // smaller.
  std::vector<uint32_t> rowStart(kPictureHeight + 1, 0);
  for (int32_t row = 0; row < kPictureHeight; ++row) rowStart[row + 1] = rowStart[row] + pictrowlengths[row];
  uint8_t source[kPictureWidth];
  // -1 matches no row, so the first pass always unpacks one.
  int32_t sourceRow = 0, decoded = -1;
  int64_t down = kPictureHeight / 2;
  for (int32_t y = 0; y < height; ++y) {
    // When the picture is enlarged, several output rows in turn use the same source row; it is
    // unpacked just once for them.
    if (sourceRow != decoded) {
      // Cleared first, so that a row that unpacks to less than the full width ends in index 0 and
      // not in pixels of the row before.
      std::memset(source, 0, sizeof source);
      unpackBits(source, sizeof source, pictdata + rowStart[sourceRow], pictrowlengths[sourceRow]);
      decoded = sourceRow;
    }
    // Widened before the multiplication, so that the offset is not computed in 32 bits.
    uint8_t *out = &scaled[static_cast<size_t>(y) * width];
    int32_t sourceX = 0;
    int64_t across = kPictureWidth / 2;
    for (int32_t x = 0; x < width; ++x) {
      // The minimum keeps the read inside the source row, and the mask keeps the index within the
      // eight pens that about_display looks it up in.
      out[x] = source[std::min(sourceX, kPictureWidth - 1)] & 7;
      // At twice the width, 614, the accumulator goes from 153 to 460, which stays, then to 767,
      // which exceeds 614 and falls back to 153 with one step: each source pixel is used twice. At
      // a width of 100 the first pixel makes four steps, from 460 down to 60.
      for (across += kPictureWidth; across > width; across -= width) ++sourceX;
    }
    // The same stepping for rows, done after the row is written, so the first output row always
    // comes from source row 0.
    for (down += kPictureHeight; down > height; down -= height) ++sourceRow;
    // The step after the last output row can run beyond the picture: a height of 1 gives 428,
    // which is held to 285.
    sourceRow = std::min(sourceRow, kPictureHeight - 1);
  }
}

void about_display(WindowHandle *requester) {
  AboutState *state = stateOf(requester);
  if (!state || !gd) return;
  // Taken before the checks below, so a display that gives up early has set a start time but
  // leaves pictureend as it was.
  gd->picturestart = TV_GetTime();
  WinRect area{};
  if (!VLM_GetDimensions(requester, kPictureArea, &area)) return;
  // The edges are inclusive, hence the + 1: left 10 and right 19 make ten pixels.
  const int32_t width = area.right - area.left + 1, height = area.bottom - area.top + 1;
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, kPictureArea, CTRLATTR_DrawHandle));
  // An area without extent or without a drawing handle is left undrawn; nothing has been allocated
  // up to this point.
  if (width <= 0 || height <= 0 || !draw) return;
  DisplayBitmap *bitmap = TV_CreateDisplayBitmap(vlmApp, static_cast<uint16_t>(std::min(width, 0xFFFF)),
                                                 static_cast<uint16_t>(std::min(height, 0xFFFF)));
  if (!bitmap) return;
  // The picture is scaled afresh on each display, so it follows the area's present size and
  // nothing is kept between calls.
  std::vector<uint8_t> picture(static_cast<size_t>(width) * height);
  scaleAboutPicture(width, height, picture.data());
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    // Here the colour indices become the colours chosen for the screen depth in about_init.
    for (int32_t x = 0; x < width; ++x) row[x] = state->pens[picture[static_cast<size_t>(y) * width + x]];
    TV_WriteDisplayBitmapRow(bitmap, 0, y, width, row.data());
  }
  // Scaling and conversion are finished by now; a single transfer of the whole bitmap stands
  // between begin and end.
  TV_BeginDraw(draw);
  TV_DrawDisplayBitmap(draw, bitmap, 0, 0);
  TV_EndDraw(draw);
  // Freed after the drawing has ended, and on the one path on which it was created.
  TV_FreeDisplayBitmap(bitmap);
  gd->pictureend = TV_GetTime();
}

// ============================================================ the box

int32_t about_callback(WinMsg *message) {
  // Types outside this range are answered with 0 at once. The test relies on the numeric order of
  // the WINMSG_ values, so a new case in the switch must also lie within it.
  if (!message || message->type < WINMSG_REFRESH || message->type > WINMSG_DRAWCONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->type) {
    case WINMSG_CONTROL:
      // The close button gives the one answer other than 0.
      if (message->id == kCloseButton) return -1;
      // Ticks arrive either as this event of the picture area or as WINMSG_TICK; both advance the
      // same counters.
      if (message->id == kPictureArea && message->value == kAreaTick) about_tick(requester);
      break;
    case WINMSG_TICK: about_tick(requester); break;
    case WINMSG_REFRESH:
    case WINMSG_OPEN: about_display(requester); break;
    case WINMSG_DRAWCONTROL:
      // Redrawing of other controls is not handled here.
      if (message->id == kPictureArea) about_display(requester);
      break;
    default: break;
  }
  return 0;
}

void Rabout_vellumet(void) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_STARTUP);
  if (!requester) return;
  // The 1 asks for the credit lines, which also switches about_tick on.
  if (about_init(requester, 1)) {
    // The status line keeps this text through the pause, until the first credit line, a blank,
    // replaces it.
    show(requester, kStatusLine, rev_userstring);
    TV_DoRequester(requester, about_callback, TV_GetReqWinAttr(requester, WINATTR_UserData));
    // This must come before the requester is freed, since the state is found through the
    // requester's user data.
    about_cleanup(requester);
  }
  // Reached whether or not the state could be made, so the requester is freed in both cases.
  TV_FreeRequester(requester);
}

// ============================================================ the picture's data

namespace {

// clang-format off
const uint8_t pictdata[3267] = {
    129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6,
    129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6,
    129, 6, 129, 6, 251, 6, 0, 3, 213, 6, 129, 6, 130, 6, 242, 3, 220, 6, 129, 6, 133, 6, 236, 3,
    223, 6, 129, 6, 135, 6, 232, 3, 225, 6, 129, 6, 136, 6, 230, 3, 226, 6, 129, 6, 138, 6, 226, 3,
    228, 6, 129, 6, 139, 6, 224, 3, 229, 6, 129, 6, 140, 6, 222, 3, 230, 6, 129, 6, 141, 6, 239, 3,
    0, 7, 239, 3, 231, 6, 129, 6, 142, 6, 243, 3, 246, 7, 243, 3, 232, 6, 129, 6, 143, 6, 245, 3,
    240, 7, 245, 3, 233, 6, 129, 6, 144, 6, 245, 3, 238, 7, 245, 3, 234, 6, 129, 6, 144, 6, 247, 3,
    234, 7, 247, 3, 234, 6, 129, 6, 145, 6, 247, 3, 232, 7, 247, 3, 235, 6, 129, 6, 146, 6, 247, 3,
    230, 7, 247, 3, 236, 6, 129, 6, 146, 6, 248, 3, 228, 7, 248, 3, 236, 6, 129, 6, 147, 6, 247, 3,
    228, 7, 247, 3, 237, 6, 129, 6, 147, 6, 248, 3, 226, 7, 248, 3, 237, 6, 129, 6, 147, 6, 249, 3,
    224, 7, 249, 3, 237, 6, 129, 6, 148, 6, 248, 3, 224, 7, 248, 3, 238, 6, 129, 6, 148, 6, 248, 3,
    224, 7, 248, 3, 238, 6, 129, 6, 148, 6, 249, 3, 222, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5,
    224, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5, 224, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5,
    224, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5, 224, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5,
    223, 7, 249, 3, 239, 6, 197, 6, 129, 5, 198, 5, 224, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5,
    251, 0, 230, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5, 251, 0, 230, 7, 249, 3, 238, 6, 197, 6,
    129, 5, 198, 5, 251, 0, 230, 7, 249, 3, 238, 6, 197, 6, 129, 5, 198, 5, 251, 0, 230, 7, 249, 3,
    238, 6, 197, 6, 129, 5, 198, 5, 251, 0, 231, 7, 248, 3, 238, 6, 197, 6, 129, 5, 198, 5, 251, 0,
    231, 7, 248, 3, 238, 6, 197, 6, 129, 5, 198, 5, 251, 0, 231, 7, 249, 3, 237, 6, 197, 6, 129, 5,
    198, 5, 251, 0, 232, 7, 248, 3, 237, 6, 197, 6, 129, 5, 198, 5, 251, 0, 233, 7, 247, 3, 237, 6,
    197, 6, 129, 5, 198, 5, 251, 0, 233, 7, 248, 3, 236, 6, 197, 6, 129, 5, 198, 5, 251, 0, 234, 7,
    247, 3, 236, 6, 197, 6, 129, 5, 198, 5, 251, 0, 235, 7, 247, 3, 235, 6, 197, 6, 129, 5, 198, 5,
    251, 0, 236, 7, 247, 3, 234, 6, 197, 6, 129, 5, 198, 5, 251, 0, 238, 7, 245, 3, 234, 6, 197, 6,
    237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 0, 3, 240, 7, 245, 3, 233, 6, 197, 6, 237, 5, 129, 4,
    238, 4, 237, 5, 251, 0, 253, 3, 246, 7, 243, 3, 232, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5,
    251, 0, 248, 3, 0, 7, 239, 3, 231, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 230, 3,
    230, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 231, 3, 229, 6, 197, 6, 237, 5, 129, 4,
    238, 4, 237, 5, 251, 0, 232, 3, 228, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 234, 3,
    226, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 235, 3, 225, 6, 197, 6, 237, 5, 129, 4,
    238, 4, 237, 5, 251, 0, 237, 3, 223, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 1, 6,
    6, 242, 3, 220, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 248, 6, 0, 3, 213, 6, 197,
    6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251,
    0, 203, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 4, 238,
    4, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 203, 6, 197, 6, 237,
    5, 129, 4, 238, 4, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 4, 238, 4, 237, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238,
    1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237,
    5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197,
    6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251,
    0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129,
    1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 156, 1, 191,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 156, 1, 191, 5, 251, 0, 203, 6, 197, 6, 237, 5, 156, 1, 191,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 156, 1, 191, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129,
    1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237,
    5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237,
    5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237,
    5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237,
    5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246,
    5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 188, 1, 246, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203,
    6, 197, 6, 157, 5, 190, 2, 237, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129,
    1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 156, 1, 191, 5, 251, 0, 203, 6, 197, 6, 237, 5, 156,
    1, 191, 5, 251, 0, 203, 6, 197, 6, 237, 5, 156, 1, 191, 5, 251, 0, 203, 6, 197, 6, 237, 5, 156,
    1, 191, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237,
    5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129,
    1, 238, 1, 237, 5, 251, 0, 203, 6, 197, 6, 237, 5, 129, 1, 238, 1, 237, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203,
    6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129,
    5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251,
    0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197,
    6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 197, 6, 129, 5, 198,
    5, 251, 0, 203, 6, 197, 6, 129, 5, 198, 5, 251, 0, 203, 6, 191, 6, 129, 0, 198, 0, 203, 6, 191,
    6, 129, 0, 198, 0, 203, 6, 191, 6, 129, 0, 198, 0, 203, 6, 191, 6, 129, 0, 198, 0, 203, 6, 191,
    6, 129, 0, 198, 0, 203, 6, 191, 6, 129, 0, 198, 0, 203, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129,
    6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129,
    6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129,
    6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129, 6, 206, 6, 129, 6, 129,
    6, 206, 6,
};
// The packed length in bytes of each row of pictdata, from the top down. scaleAboutPicture finds a
// row by adding up the entries before it, so one wrong entry shifts every row below. An entry is a
// single byte, so a packed row can be at most 255 bytes long.
const uint8_t pictrowlengths[286] = {
    6, 6, 6, 6, 6, 6, 6, 6, 10, 8, 8, 8, 8, 8, 8, 8, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
    14, 14, 20, 20, 20, 16, 16, 16, 16, 16, 16, 19, 18, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 10,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 10, 10,
    10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 10, 10,
    10, 10, 10, 10, 10, 10, 12, 12, 12, 12, 10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 10, 10,
    10, 10, 10, 10, 10, 10, 16, 16, 16, 16, 12, 12, 12, 12, 12, 12, 12, 12, 16, 16, 16, 16, 12, 12,
    12, 12, 12, 12, 12, 12, 16, 16, 16, 16, 12, 12, 12, 12, 12, 12, 12, 12, 16, 16, 16, 16, 12, 12,
    12, 12, 12, 12, 12, 12, 16, 16, 16, 16, 12, 12, 12, 10, 10, 10, 10, 10, 14, 14, 14, 14, 10, 10,
    10, 10, 10, 10, 10, 10, 12, 12, 12, 12, 10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 14, 10, 10,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
    10, 10, 8, 8, 8, 8, 8, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
};
// clang-format on

}  // namespace
