// Style-tag files: the tags of chosen kinds of a document or chapter (and
// those above it) written to an IFF file, and read back into any layout
// element, where each tag joins through Mnew_tag so that a tag already
// there is found rather than copied. A file of the first version is
// converted to the present command layouts as it is read.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Both go into the VERS chunk, but the reader uses only the version: it refuses a higher one and
// skips the revision unread. A change of layout that this reader could not follow therefore needs
// a new version number.
constexpr uint32_t kFileVersion = 2, kFileRevision = 1;
constexpr uint16_t kTagRecord = 0x5447;  // "TG"
// A version-1 font family, style, or the two joined, holds this many bytes
// at most.
constexpr int32_t kFontNameBytes = 63;

// The array of five is four characters and the closing null, so an id of another length does not
// compile. The first character lands in the top byte, making "FORM" 0x464F524D, the same value u32
// reads from the file.
constexpr uint32_t fourCC(const char (&id)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8 | static_cast<uint8_t>(id[3]);
}
constexpr uint32_t kForm = fourCC("FORM"), kCtag = fourCC("CTAG"), kVers = fourCC("VERS");

// IFF pads odd data with one byte that the stated length leaves out: 7 takes 8 bytes in the file,
// 8 takes 8.
uint32_t even(uint32_t size) { return size + (size & 1u); }

int32_t invalidFile() { return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE); }

// ------------------------------------------------------------ converting

struct Converter {
  // The caller's buffer, appended to and never cleared. It must outlive the converter.
  ItemBytes &out;
  // The last names seen in this stream. They are kept because a family and a style arrive in
  // separate commands while the converted font command carries both. A nested converter starts
  // with both empty.
  std::string family, style;

  // Names of at most the buffer's bytes, cut at a whole character.
  static std::string fontName(const uint8_t *bytes, uint32_t length) {
    const auto size = saturate(length);
    return std::string(reinterpret_cast<const char *>(bytes),
                       static_cast<size_t>(wholeUtf8(bytes, size, kFontNameBytes)));
  }

  // Called after either name changes, so family "Foo" followed by style "Bold" gives two commands,
  // "Foo" and then "Foo-Bold".
  void font() {
    std::string name = style.empty() ? family : family + "-" + style;
    // Two names that each fit can be too long once joined: 40 and 30 bytes with the hyphen make
    // 71, so the limit is applied again.
    name.resize(static_cast<size_t>(
        wholeUtf8(reinterpret_cast<const uint8_t *>(name.data()), static_cast<int32_t>(name.size()), kFontNameBytes)));
    addCommand(out, TEXT_TYPEFONT, 0, ItemBytes(name.begin(), name.end()));
  }

  // Copies one number in its encoded form without decoding it, moving the cursor past it. When
  // there is none to read, nothing is appended and the caller decides whether a default is needed.
  static bool number(const uint8_t *&at, int32_t &left, ItemBytes &into) {
    const uint8_t *start = at;
    if (left <= 0 || TV_SkipVNum(&at, &left) <= 0) return false;
    into.insert(into.end(), start, at);
    return true;
  }

  void copy(const TextItem &item) {
    addCommand(out, item.code, item.flags, ItemBytes(item.payload, item.payload + item.length));
  }

  // A text effect of the first version: on/off, then when on the numbers
  // and the paint, which is converted too.
  void effect(const TextItem &item, int numbers) {
    const uint8_t *at = item.payload;
    auto left = static_cast<int32_t>(item.length);
    uint32_t on = 0;
    ItemBytes payload;
    // Without a readable on/off number the layout is unknown, so the item goes through unchanged
    // with its own flags.
    if (TV_GetVNumL(&at, &left, &on) <= 0) return copy(item);
    addVnum(payload, on);
    if (on) {
      for (int n = 0; n < numbers && left > 0; ++n) number(at, left, payload);
      // What follows the numbers is itself a stream of commands, so it runs through a converter of
      // its own that appends straight to this payload. An effect that is off keeps only its zero.
      Converter nested{payload, {}, {}};
      nested.stream(at, static_cast<uint32_t>(std::max(left, 0)));
    }
    addCommand(out, item.code, TEXTFLAG_STYLE, payload);
  }

