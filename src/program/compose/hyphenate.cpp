// Automatic hyphenation during composition: the word after the line's last
// space goes to the language engine of the hyphenation language, and the
// composer replays it glyph by glyph, keeping the last point at which the
// part of the word and a hyphen still fit on the line.
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// The word request's room (with its length), and the most points kept.
constexpr size_t kRequestRoom = 2048;
constexpr size_t kMostPoints = 64;
constexpr int kFewestLetters = 5;
// A command with one of these flags takes a text position: it ends a word.
constexpr uint32_t kPositionFlags = 0xC;

bool breaksByItself(uint32_t code) { return code == TEXT_HYPHEN || code == TEXT_HYPHEN2 || code == TEXT_SOFTBREAK; }
bool hyphenCharacter(uint32_t c) { return c == 0x2D || c == 0x2010 || c == 0x2014; }

void appendVnum(std::vector<uint8_t> &out, uint32_t value) {
  uint8_t bytes[VNUM_MAXBYTES];
  const int32_t count = TV_MakeVNUM(bytes, value);
  out.insert(out.end(), bytes, bytes + count);
}

void appendBlock(std::vector<uint8_t> &out, const uint8_t *bytes, uint32_t length) {
  appendVnum(out, length);
  out.insert(out.end(), bytes, bytes + length);
}

// The limit on consecutive hyphenated lines: refused when the L entries
// just before this one all end in an automatic hyphen (L = 0: no limit).
bool tooManyHyphens(const FormatStruct *format) {
  const int32_t limit = format->current.attributes.hyphenCount;
  if (!limit || format->entrycount < limit) return false;
  const auto *entries = static_cast<const LineEntry *>(TV_MHLock(format->view->lines));
  if (!entries) return false;
  bool all = true;
  for (int32_t i = format->entrycount - limit; i < format->entrycount && all; ++i)
    all = (entries[i].flags & LINE_AUTOHYPHEN) != 0;
  TV_MHUnlock(format->view->lines);
  return all;
}

// The request: command 79 with the hyphenation language and data, then
// the word's letters. False when the word is not to be hyphenated: it holds
// a break of its own, is too short or does not fit the request.
bool buildRequest(const FormatStruct *format, std::vector<uint8_t> &request) {
  const FormatAttributes &a = format->current.attributes;
  std::vector<uint8_t> payload;
  appendBlock(payload, a.hyphenLanguage.text, std::min<uint32_t>(a.hyphenLanguage.length, VSTR_NAMESIZE));
  appendBlock(payload, a.hyphenData, std::min<uint32_t>(a.hyphenDataLength, TEXT_HYPHENDATA));
  request = {0};
  appendVnum(request, TEXT_AHYPHENLANGUAGE);
  appendVnum(request, 0);
  appendVnum(request, static_cast<uint32_t>(payload.size()));
  request.insert(request.end(), payload.begin(), payload.end());
  const uint8_t *cursor = format->current.position;
  int32_t left = format->current.left;
  int letters = 0;
  TextItem item;
  while (nextTextItem(cursor, left, item)) {
    if (!item.character) {
      if (breaksByItself(item.code)) return false;
      if (item.flags & kPositionFlags) break;
      continue;
    }
    if (hyphenCharacter(item.character)) return false;
    if (TV_UnicodeIsLetter(item.character)) {
      appendVnum(request, item.character);
      ++letters;
      if (request.size() + sizeof(uint32_t) > kRequestRoom) return false;
    } else if (letters) {
      break;
    }
  }
  return letters >= kFewestLetters;
}

MHandle handleOf(const std::vector<uint8_t> &bytes) {
  MHandle handle = TV_MHAlloc(vlmApp, sizeof(uint32_t) + bytes.size(), 0);
  if (!handle) return nullptr;
  auto *block = static_cast<uint8_t *>(TV_MHLock(handle));
  const auto length = static_cast<uint32_t>(bytes.size());
  std::memcpy(block, &length, sizeof length);
  std::memcpy(block + sizeof length, bytes.data(), bytes.size());
  TV_MHUnlock(handle);
  return handle;
}

bool askEngine(MHandle word, const char *language) {
  return language && *language &&
         TV_DoModule(gd->languagemodules, MODCMD_HyphenateWord, MODSUB_ENGINE_LANGUAGE, word, MODINFO_Name, language,
                     MODTAG_NoInteraction, uintptr_t{1}, TAG_END) != 0;
}

