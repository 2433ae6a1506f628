// iff-ctxt through the module loader, as the program calls it, with a host
// function table of the test's own that records what the filter asks of
// the program: text forms of every version read into one article, written
// back, and the options of a script call.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IffCommon.h"
#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Data = std::string;

// ------------------------------------------------------------ the data

Data vnum(uint32_t value) {
  Data out;
  // Counts the 7-bit groups needed, at least one, so 0 becomes a single zero byte. Five groups
  // cover 32 bits, and the limit also keeps the shift below the width of the type.
  int groups = 1;
  while (groups < 5 && value >> (7 * groups)) ++groups;
  // The highest group goes first, and each byte but the last has its top bit set. 300 splits into
  // 2 and 44 and becomes 82 2C in hex.
  for (int i = groups - 1; i >= 0; --i) {
    auto byte = static_cast<char>((value >> (7 * i)) & 0x7F);
    out += i ? static_cast<char>(byte | 0x80) : byte;
  }
  return out;
}

// A command is a zero byte, then code, flags and payload size as variable-length numbers, then the
// payload: cmd(73, 0, vnum(1)) gives 00 49 00 01 01. The size counts the payload alone.
Data cmd(uint32_t code, uint32_t flags, const Data &payload) {
  return Data(1, '\0') + vnum(code) + vnum(flags) + vnum(static_cast<uint32_t>(payload.size())) + payload;
}

Data chars(const std::string &text) {
  Data out;
  // The unsigned type matters: a byte from 0x80 up would otherwise widen to a huge number. ASCII
  // stays one byte per character, while 0xE7 becomes the two bytes 81 67.
  for (unsigned char c : text) out += vnum(c);
  return out;
}

// High byte first, and anything above 16 bits is cut off, so the texts given to vstr and punk must
// stay below 65536 bytes.
Data u16(uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
Data u32(uint32_t value) { return u16(value >> 16) + u16(value & 0xFFFF); }
Data vstr(const Data &text) { return u16(static_cast<uint32_t>(text.size())) + text; }

// The size leaves out both the 8-byte header and the pad byte: "odd" is stored with size 3 but
// takes 12 bytes in the file. Exactly four characters are read from the id, so short ones need
// their space, as in "CAT ".
Data part(const char *id, const Data &data) {
  Data out = Data(id, 4) + u32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() & 1) out += '\0';
  return out;
}

// The type counts as part of the form's data, so a form without chunks still has size 4.
Data form(const char *type, const Data &parts) { return part("FORM", Data(type, 4) + parts); }
Data vers(uint32_t version, uint32_t revision) { return part("VERS", u32(version) + u32(revision)); }
// The small sibling of part, with a two-letter id and a 16-bit size, padded to even length in the
// same way and again without counting the pad.
Data punk(const char *id, const Data &data) {
  Data out = Data(id, 2) + u16(static_cast<uint32_t>(data.size())) + data;
  if (data.size() & 1) out += '\0';
  return out;
}

// ------------------------------------------------------------ the host

// What the filter asked of the program during one call.
struct Tag {
  uint16_t kind;
  uint32_t flags;
  Data name, data;
};

// Assigning Host{} gives a test case a fresh article. Only the addresses of article and object
// matter, as node handles, and they stay the same through such an assignment.
struct Host {
  int article = 0;  // the node the calls resolve to
  int object = 0;   // the article's one inline object
  uint32_t objectId = 0;
  uintptr_t objectKey = 0;
  Data text;  // every Mwrite_text, in order
  int writes = 0;
  std::vector<Tag> tags;
  std::vector<std::pair<uint32_t, Data>> attributes;  // texts set, by tag
  int32_t number = 0;
  int revisions = 0;
  Data stored;  // what Mread_text answers
};

// The host functions get no pointer to the test, so they reach its record through this one. The
// fixture sets it in SetUp and clears it in TearDown.
Host *host = nullptr;