  // A mode and the value it takes: none for modes 0 and 4.
  static void modeValue(const uint8_t *&at, int32_t &left, ItemBytes &into) {
    uint32_t mode = 0;
    // An unreadable mode appends nothing, which leaves the caller with an empty payload rather
    // than a guessed mode.
    if (left <= 0 || TV_GetVNumL(&at, &left, &mode) <= 0) return;
    addVnum(into, mode);
    if (mode != 0 && mode != 4) number(at, left, into);
  }

  void command(const TextItem &item) {
    const uint8_t *at = item.payload;
    auto left = static_cast<int32_t>(item.length);
    // A reference to a style held the bare name; now it is a length block, so "Body" becomes the
    // length 4 and then the four bytes. The test relies on the reference codes being one unbroken
    // range.
    if (item.code >= STYLETAG_PARAGRAPH && item.code <= STYLETAG_LPATTERN) {
      ItemBytes payload;
      addBlock(payload, item.payload, item.length);
      return addCommand(out, item.code, item.flags, payload);
    }
    switch (item.code) {
      case TEXT_TYPEFONT: family = fontName(item.payload, item.length); return font();
      // In version 1 this code carried a style name, whereas the size case below writes it with a
      // number. Copied as it stands, the name would be taken for a number.
      case TEXT_TYPEWIDTH: style = fontName(item.payload, item.length); return font();
      // One command held size and width together; each now has its own command, so one item
      // becomes two.
      case TEXT_TYPESIZE: {
        ItemBytes size, width;
        number(at, left, size);
        // A width command is written even when the old item had no second number, with 10000 in
        // its place.
        if (!number(at, left, width)) addVnum(width, 10000);
        addCommand(out, TEXT_TYPESIZE, 0, size);
        return addCommand(out, TEXT_TYPEWIDTH, 0, width);
      }
      // The second argument is how many numbers stand between the on/off number and the paint. It
      // must match the old layout of each code, or the paint would be parsed from the wrong byte.
      case 31: return effect(item, 0);
      case 32:
      case 33: return effect(item, 4);
      case 34: return effect(item, 2);
      // Both halves share one cursor, so the order of the two calls matters. The numbers 1, 200, 0
      // give mode 1 with 200 for the first command and mode 0 without a value for code 93.
      case TEXT_PARALEADBEFORE: {
        ItemBytes before, after;
        modeValue(at, left, before);
        modeValue(at, left, after);
        addCommand(out, TEXT_PARALEADBEFORE, 0, before);
        return addCommand(out, 93, 0, after);
      }
      // The same split for the indents: the first number stays under this code and the second
      // moves to code 92.
      case TEXT_LEFTINDENT: {
        ItemBytes leftIndent, rightIndent;
        number(at, left, leftIndent);
        number(at, left, rightIndent);
        addCommand(out, TEXT_LEFTINDENT, 0, leftIndent);
        return addCommand(out, 92, 0, rightIndent);
      }
      // The whole payload is a nested stream, so references inside it need converting too.
      case 100: {
        ItemBytes nested;
        Converter{nested, {}, {}}.stream(item.payload, item.length);
        return addCommand(out, item.code, item.flags, nested);
      }
      // A count, then that many blocks, each a length and a stream. Blocks are rebuilt one by one
      // because converting can change their size: a reference inside gains a length prefix, so the
      // old block length would no longer fit.
      case 101:
      case 102: {
        ItemBytes payload;
        uint32_t count = 0;
        if (TV_GetVNumL(&at, &left, &count) <= 0) return copy(item);
        addVnum(payload, count);
        for (uint32_t n = 0; n < count && left > 0; ++n) {
          uint32_t length = 0;
          // A block that claims more than is left ends the loop before any of it is read.
          if (TV_GetVNumL(&at, &left, &length) <= 0 || length > static_cast<uint32_t>(left)) break;
          ItemBytes block;
          Converter{block, {}, {}}.stream(at, length);
          addBlock(payload, block.data(), static_cast<uint32_t>(block.size()));
          // The nested converter walked its own copy of the pointer, so the block has still to be
          // stepped over here, by its old length and not the converted one.
          at += length;
          left -= static_cast<int32_t>(length);
        }
        return addCommand(out, item.code, item.flags, payload);
      }
      default: return copy(item);
    }
  }