// Asks the hyphenation language's engine, then the text language's, then
// the default language's.
bool hyphenated(const FormatAttributes &a, MHandle word) {
  char name[VSTR_NAMESIZE + 1];
  if (nativeName(a.hyphenLanguage, name, sizeof name) && askEngine(word, name)) return true;
  if (nativeName(a.language, name, sizeof name) && askEngine(word, name)) return true;
  return askEngine(word, programText(STR_DEFAULTLANGUAGE));
}

// The answer's hyphenation points: the letters before each break command.
std::vector<uint32_t> pointsOf(MHandle word) {
  std::vector<uint32_t> points;
  const auto *block = static_cast<const uint8_t *>(TV_MHLock(word));
  if (!block) return points;
  uint32_t length = 0;
  std::memcpy(&length, block, sizeof length);
  const uint8_t *cursor = block + sizeof length;
  auto left = static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX));
  uint32_t letters = 0;
  TextItem item;
  while (nextTextItem(cursor, left, item) && points.size() < kMostPoints) {
    if (item.character)
      ++letters;
    else if ((item.code == TEXT_HYPHEN || item.code == TEXT_HYPHEN2) && letters > 0 && letters < 256)
      points.push_back(letters);
  }
  TV_MHUnlock(word);
  return points;
}

// The characters a glyph took from the text: more than one for a ligature.
uint32_t charactersBetween(const uint8_t *from, const uint8_t *to) {
  uint32_t count = 0;
  auto left = static_cast<int32_t>(to - from);
  TextItem item;
  while (left > 0 && nextTextItem(from, left, item))
    if (item.character) ++count;
  return count;
}

// At a hyphenation point: a hyphen composed after the letters; when it
// fits, the place after it becomes the line's break and the hyphen is
// taken back. False when it does not fit (the replay ends).
bool tryPoint(FormatStruct *format) {
  CopyFDContext(format, &format->hyphen, &format->current);
  FormatGlyph(format, nullptr, nullptr, 0x2D);
  if (format->stop) return false;
  CopyFDContext(format, &format->breakat, &format->current);
  format->result |= LINERESULT_BREAKSAVED;
  format->breakkind = BREAK_AUTOHYPHEN;
  CopyFDContext(format, &format->current, &format->hyphen);
  return true;
}

// Composes the word again from the text (never from the engine's answer,
// which may be cut), with the space break kept as the fallback.
void replay(FormatStruct *format, const std::vector<uint32_t> &points) {
  FormatContext &c = format->current;
  CopyFDContext(format, &format->breakat, &c);
  format->result |= LINERESULT_BREAKSAVED;
  format->stop = 0;
  format->breaksallowed = 0;
  size_t next = 0;
  uint32_t letters = 0;
  TextItem item;
  while (!format->stop) {
    const uint8_t *cursor = c.position;
    int32_t left = c.left;
    if (!nextTextItem(cursor, left, item)) break;
    if (!item.character) {
      if (item.flags & kPositionFlags) break;
      c.position = cursor;
      c.left = left;
      formatCommand(format, item);
      continue;
    }
    const bool letter = TV_UnicodeIsLetter(item.character) != 0;
    if (!letter && letters) break;
    const uint8_t *glyph = cursor;
    FormatGlyph(format, &cursor, &left, item.character);
    if (format->stop) break;
    c.position = cursor;
    c.left = left;
    if (!letter) continue;
    letters += 1 + charactersBetween(glyph, cursor);
    while (next < points.size() && points[next] < letters) ++next;
    if (next < points.size() && points[next] == letters) {
      if (!tryPoint(format)) break;
      ++next;
    }
  }
  format->stop = 1;
  format->breaksallowed = 1;
}

}  // namespace

int32_t autohyphenate(FormatStruct *format) {
  if (!format || !gd || !gd->languagemodules) return 0;
  const FormatContext &c = format->current;
  if (int64_t{c.available} - c.inkright < static_cast<int64_t>(c.attributes.hyphenZone)) return 0;
  if (tooManyHyphens(format)) return 0;
  std::vector<uint8_t> request;
  if (!buildRequest(format, request)) return 0;
  MHandle word = handleOf(request);
  if (!word) return 0;
  std::vector<uint32_t> points;
  if (hyphenated(c.attributes, word)) points = pointsOf(word);
  TV_MHFree(word);
  if (points.empty()) return 0;
  replay(format, points);
  return 1;
}