// The text is counted and not read up to a zero. A null string and an empty one are recorded
// alike.
Data vstrText(const talvenor::iff::VStr *text) {
  return text ? Data(reinterpret_cast<const char *>(text->text), text->length) : Data();
}

// Any kind other than text gets no node, so a test notices when the filter asks for the wrong one.
void *resolve(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  return kind == MODSUB_FILTER_TEXT ? &host->article : nullptr;
}

// Pieces are joined in order, while the count shows whether the filter wrote at all, which an
// empty text could not tell.
int32_t writeText(void *node, const uint8_t *data, uint32_t length) {
  if (node != &host->article) return 0;
  host->text.append(reinterpret_cast<const char *>(data), length);
  ++host->writes;
  return 1;
}

// The buffer is sized before the copy, and the length is answered apart from it because saveText
// takes that many bytes out of the handle. An empty text succeeds with length 0 and skips the
// copy.
int32_t readText(void *node, MHandle out, uint32_t *length) {
  if (node != &host->article || !TV_MHRealloc(out, host->stored.size())) return 0;
  if (!host->stored.empty()) std::memcpy(out->data, host->stored.data(), host->stored.size());
  *length = static_cast<uint32_t>(host->stored.size());
  return 1;
}

int32_t setAttr(void *node, const TagItem *tags) {
  if (node != &host->article) return 0;
  // Tags from ARTATTR_Name to ARTATTR_Copyright are read as pointers to counted strings and copied
  // at once; tags outside that range, except the number, are passed over and the call still
  // succeeds.
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) {
    if (item->ti_Tag == ARTATTR_Number)
      host->number = static_cast<int32_t>(item->ti_Data);
    else if (item->ti_Tag >= ARTATTR_Name && item->ti_Tag <= ARTATTR_Copyright)
      host->attributes.emplace_back(item->ti_Tag,
                                    vstrText(reinterpret_cast<const talvenor::iff::VStr *>(item->ti_Data)));
  }
  return 1;
}

// The item data are addresses to answer into. For ARTATTR_Anchored the slot is used both ways: it
// holds the file's key on entry and the object's node, or 0, on return. That node is then asked
// for its OBJATTR_Id.
int32_t getAttr(void *node, const TagItem *tags) {
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) {
    if (node == &host->article && item->ti_Tag == ARTATTR_Anchored) {
      auto *where = reinterpret_cast<uintptr_t *>(item->ti_Data);
      *where = *where == host->objectKey ? reinterpret_cast<uintptr_t>(&host->object) : 0;
    } else if (node == &host->object && item->ti_Tag == OBJATTR_Id) {
      *reinterpret_cast<uint32_t *>(item->ti_Data) = host->objectId;
    }
  }
  return 1;
}

void *newTag(void *node, uint16_t kind, uint32_t flags, const talvenor::iff::VStr *name, const talvenor::iff::VStr *,
             const uint8_t *data, uint32_t length) {
  if (node != &host->article) return nullptr;
  host->tags.push_back({kind, flags, vstrText(name), Data(reinterpret_cast<const char *>(data), length)});
  // The address holds only until the next tag is added, since the vector may move its elements; a
  // value other than null is what reports success.
  return &host->tags.back();
}

// Counts the call and hands the parent node back as an answer other than null; the contents of the
// revision are not checked.
void *newRevision(void *node, uint16_t, uint32_t, uint32_t, uint16_t, uint16_t, const talvenor::iff::VStr *,
                  const talvenor::iff::VStr *) {
  ++host->revisions;
  return node;
}

// The article has no children of any kind, so saveObjects returns at once without looking for a
// drawing filter, and a saved file holds just its version and text.
void *getChild(void *, uint16_t) { return nullptr; }
void *getNext(void *) { return nullptr; }
int32_t getTag(void *, uint16_t *, uint16_t *, talvenor::iff::VStr **, talvenor::iff::VStr **, MHandle, uint32_t *) {
  return 0;
}
int32_t getRevision(void *, uint16_t *, uint32_t *, uint32_t *, uint16_t *, uint16_t *, talvenor::iff::VStr **,
                    talvenor::iff::VStr **) {
  return 0;
}
int32_t getVariable(void *, uint16_t *, uint16_t *, talvenor::iff::VStr **, MHandle, uint32_t *) { return 0; }