  // Walks the items in order. Characters are written back as numbers and commands go to command(),
  // which comes back here through a new converter for nested paint.
  void stream(const uint8_t *bytes, uint32_t length) {
    const uint8_t *cursor = bytes;
    auto remaining = saturate(length);
    TextItem item{};
    while (nextTextItem(cursor, remaining, item)) {
      if (item.character)
        addVnum(out, item.character);
      else
        command(item);
    }
  }
};

// ---------------------------------------------------------------- reading

// A file read front to back within the counts the file states; every
// failure is a short read.
class TagFileReader {
 public:
  // The handle is borrowed: appendStyleTags opens it and closes it.
  explicit TagFileReader(FileHandle *file) : file_(file) {}

  // A length of zero succeeds without touching the file, so an empty field is not mistaken for a
  // failed read.
  bool bytes(void *into, uint32_t length) { return length == 0 || TV_ReadFile(file_, into, length) != 0; }
  // Numbers in the file have their high byte first. They are put together byte by byte, so the
  // byte order of the machine does not matter. On failure the value is left as it was.
  bool u16(uint32_t &value) {
    uint8_t b[2];
    if (!bytes(b, 2)) return false;
    value = static_cast<uint32_t>(b[0]) << 8 | b[1];
    return true;
  }
  bool u32(uint32_t &value) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    value =
        static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
    return true;
  }
  bool skip(uint32_t length) {
    if (length == 0) return true;
    const uint32_t at = TV_GetFilePos(file_);
    // The end is checked before seeking, so a length running past the file counts as a failure.
    // The sum is made in 64 bits because a large stated length could wrap in 32.
    return at + static_cast<uint64_t>(length) <= TV_GetFileSizeFH(file_) &&
           TV_SeekFile(file_, static_cast<int32_t>(length), OSFILE_SEEK_CURRENT) != 0;
  }
  // A 16-bit length and that many bytes, within what the record has left.
  bool field(uint32_t &left, std::vector<uint8_t> &into) {
    // The record's remaining count falls by the two length bytes and then by the data: with 20
    // left, a field of 6 bytes leaves 12.
    uint32_t length = 0;
    if (left < 2 || !u16(length)) return false;
    left -= 2;
    if (length > left) return false;
    into.resize(length);
    if (!bytes(into.data(), length)) return false;
    left -= length;
    return true;
  }

 private:
  FileHandle *file_;
};

// Invalid means that the contents contradict themselves, and appendStyleTags reports it as an
// invalid file. Failed ends the read without that report. Done also covers data that was passed
// over.
enum class Read { Done, Failed, Invalid };

// The caller owns the result and releases it with VStrFree.
VStr *counted(const std::vector<uint8_t> &bytes) {
  return VStrCreate(static_cast<uint32_t>(bytes.size()), bytes.data());
}

// One tag record of `size` bytes, padded to `padded`.
Read readRecord(TagFileReader &in, LayoutElement *element, uint32_t version, uint32_t mask, uint32_t size,
                uint32_t padded) {
  // Counts the unread bytes of the record proper, without the pad byte.
  uint32_t left = size;
  uint32_t kind = 0, flags = 0;
  // Too short for a kind and flags: the record is passed over and the read goes on.
  if (left < 4) return in.skip(padded) ? Read::Done : Read::Failed;
  if (!in.u16(kind) || !in.u16(flags)) return Read::Failed;
  left -= 4;
  // The range test must come first, since shifting a 32-bit value by 32 or more is undefined. Four
  // of the padded bytes are already read, hence the subtraction.
  if (kind >= 32 || !(mask & (1u << kind))) return in.skip(padded - 4) ? Read::Done : Read::Failed;
  std::vector<uint8_t> name, next, data;
  if (!in.field(left, name) || !in.field(left, next) || !in.field(left, data)) return Read::Invalid;
  ItemBytes converted;
  if (!ProcessCTXT(version, &converted, data.data(), static_cast<uint32_t>(data.size()))) return Read::Failed;
  VStr *tagName = counted(name);
  // A null pointer, not an empty name, tells Mnew_tag that the record names no next style.
  VStr *nextName = next.empty() ? nullptr : counted(next);
  const bool made = tagName && (next.empty() || nextName) &&
                    Mnew_tag(reinterpret_cast<Document *>(element), static_cast<uint16_t>(kind), flags, tagName,
                             nextName, converted.data(), static_cast<uint32_t>(converted.size()));
  // Released whether or not the tag was made, before the result is looked at.
  VStrFree(tagName);
  VStrFree(nextName);
  if (!made) return Read::Failed;
  // Passes over what follows the three fields, and the pad byte. A record of 31 bytes, padded to
  // 32, with fields of 4, 0 and 15 bytes has had 29 read, so 3 are skipped.
  return in.skip(padded - (size - left)) ? Read::Done : Read::Failed;
}

