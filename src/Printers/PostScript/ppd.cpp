// The PPD reader: a whole file read into memory and parsed line by line
// into the description's tree; included files go to its top level.
#include "ppd.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace talvenor::ps {

namespace {

// ------------------------------------------------------------ characters

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Neither this nor skipLine steps over a line end or the closing zero, so a value missing from one
// line is not taken from the next. skipLine leaves p on the line end itself, which parseText
// passes over before it reads the next line.
void skipBlanks(const char *&p) {
  while (isBlank(*p)) ++p;
}

void skipLine(const char *&p) {
  while (*p && !isLineEnd(*p)) ++p;
}

// The end of text[0..end) without its trailing blanks.
const char *trimEnd(const char *begin, const char *end) {
  while (end > begin && isBlank(end[-1])) --end;
  return end;
}

// ------------------------------------------------------------ entries

char *copyText(apphandle app, const char *text, size_t length) {
  // The extra byte holds the terminator, so a length of 0 gives an empty text and not NULL. NULL
  // here means that memory failed, and the callers in the parser give up the parse on it.
  auto *copy = static_cast<char *>(TV_MAlloc(app, length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Frees a list with the texts of its keys. The next pointer is read first because it lies in the
// memory being released; freeUIs and freeGroups keep the same order.
void freeKeys(PPDKey *key) {
  while (key) {
    PPDKey *next = key->next;
    TV_MFree(key->keyword);
    TV_MFree(key->option);
    TV_MFree(key->optiontranslation);
    TV_MFree(key->value);
    TV_MFree(key->valuetranslation);
    TV_MFree(key);
    key = next;
  }
}

void freeUIs(PPDUI *ui) {
  while (ui) {
    PPDUI *next = ui->next;
    freeKeys(ui->keys);
    TV_MFree(ui->name);
    TV_MFree(ui);
    ui = next;
  }
}

// Groups nest as deep as the file says: freed without recursion, the
// nested lists spliced onto the one being freed.
void freeGroups(PPDGroup *group) {
  while (group) {
    PPDGroup *next = group->next;
    if (group->groups) {
      // With nested groups B and C in A, and D after A, the end of the nested list (C) is linked
      // to D and the walk goes on at B: A, B, C, D are freed in that order. The link has to be
      // made before A is released, as A holds both lists.
      PPDGroup *last = group->groups;
      while (last->next) last = last->next;
      last->next = next;
      next = group->groups;
    }
    freeUIs(group->uis);
    freeKeys(group->keys);
    TV_MFree(group->name);
    TV_MFree(group);
    group = next;
  }
}

// One section being filled: the lists it appends to, at their tails. A
// UI entry's section has keys only.
struct Section {
  // Each is the address of the pointer that the next entry is stored in: the list's head while it
  // is empty, then the `next` of its last entry. Appending therefore needs no walk and keeps the
  // order of the file.
  PPDGroup **groups;
  PPDUI **uis;
  PPDKey **keys;
  // Set for a UI entry's section, where groups and uis are NULL. parseText must test it before it
  // appends a group or UI entry, or append would write through a NULL tail.
  bool ui;
};

template <typename Entry>
Entry **tailOf(Entry **head) {
  while (*head) head = &(*head)->next;
  return head;
}

// The tails are searched for because the description may already hold entries: an included file
// starts its own section stack while the lists are partly filled. The overloads for a group and a
// UI entry take the heads, since they are called for entries just made, whose lists are empty.
Section sectionOf(PPDDescription &d) { return {tailOf(&d.groups), tailOf(&d.uis), tailOf(&d.keys), false}; }
Section sectionOf(PPDGroup &g) { return {&g.groups, &g.uis, &g.keys, false}; }
Section sectionOf(PPDUI &u) { return {nullptr, nullptr, &u.keys, true}; }

// Links a new entry at the tail and moves the tail to its `next`. The tail is a reference to the
// section's own pointer, so the section sees the move. The entry comes zero-filled, which ends the
// list and leaves its texts NULL. It is in the tree before its texts are filled in, so when a
// later step fails, PPDFree still reaches it.
template <typename Entry>
Entry *append(apphandle app, Entry **&tail) {
  auto *entry = static_cast<Entry *>(TV_MAlloc(app, sizeof(Entry)));
  if (!entry) return nullptr;
  *tail = entry;
  tail = &entry->next;
  return entry;
}

// -------------------------------------------------------------- parser

enum class Result { Failed, Done };

// One Parser serves the main file and the files it includes, so they share the description, its
// conversion buffers and the nesting depth.
struct Parser {
  PPDDescription &d;
  apphandle app;
  int32_t depth;  // of *Include
  bool amiga;     // the application has the set translations are written in
};

Result parseFile(Parser &parser, const char *path);

// A translation converted from the Amiga set into the application's own,
// a character at a time so that a long one is cut at a whole character.
// Without either set the bytes are kept as they stand, cut likewise.
char *translation(Parser &parser, const char *text, size_t length) {
  PPDDescription &d = parser.d;
  length = ppdWholeCharacters(text, length, kPPDTextSize - 1);
  // `text` points into the file's text and has no terminator at `length`, hence the copy into
  // d.text before the conversion.
  if (!parser.amiga) return copyText(parser.app, text, length);
  // Most fit whole: converted in one go.
  std::memcpy(d.text, text, length);
  d.text[length] = 0;
  int32_t converted = 0;
  char whole[kPPDTextSize];
  if (TV_NativeToUnicodeBuffer(parser.app, d.unicode, sizeof d.unicode, &converted, d.text, 1) &&
      TV_UnicodeToNativeBuffer(parser.app, whole, sizeof whole, d.unicode, converted, 0))
    return copyText(parser.app, whole, std::strlen(whole));
  // Reached when either conversion of the whole text failed, for instance because the result
  // outgrew its buffer. The loop reads from `text` and not from d.text, because d.text now
  // collects the result.
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    const char single[2] = {text[i], 0};
    int32_t unicode = 0;
    char native[16];
    if (!TV_NativeToUnicodeBuffer(parser.app, d.unicode, sizeof d.unicode, &unicode, single, 1) ||
        !TV_UnicodeToNativeBuffer(parser.app, native, sizeof native, d.unicode, unicode, 0)) {
      // A character that cannot be converted becomes a '?', so one such character does not lose
      // the whole translation.
      native[0] = '?';
      native[1] = 0;
    }
    const size_t n = std::strlen(native);
    // `used` stays at 399 or below. With 397 bytes collected, a character of 3 bytes would make
    // 400, so the loop stops and the character is left out whole.
    if (used + n > kPPDTextSize - 1) break;
    std::memcpy(d.text + used, native, n);
    used += n;
  }
  return copyText(parser.app, d.text, used);
}

// What follows a ':': the value, its type and its translation; the rest of
// the line is passed over.
struct Value {
  // The pointers lie in the file's text and are valid until parseFile frees it. A NULL
  // `translation` means there was no '/'; a '/' with nothing after it gives an empty translation
  // instead.
  uint16_t type = kPPDNoValue;
  const char *begin = nullptr, *end = nullptr;
  const char *translation = nullptr, *translationEnd = nullptr;
};

// Takes the value from behind the colon and leaves p on the line end. For `A4/A4 Paper` the value
// is "A4" of type kPPDText and the translation "A4 Paper"; for `^Code` the value is "Code" of type
// kPPDSymbol. With nothing before the line end the type stays kPPDNoValue.
Value readValue(const char *&p) {
  Value v;
  skipBlanks(p);
  if (*p == '"') {
    v.type = kPPDQuoted;
    // A quoted value runs to the closing quote across line ends, so code written over several
    // lines is one value. Without a closing quote it takes the rest of the text, and the
    // terminator is not stepped over.
    v.begin = ++p;
    while (*p && *p != '"') ++p;
    v.end = p;
    if (*p) ++p;
  } else if (*p && !isLineEnd(*p)) {
    v.type = kPPDText;
    if (*p == '^') {
      v.type = kPPDSymbol;
      ++p;
    }
    v.begin = p;
    while (*p && *p != '/' && !isLineEnd(*p)) ++p;
    v.end = trimEnd(v.begin, p);
  }
  skipBlanks(p);
  if (*p == '/') {
    v.translation = ++p;
    skipLine(p);
    v.translationEnd = p;
  }
  skipLine(p);
  return v;
}

// An option after a keyword or *OpenUI: its keyword (a leading '*' or '^'
// passed over) and translation; answers whether a ':' follows (not taken).
struct Option {
  const char *begin, *end;
  const char *translation = nullptr, *translationEnd = nullptr;
};

// For `*PageSize/Media Size: PickOne` the option is "PageSize" and the translation "Media Size",
// with p left on the colon. False means that the line or the text ended before a colon; the
// callers fail the parse on it.
bool readOption(const char *&p, Option &option) {
  skipBlanks(p);
  if (*p == '*' || *p == '^') ++p;
  option.begin = p;
  while (*p && *p != ':' && *p != '/' && !isLineEnd(*p)) ++p;
  option.end = trimEnd(option.begin, p);
  skipBlanks(p);
  if (*p == '/') {
    option.translation = ++p;
    while (*p && *p != ':' && !isLineEnd(*p)) ++p;
    option.translationEnd = p;
  }
  return *p == ':';
}

// A ':' after optional blanks, taken; a debug line when missing.
void expectColon(Parser &parser, const char *&p, const char *message, const char *keyword = nullptr) {
  // Parsing goes on without the colon: p stays where it is and the caller reads the value from
  // there. `keyword` fills the %s of the message for ordinary keys; the messages of the structure
  // keywords have none.
  skipBlanks(p);
  if (*p == ':')
    ++p;
  else
    TV_dprintf(parser.app, message, keyword);
}

// The rest of the line, at most 48 characters, for a message.
std::vector<char> restOfLine(const char *p) {
  std::vector<char> rest;
  while (*p && !isLineEnd(*p) && rest.size() < 48) rest.push_back(*p++);
  rest.push_back(0);
  return rest;
}

// Fills a key that is already in the tree, so on false the texts copied so far are left for
// PPDFree. An empty option or value is stored as NULL, though the type is kept: a value of ""
// gives type kPPDQuoted with a NULL value. An empty translation is stored as an empty text.
bool storeKey(Parser &parser, PPDKey &key, const char *keyword, const Option *option, const Value &value) {
  apphandle app = parser.app;
  key.keyword = copyText(app, keyword, std::strlen(keyword));
  if (!key.keyword) return false;
  if (option && option->end > option->begin &&
      !(key.option = copyText(app, option->begin, size_t(option->end - option->begin))))
    return false;
  if (option && option->translation &&
      !(key.optiontranslation =
            translation(parser, option->translation, size_t(option->translationEnd - option->translation))))
    return false;
  key.type = value.type;
  if (value.end > value.begin && !(key.value = copyText(app, value.begin, size_t(value.end - value.begin))))
    return false;
  if (value.translation && !(key.valuetranslation = translation(parser, value.translation,
                                                                size_t(value.translationEnd - value.translation))))
    return false;
  return true;
}

// Parses one file's text into the description's top level. Sections nest
// on a stack of our own, so that a file of many *OpenGroup lines cannot
// exhaust the program's.
Result parseText(Parser &parser, const char *p) {
  apphandle app = parser.app;
  std::vector<Section> sections{sectionOf(parser.d)};
  char keyword[kPPDKeywordSize];
  for (;;) {
    // Fetched anew for each line, because push_back may move the vector's elements and pop_back
    // removes the one referred to.
    Section &section = sections.back();
    while (isLineEnd(*p)) ++p;
    // Sections still open at the end of the text need no closing step, as their entries were
    // linked into the tree when they were made.
    if (!*p) return Result::Done;
    // Lines without a leading '*' and comment lines (`*%`) are passed over. The later lines of a
    // quoted value do not come here, since readValue has already taken them.
    if (*p != '*' || p[1] == '%') {
      skipLine(p);
      continue;
    }
    ++p;
    const char *start = p;
    while (*p && *p != ':' && *p != '"' && !isBlank(*p) && !isLineEnd(*p)) ++p;
    if (p == start) {
      // No keyword follows the '*'. One character is stepped over so that the loop moves on, but
      // not the closing zero, which must still be found by the test for the end.
      if (*p) ++p;
      continue;
    }
    const size_t kept = ppdWholeCharacters(start, size_t(p - start), kPPDKeywordSize - 1);
    std::memcpy(keyword, start, kept);
    keyword[kept] = 0;

    if (!std::strcmp(keyword, "Include")) {
      expectColon(parser, p, "missing '*Include' colon\n");
      const Value value = readValue(p);
      const size_t length = value.end > value.begin ? size_t(value.end - value.begin) : 0;
      // A name of 48 bytes or more fails the parse instead of being cut like a long keyword,
      // because a cut name would stand for another file.
      if (!length || length >= kPPDKeywordSize) {
        TV_dprintf(app, "Improper '*Include: filename'\n");
        return Result::Failed;
      }
      char name[kPPDKeywordSize];
      std::memcpy(name, value.begin, length);
      name[length] = 0;
      // The main file is parsed at depth 0, so eight levels of includes are read and a ninth fails
      // the whole parse. The count goes up and down around parseFile, so files included one after
      // another do not add up.
      if (parser.depth >= kPPDIncludeDepth) {
        TV_dprintf(app, "'*Include: %s' nested too deep\n", name);
        return Result::Failed;
      }
      ++parser.depth;
      const Result included = parseFile(parser, name);
      --parser.depth;
      if (included == Result::Failed) return Result::Failed;
      // The included lines went to the top level, whose tails moved.
      sections.front() = sectionOf(parser.d);
    } else if (!std::strcmp(keyword, "OpenGroup")) {
      if (section.ui) {
        TV_dprintf(app, "Improper OpenGroup '%s'\n", restOfLine(p).data());
        return Result::Failed;
      }
      expectColon(parser, p, "missing '*OpenGroup' colon\n");
      const Value value = readValue(p);
      PPDGroup *group = append(app, section.groups);
      if (!group) return Result::Failed;
      // Only the value becomes the group's name: `*OpenGroup: Extras/Extra Options` gives
      // "Extras", and the translation is read but not kept.
      if (value.end > value.begin && !(group->name = copyText(app, value.begin, size_t(value.end - value.begin))))
        return Result::Failed;
      sections.push_back(sectionOf(*group));
    } else if (!std::strcmp(keyword, "CloseGroup") || !std::strcmp(keyword, "CloseUI")) {
      expectColon(parser, p, keyword[5] == 'G' ? "missing '*CloseGroup' colon\n" : "missing '*CloseUI' colon'\n");
      readValue(p);
      // At the top of a file a closing keyword ends the file.
      if (sections.size() == 1) return Result::Done;
      // Closes the innermost section, whichever of the two keywords is given; the name after the
      // colon is read past and not compared.
      sections.pop_back();
    } else if (!std::strcmp(keyword, "OpenUI")) {
      if (section.ui) {
        TV_dprintf(app, "Improper OpenUI '%s'\n", restOfLine(p).data());
        return Result::Failed;
      }
      if (!isBlank(*p)) {
        TV_dprintf(app, "Improper '*OpenUI delimiter'\n");
        return Result::Failed;
      }
      Option option{};
      if (!readOption(p, option)) {
        TV_dprintf(app, "missing '*OpenUI' option colon\n");
        return Result::Failed;
      }
      ++p;
      const Value value = readValue(p);
      const size_t length = value.end > value.begin ? size_t(value.end - value.begin) : 0;
      uint16_t type = 0;
      // Seven characters are compared, so "PickMan" stands for PickMany, and what follows them in
      // the value is not looked at. With none of the three the type stays 0 and the parse fails
      // below, after the entry has been linked in.
      if (length >= 7 && !std::strncmp(value.begin, "PickOne", 7))
        type = kPPDPickOne;
      else if (length >= 7 && !std::strncmp(value.begin, "PickMan", 7))
        type = kPPDPickMany;
      else if (length >= 7 && !std::strncmp(value.begin, "Boolean", 7))
        type = kPPDBoolean;
      PPDUI *ui = append(app, section.uis);
      if (!ui) return Result::Failed;
      if (option.end > option.begin && !(ui->name = copyText(app, option.begin, size_t(option.end - option.begin))))
        return Result::Failed;
      if (!type) {
        TV_dprintf(app, "Improper '*OpenUI option:[PickOne|PickMany|Boolean]'\n");
        return Result::Failed;
      }
      ui->type = type;
      sections.push_back(sectionOf(*ui));
    } else if (!std::strcmp(keyword, "UIConstraints") || !std::strcmp(keyword, "End")) {
      // *End closes a quoted value of several lines, which readValue has already taken up to its
      // quote, so nothing is left to store.
      skipLine(p);
    } else {
      PPDKey *key = append(app, section.keys);
      if (!key) return Result::Failed;
      Option option{};
      // A blank after the keyword announces an option: `*PageSize A4: ...` has one, `*NickName:
      // ...` has none. For `*NickName : ...` readOption finds an empty option, which storeKey
      // leaves NULL.
      const bool withOption = isBlank(*p);
      if (withOption && !readOption(p, option)) {
        TV_dprintf(app, "missing '*%s' option colon\n", keyword);
        return Result::Failed;
      }
      expectColon(parser, p, "missing '*%s' keyword colon\n", keyword);
      const Value value = readValue(p);
      if (!storeKey(parser, *key, keyword, withOption ? &option : nullptr, value)) return Result::Failed;
    }
  }
}

Result parseFile(Parser &parser, const char *path) {
  apphandle app = parser.app;
  // A size of 0 fails the parse, and this holds for an included file too: its failure is handed up
  // through parseText and ends the parse of the main file.
  const uint32_t size = OS_GetFileSize(path);
  if (!size) return Result::Failed;
  OSFile *file = OS_OpenFile(path, OSFILE_MODE_READ, TAG_END);
  if (!file) {
    TV_dprintf(app, "parse failure open\n");
    return Result::Failed;
  }
  auto *text = static_cast<char *>(TV_MAlloc(app, size_t(size) + 1));
  if (!text) {
    OS_CloseFile(file);
    return Result::Failed;
  }
  const int32_t read = OS_ReadFile(file, text, size);
  OS_CloseFile(file);
  if (!read) {
    TV_dprintf(app, "parse failure read\n");
    TV_MFree(text);
    return Result::Failed;
  }
  // parseText looks for a zero byte and is not given the length. If fewer bytes than `size` were
  // read, the zero-filled buffer ends the text where the data ends.
  text[size] = 0;
  const Result result = parseText(parser, text);
  // The text can go at once, because the entries hold copies of their texts and no pointers into
  // it.
  TV_MFree(text);
  return result;
}

// ------------------------------------------------------------- lookups

bool named(const char *name, const char *wanted) { return !wanted || (name && !std::strcmp(name, wanted)); }

template <typename Entry>
const Entry *first(const Entry *entry, const char *name) {
  while (entry && !named(entry->name, name)) entry = entry->next;
  return entry;
}

// A NULL keyword matches the first key, whatever it is, as `named` takes NULL for "no condition".
// The search includes `key` itself, so to go on from a match callers pass its `next`.
const PPDKey *firstKey(const PPDKey *key, const char *keyword) {
  while (key && !named(key->keyword, keyword)) key = key->next;
  return key;
}

uintptr_t address(const void *entry) { return reinterpret_cast<uintptr_t>(entry); }

}  // namespace

size_t ppdWholeCharacters(const char *text, size_t length, size_t room) {
  if (length <= room) return length;
  size_t cut = room;
  // Back over the continuation bytes of a sequence the limit would split.
  size_t back = cut;
  while (back > 0 && cut - back < 3 && (static_cast<uint8_t>(text[back]) & 0xC0) == 0x80) --back;
  // With room 5, "abcd" and a 3-byte character at 4 to 6, text[5] is a continuation byte and
  // `back` goes to 4. The lead byte needs 3 bytes and 4 + 3 exceeds 5, so the cut becomes 4. If
  // text[cut] starts a character, `back` has not moved and the cut stays at `room`.
  if (back < cut || (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) {
    const auto lead = static_cast<uint8_t>(text[back]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > 1 && back + need > cut) cut = back;
  }
  return cut;
}

PPDDescription *PPDParse(apphandle app, const char *path) {
  if (!path || !OS_GetFileSize(path)) return nullptr;
  auto *d = static_cast<PPDDescription *>(TV_MAlloc(app, sizeof(PPDDescription)));
  if (!d) return nullptr;
  d->app = app;
  d->uses = 1;
  // The character set is looked up once here and the answer used for each translation of the main
  // file and its includes.
  Parser parser{*d, app, 0, TV_FindCharacterSet(app, "Amiga") != nullptr};
  if (parseFile(parser, path) == Result::Failed) {
    TV_dprintf(app, "parse failure\n");
    // PPDFree counts down before it frees, so the count must be 1 for it to release the partly
    // built tree.
    d->uses = 1;
    PPDFree(d);
    return nullptr;
  }
  return d;
}

PPDDescription *PPDClone(PPDDescription *description) {
  // The same pointer is returned, so each call that was given a description must be matched by one
  // PPDFree; a change made through one holder is seen by the others.
  if (description) ++description->uses;
  return description;
}

void PPDFree(PPDDescription *description) {
  if (!description || --description->uses > 0) return;
  freeGroups(description->groups);
  freeUIs(description->uis);
  freeKeys(description->keys);
  TV_MFree(description);
}

// `kind` decides how `container` is cast and nothing checks it, so a wrong kind reads one
// structure as another. `description` is tested for NULL but otherwise not used; the lookup starts
// at the container.
uintptr_t PPDGet(const PPDDescription *description, uint16_t kind, const void *container, uint16_t what,
                 const char *name) {
  if (!description || !container) return 0;
  switch (kind) {
    case kPPDDescription: {
      const auto *d = static_cast<const PPDDescription *>(container);
      if (what == kPPDGetGroup) return address(first(d->groups, name));
      if (what == kPPDGetUI) return address(first(d->uis, name));
      if (what == kPPDGetKey) return address(firstKey(d->keys, name));
      return 0;
    }
    case kPPDGroup: {
      const auto *g = static_cast<const PPDGroup *>(container);
      // Steps along the list the group stands in; `name` plays no part here, and the group's
      // nested groups are not what is answered.
      if (what == kPPDNext || what == kPPDGetGroup) return address(g->next);
      if (what == kPPDGetUI) return address(first(g->uis, name));
      if (what == kPPDGetKey) return address(firstKey(g->keys, name));
      if (what == kPPDName) return address(g->name);
      return 0;
    }
    case kPPDUI: {
      const auto *u = static_cast<const PPDUI *>(container);
      if (what == kPPDNext || what == kPPDGetUI) return address(u->next);
      if (what == kPPDGetKey) return address(firstKey(u->keys, name));
      if (what == kPPDName) return address(u->name);
      if (what == kPPDType) return u->type;
      return 0;
    }
    case kPPDKey: {
      const auto *k = static_cast<const PPDKey *>(container);
      switch (what) {
        case kPPDNext:
        // With a name, this steps from one key to the next of the same keyword, for example
        // through the ImageableArea lines of the papers, past other keys between them.
        case kPPDGetKey: return address(name ? firstKey(k->next, name) : k->next);
        case kPPDName: return address(k->keyword);
        case kPPDOption: return address(k->option);
        case kPPDOptionTranslation: return address(k->optiontranslation);
        case kPPDValue: return address(k->value);
        case kPPDValueTranslation: return address(k->valuetranslation);
        case kPPDType: return k->type;
        default: return 0;
      }
    }
    default: return 0;
  }
}

// ------------------------------------------------ the driver's lookups

namespace {

// Depth first over the groups without recursion: the path of groups
// entered is kept on a stack of our own.
template <typename Visit>
const void *walkGroups(const PPDGroup *group, Visit visit) {
  std::vector<const PPDGroup *> stack;
  while (group || !stack.empty()) {
    if (!group) {
      // The list at this depth is used up, so the walk returns to the group it was entered from
      // and takes that one's successor. For A holding B, followed by C, the order is A, B, C: B is
      // popped with nothing after it, then A leads to C.
      group = stack.back()->next;
      stack.pop_back();
      continue;
    }
    if (const void *found = visit(group)) return found;
    stack.push_back(group);
    group = group->groups;
  }
  return nullptr;
}

}  // namespace

const PPDGroup *ppdFindGroup(const PPDDescription *description, const char *name) {
  if (!description || !name) return nullptr;
  return static_cast<const PPDGroup *>(walkGroups(description->groups, [name](const PPDGroup *g) -> const void * {
    return g->name && !std::strcmp(g->name, name) ? g : nullptr;
  }));
}

const PPDUI *ppdFindGroupUI(const PPDGroup *group, const char *name) {
  if (!group || !name) return nullptr;
  // The group's own entries come before those of its nested groups. The walk starts at the nested
  // list, so groups that stand beside this one are not searched.
  if (const PPDUI *ui = first(group->uis, name)) return ui;
  return static_cast<const PPDUI *>(
      walkGroups(group->groups, [name](const PPDGroup *g) -> const void * { return first(g->uis, name); }));
}

const PPDUI *ppdFindUI(const PPDDescription *description, const char *name) {
  if (!description || !name) return nullptr;
  // A top-level entry wins even over one in a group that stands earlier in the file.
  if (const PPDUI *ui = first(description->uis, name)) return ui;
  return static_cast<const PPDUI *>(
      walkGroups(description->groups, [name](const PPDGroup *g) -> const void * { return first(g->uis, name); }));
}

const PPDKey *ppdChooseOption(const PPDUI *ui, const char *keyword, const char *option) {
  if (!ui || !keyword || !option) return nullptr;
  // Matching is by the exact keyword, so a `*DefaultPageSize` line among the keys of PageSize is
  // passed over. A key whose value is NULL, as after an empty "", is passed over as well, and a
  // later one with the same option can be taken.
  for (const PPDKey *key = firstKey(ui->keys, keyword); key; key = firstKey(key->next, keyword))
    if (key->option && !std::strcmp(key->option, option) && key->value) return key;
  return nullptr;
}

const char *ppdOptionCode(const PPDDescription *description, const char *keyword, const char *option) {
  // The keyword serves twice: `*OpenUI *PageSize` names the entry and `*PageSize A4: ...` is a key
  // in it. A missing entry comes back as NULL and passes through ppdChooseOption. The text
  // answered belongs to the description and lasts as long as it does.
  const PPDKey *key = ppdChooseOption(ppdFindUI(description, keyword), keyword, option);
  return key ? key->value : nullptr;
}

const char *ppdTopValue(const PPDDescription *description, const char *keyword) {
  const PPDKey *key = description ? firstKey(description->keys, keyword) : nullptr;
  return key ? key->value : nullptr;
}

// Keys inside groups and UI entries are not searched. The key found may have a NULL value, so the
// callers below test it before they read numbers from it.
const PPDKey *ppdTopKey(const PPDDescription *description, const char *keyword, const char *option) {
  if (!description || !option) return nullptr;
  for (const PPDKey *key = firstKey(description->keys, keyword); key; key = firstKey(key->next, keyword))
    if (key->option && !std::strcmp(key->option, option)) return key;
  return nullptr;
}

const char *ppdNickName(const PPDDescription *description) { return ppdTopValue(description, "NickName"); }

bool ppdPaperDimension(const PPDDescription *description, const char *paper, int32_t *width, int32_t *height) {
  const PPDKey *key = ppdTopKey(description, "PaperDimension", paper);
  if (!key || !key->value) return false;
  // For "595 842" the first round reads 595 and moves on to the blank, the second skips it and
  // reads 842. Line ends count as separators too, because a quoted value may contain them. On
  // false the caller's width and height are left as they were, and either pointer may be NULL.
  int32_t numbers[2] = {};
  const char *p = key->value;
  for (int32_t &n : numbers) {
    while (isBlank(*p) || isLineEnd(*p)) ++p;
    n = TV_AtoI(p);
    while (*p && !isBlank(*p) && !isLineEnd(*p)) ++p;
  }
  if (width) *width = numbers[0];
  if (height) *height = numbers[1];
  return true;
}

bool ppdImageableArea(const PPDDescription *description, const char *paper, int32_t area[4]) {
  const PPDKey *key = ppdTopKey(description, "ImageableArea", paper);
  if (!key || !key->value) return false;
  const char *p = key->value;
  for (int32_t i = 0; i < 4; ++i) {
    while (isBlank(*p) || isLineEnd(*p)) ++p;
    // The four words fill the array in the order they are written: "18 36 577 806" gives area[0] =
    // 18 up to area[3] = 806. When the paper has no such key or value, the function returns before
    // this loop and the area is untouched.
    area[i] = TV_AtoI(p);
    while (*p && !isBlank(*p) && !isLineEnd(*p)) ++p;
  }
  return true;
}

}  // namespace talvenor::ps