template <typename F>
ModuleFunction row(uint32_t id, F function) {
  // The cast drops the function's type, so the compiler cannot compare it with the type the filter
  // casts back to. A changed signature has to be matched here by hand.
  return {id, reinterpret_cast<const void *>(function)};
}

// One table serves both load and save; the row with id 0 ends it.
const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolve),
    row(VLMHOST_WriteText, writeText),
    row(VLMHOST_ReadText, readText),
    row(VLMHOST_SetAttr, setAttr),
    row(VLMHOST_GetAttr, getAttr),
    row(VLMHOST_NewTag, newTag),
    row(VLMHOST_NewRevision, newRevision),
    row(VLMHOST_GetChild, getChild),
    row(VLMHOST_GetNext, getNext),
    row(VLMHOST_GetTag, getTag),
    row(VLMHOST_GetRevision, getRevision),
    row(71, getVariable),
    {0, nullptr},
};

// ------------------------------------------------------------ the fixture

// A resources folder of the test's own holding the filter alone, so that
// no drawing filter is found.
class CtxtTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/talvenor-ctxt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "Filters");
    // The resource file is needed as well: without its string tables makePanel gives no panel.
    for (const char *file : {"iff-ctxt.tfl", "iff-ctxt.rsc"})
      fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "Filters" / file, root_ / "Filters" / file);
    if (const char *old = getenv("TALVENOR_RESOURCES")) savedResources_ = old;
    // The folder is filled and the variable set before the app record is made and the module
    // opened, so that the copy in root_ is the one found.
    setenv("TALVENOR_RESOURCES", root_.c_str(), 1);
    app_ = createapprecord();
    ASSERT_NE(app_, nullptr);
    filter_ = TV_OpenModule(app_, MODTYPE_FILTER, MODSUB_FILTER_TEXT, MODINFO_Name, "iff-ctxt", TAG_END);
    ASSERT_NE(filter_, nullptr);
    host = &host_;
  }

  void TearDown() override {
    TV_CloseModule(filter_);
    freeapprecord(app_);
    host = nullptr;
    // An empty saved value stands for a variable that was not set, so it is removed and not set to
    // an empty string.
    if (savedResources_.empty())
      unsetenv("TALVENOR_RESOURCES");
    else
      setenv("TALVENOR_RESOURCES", savedResources_.c_str(), 1);
    // With an error code remove_all reports a failure there instead of throwing, so a leftover
    // folder does not fail the test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path write(const Data &bytes) {
    const fs::path path = root_ / "text.ctx";
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before load opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  Data read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Loads the bytes as a file, with the extra tags the call may give.
  uintptr_t load(const Data &bytes, const TagItem *more = nullptr) {
    FileHandle *file = TV_OpenFile(app_, write(bytes).c_str(), OSFILE_MODE_READ, TAG_END);
    if (!file) return 0;
    return call(MODCMD_Load, file, more);
  }

  // Saves the host's stored text; answers the file's bytes, empty on failure.
  Data save(const TagItem *more = nullptr) {
    const fs::path path = root_ / "saved.ctx";
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!file) return {};
    // The file is closed inside call, before read opens the same path, so the bytes compared are
    // those of the finished file.
    return call(MODCMD_Save, file, more) ? read(path) : Data();
  }

  // The filter's load or save through the open file, which it closes.
  uintptr_t call(uint32_t command, FileHandle *file, const TagItem *more) {
    // The list of a test is chained on through TAG_MORE and must bring its own TAG_END; without
    // one the last item here ends the list itself.
    const TagItem tags[] = {
        {MODINFO_Name, reinterpret_cast<uintptr_t>("iff-ctxt")},
        {MODTAG_NoInteraction, 1},
        {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
        {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
        {more ? static_cast<uint32_t>(TAG_MORE) : static_cast<uint32_t>(TAG_END), reinterpret_cast<uintptr_t>(more)}};
    const uintptr_t done = TV_DoModuleA(filter_, command, MODSUB_FILTER_TEXT, nullptr, tags);
    TV_CloseFile(file);
    return done;
  }

  fs::path root_;
  std::string savedResources_;
  apphandle app_ = nullptr;
  List *filter_ = nullptr;
  Host host_;
};

// The literal is split because a hex escape takes in every hex digit that follows, and the "a" of
// "ais" is one. The bytes 81 67 are 0xE7 as a variable-length number, which makes the word nine
// bytes long.
const Data kOldFrench(
    "Fran\x81\x67"
    "ais",
    9);

struct TextCase {
  const char *what;
  Data file;
  Data text;  // what reaches the article
};

TEST_F(CtxtTest, TextOfEveryVersionReachesTheArticleInTodaysCommands) {
  // A text in today's form that must pass untouched. The payload of 301 bytes needs a two-byte
  // size, 82 2D in hex, so the longer number form is covered too.
  const Data current = chars("Hi") + cmd(73, 0, vnum(1)) + cmd(25, 0, "Serif") + cmd(120, 0, Data(301, 'x'));
  // A text without a VERS chunk is converted like one of version 0 or 1. Family and style, once
  // separate commands, merge into one: A, then B, then C give "A", "A-B" and "C-B", so the style
  // outlives a change of family. One old command may also become two, as 27 and 60 show. From
  // version 2 revision 1 on the bytes stay as they are.
  const TextCase cases[] = {
      {"old family A, style B, family C",
       form("CTXT", part("CTXT", cmd(25, 0, "A") + cmd(26, 0, "B") + cmd(25, 0, "C"))),
       cmd(25, 0, "A") + cmd(25, 0, "A-B") + cmd(25, 0, "C-B")},
      {"old 27 without width", form("CTXT", vers(1, 0) + part("CTXT", cmd(27, 0, u32(12000)))),
       cmd(27, 0, vnum(12000)) + cmd(26, 0, vnum(10000))},
      {"old 60 with modes 0 and 2, -5", form("CTXT", part("CTXT", cmd(60, 0, "\x00\x02"s + u32(0xFFFFFFFBu)))),
       cmd(60, 0, vnum(0)) + cmd(93, 0, vnum(2) + "\x45"s)},
      {"the 9-byte c-cedilla spelling", form("CTXT", vers(0, 0) + part("CTXT", cmd(89, 0, kOldFrench))),
       cmd(89, 0, "Francais")},
      {"old optical switches are turned off", form("CTXT", part("CTXT", cmd(73, 0, vnum(1)))), cmd(73, 0, vnum(0))},
      {"two CTXT chunks load in order",
       form("CTXT", vers(2, 1) + part("CTXT", chars("one ")) + part("CTXT", chars("two"))), chars("one two")},
      {"version 2 revision 1 without code 94, byte for byte", form("CTXT", vers(2, 1) + part("CTXT", current)),
       current},
      {"version 2 revision 0 turns optical switches off", form("CTXT", vers(2, 0) + part("CTXT", cmd(74, 3, vnum(1)))),
       cmd(74, 3, vnum(0))},
      {"a nested text is read into the same article",
       form("CTXT", vers(2, 1) + part("CTXT", chars("a")) + form("CTXT", part("CTXT", chars("b")))), chars("ab")},
      {"unknown chunks of odd size are skipped with their pad byte, VARI too",
       form("CTXT", vers(2, 1) + part("ZZZZ", "odd") + part("VARI", punk("VA", u16(1) + u16(0) + vstr("v") + u16(0))) +
                        part("CTXT", chars("c"))),
       chars("c")},
      {"a file holding the text inside another form",
       part("CAT ", Data("DOC ") + form("CTXT", vers(2, 1) + part("CTXT", chars("d")))), chars("d")},
      {"a chunk larger than its form ends the walk keeping what was read",
       "FORM"s + u32(40) + "CTXT" + vers(2, 1) + part("CTXT", chars("e")) + "CTXT" + u32(100) + "xy", chars("e")},
  };
  for (const TextCase &c : cases) {
    // The record is cleared for each case, or the texts would pile up, as writeText appends.
    host_ = Host{};
    EXPECT_EQ(load(c.file), 1u) << c.what;
    EXPECT_EQ(host_.text, c.text) << c.what;
  }
}

TEST_F(CtxtTest, InlineObjectsAreFoundAgainByTheIdsOfTheFile) {
  host_.objectKey = 7;
  host_.objectId = 4242;
  // Two references to inline objects, of which the host knows only key 7.
  const Data text = chars("x") + cmd(94, 9, vnum(7)) + cmd(94, 9, vnum(8));
  ASSERT_EQ(load(form("CTXT", vers(2, 1) + part("CTXT", text))), 1u);
  // Key 7 becomes the id 4242, and the unknown key 8 becomes 0 instead of failing the load. The
  // new id takes two bytes where the key took one, so the command's size is rewritten as well; its
  // flags stay 9.
  EXPECT_EQ(host_.text, chars("x") + cmd(94, 9, vnum(4242)) + cmd(94, 9, vnum(0)));
}

TEST_F(CtxtTest, StyleTagsRevisionsAndInformationGoToTheArticle) {
  const Data oldData = cmd(26, 0, "B");
  // The tag's fields in order: two numbers, of which the second is the flags, the name, a second
  // string left empty here, then the counted command data.
  const Data tag = u16(1) + u16(1) + vstr("Body") + vstr("") + u16(static_cast<uint32_t>(oldData.size())) + oldData;
  // There is no VERS chunk, so the tag data count as old and go through the conversion. The 12 in
  // ARTI is the article number expected below.
  const Data file = form(
      "CTXT", part("ARTI", u32(0) + u32(12) + u32(3)) + part("NAME", "Story") +
                  part("REVS", punk("RV", u16(1) + u32(0) + u32(0) + u16(1) + u16(0) + vstr("me") + vstr("first"))) +
                  part("CTAG", punk("TG", tag)) + part("CTXT", chars("z")));
  ASSERT_EQ(load(file), 1u);
  EXPECT_EQ(host_.number, 12);
  EXPECT_EQ(host_.revisions, 1);
  ASSERT_EQ(host_.attributes.size(), 1u);
  EXPECT_EQ(host_.attributes[0], std::make_pair(ARTATTR_Name, Data("Story")));
  // Imported tags carry flag 4; their old data are converted as the text is.
  ASSERT_EQ(host_.tags.size(), 1u);
  // Flag 1 from the file plus the 4 for an import.
  EXPECT_EQ(host_.tags[0].flags, 5u);
  EXPECT_EQ(host_.tags[0].name, "Body");
  // A style with no family before it leaves the part ahead of the hyphen empty.
  EXPECT_EQ(host_.tags[0].data, cmd(25, 0, "-B"));
}

TEST_F(CtxtTest, FilesThatCannotBeReadStoreNoText) {
  // Three ways to fail: a version that is too new, a form of another type, and a file ending
  // within its first chunk header. The last differs from the oversized chunk that still loads
  // above, where a text had been read before the damage.
  const TextCase cases[] = {
      {"version 3", form("CTXT", vers(3, 0) + part("CTXT", chars("new"))), ""},
      {"no text form", form("ILUS", part("CTXT", chars("no"))), ""},
      {"a header cut short", "FORM"s + u32(40) + "CTXT" + "VERS", ""},
  };
  for (const TextCase &c : cases) {
    host_ = Host{};
    EXPECT_EQ(load(c.file), 0u) << c.what;
    // Counts calls and not bytes, so that even an empty write would be noticed.
    EXPECT_EQ(host_.writes, 0) << c.what;
  }
}

TEST_F(CtxtTest, ASavedTextLoadsBackAsItWas) {
  host_.stored = chars("Hello, world.") + cmd(25, 0, "Serif") + cmd(120, 0, Data(3, 'p'));
  const Data saved = save();
  ASSERT_FALSE(saved.empty());
  // The stored text already has today's form and is written unchanged. As the host has no children
  // to offer, the version and the text are the whole file, byte for byte.
  EXPECT_EQ(saved, form("CTXT", vers(2, 1) + part("CTXT", host_.stored)));
  // Copied first, because the next line clears the host record along with its stored text.
  const Data stored = host_.stored;
  host_ = Host{};
  ASSERT_EQ(load(saved), 1u);
  EXPECT_EQ(host_.text, stored);
}

// The check function straight from the module's information, as the loader
// finds it.
TEST_F(CtxtTest, LoadcheckKnowsTextFormsFromTheirHeader) {
  void *library = dlopen((root_ / "Filters" / "iff-ctxt.tfl").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr);
  const auto *info = static_cast<const TagItem *>(dlsym(library, "mi"));
  ASSERT_NE(info, nullptr);
  const auto *checks = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_CheckFunctions, 0));
  const auto loadcheck = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Load));
  ASSERT_NE(loadcheck, nullptr);
  struct Check {
    Data header;
    uintptr_t answer;
  };
  // The answer is 2 for a text form, directly or in a CAT, 1 for a form of another type and 0 for
  // no match. A header of exactly 12 bytes is refused even though its type fits, so each of the
  // others carries one byte more.
  const Check cases[] = {
      {"FORM"s + u32(100) + "CTXT" + "V", 2}, {"CAT "s + u32(100) + "CTXT" + "V", 2},
      {"FORM"s + u32(100) + "CTXT", 0},  // 12 bytes
      {"FORM"s + u32(100) + "DOC " + "V", 1}, {"LIST"s + u32(100) + "CTXT" + "V", 0},
  };
  for (const Check &check : cases) {
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(check.header.data())},
                            {MODTAG_HeaderLength, check.header.size()},
                            {TAG_END, 0}};
    EXPECT_EQ(loadcheck(app_, tags), check.answer) << check.header.size() << " bytes";
  }
  // The tables and the check function lie inside the library, so it is released only after the
  // last call.
  dlclose(library);
}