Read readTags(TagFileReader &in, LayoutElement *element, uint32_t version, uint32_t mask, uint32_t size) {
  uint32_t left = size;
  // A record header takes 4 bytes, so 4 or fewer left cannot hold a record with data. They are
  // skipped after the loop.
  while (left > 4) {
    uint32_t id = 0, length = 0;
    if (!in.u16(id) || !in.u16(length)) return Read::Failed;
    const uint32_t padded = even(length);
    // Checked before the subtraction, as the unsigned count would otherwise wrap and the loop run
    // on past the chunk.
    if (padded + 4 > left) return Read::Invalid;
    left -= padded + 4;
    if (padded == 0) continue;
    const Read read = id == kTagRecord ? readRecord(in, element, version, mask, length, padded)
                                       : (in.skip(padded) ? Read::Done : Read::Failed);
    if (read != Read::Done) return read;
  }
  // The count began at the unpadded size, so the chunk's own pad byte is added here.
  return in.skip(left + (size & 1u)) ? Read::Done : Read::Failed;
}

void refuseVersion() {
  DWindow *window = CurDWindow;
  TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, ALERT_ERROR, programText(STR_TAGFILEVERSION),
                     programText(STR_OK), nullptr);
}

// One chunk of `length` bytes, and its pad byte, after its header.
Read readChunk(TagFileReader &in, LayoutElement *element, uint32_t mask, uint32_t id, uint32_t length,
               uint32_t &version) {
  // Nothing follows the header, so there is nothing to skip; an empty VERS leaves the version as
  // it was.
  if (length == 0) return Read::Done;
  if (id == kCtag) return readTags(in, element, version, mask, length);
  if (id != kVers) return in.skip(even(length)) ? Read::Done : Read::Failed;
  if (length < 4 || !in.u32(version)) return Read::Failed;
  // The user has been told by now, so this returns Failed, not Invalid, which would raise a second
  // error.
  if (version > kFileVersion) {
    refuseVersion();
    return Read::Failed;
  }
  return in.skip(even(length) - 4) ? Read::Done : Read::Failed;
}

Read readFile(FileHandle *file, LayoutElement *element, uint32_t mask) {
  TagFileReader in(file);
  uint32_t form = 0, size = 0, type = 0;
  if (!in.u32(form) || !in.u32(size) || !in.u32(type)) return Read::Failed;
  if (form != kForm) return Read::Invalid;
  // The stated size includes the 4 bytes of the type just read. The count is signed and 64 bits
  // wide because a small size or an overlong chunk takes it below zero, which ends the read.
  int64_t remaining = static_cast<int64_t>(size) - 4;
  // Another chunk needs an 8-byte header and at least one byte of data. A form without one is
  // accepted as holding no tags.
  if (remaining < 9) return Read::Done;
  // Stands until a VERS chunk sets it, so a file without one is converted as version 1. The
  // version applies only to tag chunks that come after it.
  uint32_t version = 1;
  for (;;) {
    uint32_t id = 0, length = 0;
    if (!in.u32(id) || !in.u32(length)) return Read::Failed;
    remaining -= 8 + static_cast<int64_t>(even(length));
    const Read read = readChunk(in, element, mask, id, length, version);
    if (read != Read::Done) return read;
    // For a file from writeFile with 100 bytes of tags the size is 128: the count starts at 124,
    // is 108 after VERS and 0 after CTAG.
    if (remaining <= 8) return Read::Done;
  }
}

// ---------------------------------------------------------------- writing

bool writeU16(IFFWriter *writer, uint32_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return TV_WriteDATA(writer, b, 2) != 0;
}
bool writeU32(IFFWriter *writer, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return TV_WriteDATA(writer, b, 4) != 0;
}

// The counterpart of TagFileReader::field. The length must fit 16 bits, which writeTAG ensures by
// checking the whole record.
bool writeField(IFFWriter *writer, const uint8_t *bytes, uint32_t length) {
  return writeU16(writer, length) && (length == 0 || TV_WriteDATA(writer, bytes, length) != 0);
}

// The FORM with its version and the tags of the element and those above
// it, the element's own first.
bool writeFile(FileHandle *file, LayoutElement *element, uint32_t mask) {
  IFFWriter *writer = TV_BeginIFFSave(vlmApp, file);
  if (!writer) return false;
  // VERS has to precede the tags, because the reader converts each record by the version known at
  // that point.
  bool ok = TV_BeginFORM(writer, kCtag) && TV_BeginCHUNK(writer, kVers) && writeU32(writer, kFileVersion) &&
            writeU32(writer, kFileRevision) && TV_EndCHUNK(writer) && TV_BeginCHUNK(writer, kCtag);
  for (LayoutElement *level = element; ok && level; level = VLM_ParentLE(level->node.parent))
    for (void *node = TV_FirstNode(level->styletags); ok && node; node = TV_NextNode(node)) {
      auto *tag = static_cast<StyleTag *>(node);
      if (tag->kind < 32 && (mask & (1u << tag->kind))) ok = writeTAG(writer, tag) != 0;
    }
  ok = ok && TV_EndCHUNK(writer) && TV_EndFORM(writer);
  // Runs after a failure too, since the writer was begun; the result already held in ok is what
  // counts.
  TV_EndIFFSave(writer);
  return ok;
}

// A name of our own beside the target that nothing has yet.
std::string besideName(const char *path) {
  // Together with the process id this keeps names apart between saves and between running
  // programs. After 100 names already taken the result is empty and saveFile gives up.
  static uint32_t serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(path) + ".tvsave-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    if (!TV_DoesFileExist(vlmApp, name.c_str())) return name;
  }
  return {};
}

// The file written beside the old one, which it replaces only when whole
// and on the disk: a failure leaves the old file as it was.
bool saveFile(const char *path, LayoutElement *element, uint32_t mask) {
  const std::string temporary = besideName(path);
  if (temporary.empty()) return false;
  FileHandle *file = TV_OpenFile(vlmApp, temporary.c_str(), OSFILE_MODE_CREATE, OSFILE_FileType, fourCC("CTAG"),
                                 TAG_USER + 0x04, reinterpret_cast<uintptr_t>("TAG"), TAG_END);
  if (!file) return false;
  // The flush is tried only after a complete write, and its failure counts as a failed save.
  const bool written = writeFile(file, element, mask) && TV_FlushFile(file);
  // Closed on both outcomes, before the file is moved into place or deleted.
  TV_CloseFile(file);
  if (written && OS_ReplaceFile(temporary.c_str(), path)) return true;
  // Reached when writing, flushing or replacing failed, so that no temporary file is left behind.
  OS_DeleteFile(temporary.c_str());
  return false;
}

// ----------------------------------------------------------- the commands

// The path after FILE, else the one the user picks; empty when cancelled.
std::string chosenPath(int32_t count, char **words, int32_t mode, ProgramStringId title, ProgramStringId ok) {
  // A path given in the command opens no dialog, so the command can run unattended.
  if (const char *path = keywordValue(count, words, "FILE")) return path;
  char buffer[TV_PATHSIZE] = "";
  // Label and pattern are separated by a null, and the literal's own closing null makes the double
  // null that ends the list.
  const char *label = "Vellumet Style Tags (*.tag)\0*.tag\0";
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(programText(title))},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(programText(ok))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(programText(STR_FILECANCEL))},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>(label)},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("TAG")},
                          {TAG_END, 0}};
  return TV_FileRequesterA(vlmApp, mode, buffer, sizeof buffer, tags) ? buffer : "";
}