TEST_F(CtxtTest, ScriptOptionsAreRecordedAndACodecNameMustFit) {
  // The command starts out with its own name, and the filter appends its words behind it; that is
  // why "LoadText" leads the recorded list.
  MacroCmd *command = TV_BeginCmd(app_, "LoadText");
  ASSERT_NE(command, nullptr);
  const char *words[] = {"LoadText", "RETAINFORMAT", "FALSE", "TEXTCODE", "rtf"};
  // The values are the number of words including the command name, the words themselves, and the
  // command to record into, as scriptWords and recordOptions fetch them.
  const TagItem tags[] = {{TAG_USER + 0x1E, 5},
                          {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(words)},
                          {TAG_USER + 0x1D, reinterpret_cast<uintptr_t>(command)},
                          {TAG_END, 0}};
  ASSERT_EQ(load(form("CTXT", part("CTXT", chars("a"))), tags), 1u);
  std::vector<std::string> recorded;
  // The names are copied into strings here, as the nodes go with the command when it is freed.
  for (void *node = TV_FirstNode(command->words); node; node = TV_NextNode(node))
    recorded.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  TV_FreeCmd(command);
  EXPECT_EQ(recorded, (std::vector<std::string>{"LoadText", "RETAINFORMAT", "FALSE", "TEXTCODE", "rtf"}));

  // 32 bytes do not fit the parameter record's 31.
  const std::string longName(32, 'c');
  const char *tooLong[] = {"LoadText", "TEXTCODE", longName.c_str()};
  const TagItem refused[] = {
      {TAG_USER + 0x1E, 3}, {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(tooLong)}, {TAG_END, 0}};
  host_ = Host{};
  // The refusal comes from callParameters, before any text reaches the host, and leaves error
  // number 2, kInvalidParameter, at the app record.
  EXPECT_EQ(load(form("CTXT", part("CTXT", chars("a"))), refused), 0u);
  EXPECT_EQ(host_.writes, 0);
  EXPECT_EQ(TV_GetAppAttr(app_, APPATTR_ErrorNumber), 2u);
}

// The options panel of the choice requester, with no codec engine
// installed: formatting kept, no codec; the record read is the call's.
TEST_F(CtxtTest, TheOptionsPanelReadsIntoAParameterRecord) {
  void *library = dlopen((root_ / "Filters" / "iff-ctxt.tfl").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr);
  const auto *info = static_cast<const TagItem *>(dlsym(library, "mi"));
  // The test does the loader's work by hand here, because the panel function expects an instance
  // among its tags and initinstance is what makes one.
  const auto init = reinterpret_cast<TV_ModuleInitInstanceFunc>(dlsym(library, "initinstance"));
  const auto cleanup = reinterpret_cast<TV_ModuleCleanupInstanceFunc>(dlsym(library, "cleanupinstance"));
  ASSERT_TRUE(info && init && cleanup);
  const auto *panels = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_OptionsFunctions, 0));
  const auto savegui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Save));
  ASSERT_NE(savegui, nullptr);
  // Panels are windows, so the host must run before one is created; the backend without a display
  // lets the test run where there is no screen.
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  void *instance = init(app_, nullptr);
  ASSERT_NE(instance, nullptr);
  // The same value goes out under two tags because the actions look in different places: reading
  // and destroying take the panel from MODOPT_Data, discarding takes the record from
  // MODTAG_Options.
  auto call = [&](uint32_t action, uintptr_t data) {
    const TagItem tags[] = {{MODOPT_Action, action},
                            {MODOPT_Data, data},
                            {MODTAG_Options, data},
                            {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance)},
                            {TAG_END, 0}};
    return savegui(app_, tags);
  };
  const uintptr_t panel = call(MODOPT_CREATE, 0);
  ASSERT_NE(panel, 0u);
  const auto *read = reinterpret_cast<const uint8_t *>(call(MODOPT_READ, panel));
  ASSERT_NE(read, nullptr);
  uint16_t retain = 0;
  // The record is read as raw bytes: the 16-bit switch comes first and the codec name starts at
  // offset 2, so a zero there means an empty name.
  std::memcpy(&retain, read, sizeof retain);
  EXPECT_EQ(retain, 1);
  EXPECT_EQ(read[2], 0) << "no codec";
  // This frees the record, so its bytes must be checked before; the panel is independent of it and
  // is destroyed on its own.
  call(MODOPT_DISCARD, reinterpret_cast<uintptr_t>(read));
  EXPECT_EQ(call(MODOPT_DESTROY, panel), 1u);
  // Taken down in reverse order: the instance while the module's code is still loaded, then the
  // host, then the library.
  cleanup(app_, instance);
  talvenor::host::Stop();
  dlclose(library);
}

// With no drawing filter installed, inline objects can neither load nor save.
TEST_F(CtxtTest, ADrawingWithoutItsFilterFailsTheLoad) {
  // The drawing stands before the text, so the load stops before anything is written. A known
  // drawing that cannot be read fails the whole load, unlike the unknown chunks that are skipped.
  const Data file = form("CTXT", vers(2, 1) + form("ILUS", vers(2, 1)) + part("CTXT", chars("a")));
  EXPECT_EQ(load(file), 0u);
  EXPECT_EQ(host_.writes, 0);
}

}  // namespace