// The style lists of the first kind the mask holds show the new tags.
void refreshLists(uint32_t mask) {
  for (const uint16_t kind : {STYLEKIND_PARAGRAPH, STYLEKIND_CHARACTER, STYLEKIND_COLOR, STYLEKIND_OBJECT}) {
    if (!(mask & (1u << kind))) continue;
    rebuildStyleLists(kind);
    return;
  }
}

}  // namespace

// ================================================================ records

int32_t writeTAG(IFFWriter *writer, StyleTag *tag) {
  if (!writer || !tag) return 0;
  uint32_t length = 0;
  const uint8_t *data = tagStream(tag, &length);
  const uint32_t name = std::min<uint32_t>(tag->name.length, VSTR_NAMESIZE);
  const uint32_t next = std::min<uint32_t>(tag->next.length, VSTR_NAMESIZE);
  // A record states its size in 16 bits: a tag that does not fit cannot be
  // written into this format, and the save fails rather than cut it.
  if (10u + name + next + length > 0xFFFFu) {
    // The 10 is two bytes each for the kind, the flags and the three field lengths.
    TV_dprintf(vlmApp, "SaveStyleTags: a tag of %u bytes does not fit a record\n", 10u + name + next + length);
    return 0;
  }
  // The order here is the one readRecord expects; a change to either needs the same change in the
  // other. Only the low 16 bits of the flags are kept.
  return TV_BeginPUNK(writer, kTagRecord) && writeU16(writer, tag->kind) && writeU16(writer, tag->flags & 0xFFFFu) &&
         writeField(writer, tag->name.text, name) && writeField(writer, tag->next.text, next) &&
         writeField(writer, data, length) && TV_EndPUNK(writer);
}

int32_t talvenor::vlm::ProcessCTXT(uint32_t version, ItemBytes *out, const uint8_t *data, uint32_t length) {
  if (!out) return 0;
  // Only version 1 is converted; other data is appended as it is. Either way, what the buffer held
  // before stays in front.
  if (version != 1) {
    if (length) out->insert(out->end(), data, data + length);
    return 1;
  }
  Converter{*out, {}, {}}.stream(data, length);
  return 1;
}

int32_t talvenor::vlm::appendStyleTags(LayoutElement *element, const char *path, uint32_t mask) {
  if (!element || !path) return 0;
  FileHandle *file = TV_OpenFile(vlmApp, path, OSFILE_MODE_READ, TAG_END);
  if (!file) return 0;
  // Tags join the element as their records are read, so those before a failure stay in it even
  // though the result is 0.
  const Read read = readFile(file, element, mask);
  TV_CloseFile(file);
  if (read == Read::Invalid) invalidFile();
  return read == Read::Done;
}

int32_t VLM_AppendStyleTags(Document *document, const char *path, uint32_t kinds) {
  return appendStyleTags(document ? &document->le : nullptr, path, kinds);
}

int32_t save_styletags(int32_t count, char **words) {
  const std::string path = chosenPath(count, words, FILEREQ_SAVE, STR_SAVETAGS, STR_SAVEBUTTON);
  if (path.empty()) return 0;
  // Worked out only once there is a path, so cancelling the dialog ends the command before the
  // element is looked up.
  const uint32_t mask = styleKindMask(count, words);
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  return saveFile(path.c_str(), element, mask) ? 1 : 0;
}

int32_t append_styletags(int32_t count, char **words) {
  const std::string path = chosenPath(count, words, FILEREQ_OPEN, STR_APPENDTAGS, STR_OPENBUTTON);
  if (path.empty()) return 0;
  const uint32_t mask = styleKindMask(count, words);
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element || !appendStyleTags(element, path.c_str(), mask)) return 0;
  // Reached only after a complete read; the change is announced before the lists are rebuilt.
  VLM_LayoutElementChanged(element);
  refreshLists(mask);
  return 1;
}
