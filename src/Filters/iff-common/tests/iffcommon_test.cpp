// The conventions the native filters share: the chunk walker, the search
// for a form in a file, the check of a header, and the shared chunks written
// and read back through a small host of our own.
#include "IffCommon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"

namespace iff = talvenor::iff;

namespace {

// Expected bytes are spelled out here instead of with the library's own writers, so a mistake
// there cannot hide in both sides of a comparison. The most significant byte comes first:
// be32(100) is 00 00 00 64.
std::string be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
std::string be16(uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
// The size counts the data alone, while odd data is followed by a zero byte that no size includes:
// chunk("ODD!", "xyz") takes 12 bytes but says 3.
std::string chunk(const std::string &id, const std::string &data) {
  return id + be32(static_cast<uint32_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
// The size covers the four bytes of the type and the parts, not the eight of kind and size. No pad
// byte is added, so `parts` must already have an even length, as anything built from chunk() with
// a four-letter id does.
std::string form(const std::string &kind, const std::string &type, const std::string &parts) {
  return kind + be32(static_cast<uint32_t>(parts.size() + 4)) + type + parts;
}
// Like chunk(), but with a two-letter id and a 16-bit count, so the header takes four bytes. Here
// too the pad byte stays out of the count.
std::string punk(const std::string &id, const std::string &data) {
  return id + be16(static_cast<uint16_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
// The text follows its 16-bit count directly and is never padded, even when odd; only the record
// around it is evened out, by punk() or chunk().
std::string vstr(const std::string &text) { return be16(static_cast<uint16_t>(text.size())) + text; }
// A null text reads as an empty one. The copy goes by length, so zero bytes inside a text survive.
std::string textOf(const iff::VStr *text) {
  return text ? std::string(reinterpret_cast<const char *>(text->text), text->length) : std::string();
}

// One node of the host: its texts and link, and the revisions, style tags
// and variables it owns.
struct Revision {
  // The tests and newRevision() fill this by position, and the order differs from that of the host
  // calls: here the version numbers come before date and time. Reordering the fields would swap
  // values without a compile error wherever the types still fit.
  uint16_t kind, major, minor;
  uint32_t date, time;
  std::string user, description;
};
struct Tag {
  uint16_t kind;
  // Wider than what getTag() can give back: the host call that reads a tag has only 16 bits for
  // the flags.
  uint32_t flags;
  std::string name, next, data;
};
struct Variable {
  uint16_t kind, flags;
  std::string name, data;
};
struct Item {
  int list;  // VLMCHILD_
  // A position in the vector, not a pointer to the element, so an item stays usable when the
  // vector grows.
  size_t index;
};
// Can be moved but not copied, because it owns its items through unique_ptr. The tests assign
// Node{} to it to start a load from a blank node.
struct Node {
  // Keyed by attribute tag. Any attribute without a case of its own in setAttr() and getAttr()
  // lands here.
  std::map<uint32_t, std::string> texts;
  uint16_t linkFlags = 0, linkForm = 0;
  uint32_t linkDate = 0, linkTime = 0;
  std::string linkPath, filter;
  std::vector<Revision> revisions;
  std::vector<Tag> tags;
  std::vector<Variable> variables;
  std::vector<std::pair<uint16_t, std::string>> extensions;
  std::vector<std::unique_ptr<Item>> items;  // stand for list entries
  // Makes setAttr() and newRevision() fail; newTag() and newVariable() pay no attention to it.
  bool refuse = false;
};

// The host of the tests: the node whose calls it answers.
struct Host {
  Node node;
  // getAttr() uses one slot for each text asked for in a call, so one tag list may ask for eight
  // texts at most.
  iff::OwnedVStr handed[8];  // texts handed out, kept until the next request
  std::string resultText;
};
// The host functions are plain function pointers and some get no node they could use, so they
// reach the test's data through this. SetUp() points it at the fixture's host and TearDown()
// clears it.
Host *host = nullptr;

// A void pointer does not tell which of the two it is. Targets of the attribute and New calls are
// nodes; what getChild() and getNext() returned are items, and only the calls that read a list
// entry may be given those.
Node *nodeOf(void *node) { return static_cast<Node *>(node); }
Item *itemOf(void *node) { return static_cast<Item *>(node); }

// Whatever is asked for, the answer is the one node, so everything a load stores ends up where the
// test looks.
void *resolve(int32_t, uint16_t, uint32_t, const TagItem *) { return &host->node; }

int32_t setAttr(void *target, const TagItem *tags) {
  Node *node = nodeOf(target);
  // Refused before the first tag is looked at, so a failed call leaves the node as it was.
  if (node->refuse) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    switch (item->ti_Tag) {
      case iff::kAttrFileLink: {
        const auto *link = reinterpret_cast<const iff::FileLink *>(item->ti_Data);
        node->linkFlags = link->flags;
        node->linkForm = link->pathform;
        node->linkDate = link->date;
        node->linkTime = link->time;
        // A std::string cannot be built from a null pointer, so a missing path is stored as an
        // empty one.
        node->linkPath = link->path ? link->path : "";
        break;
      }
      case iff::kAttrFilterName:
        node->filter = item->ti_Data ? reinterpret_cast<const char *>(item->ti_Data) : "";
        break;
      // Opens a new record with no bytes yet. The data tag fills the last record, so the id has to
      // come before its data.
      case iff::kAttrXDataId: node->extensions.emplace_back(static_cast<uint16_t>(item->ti_Data), ""); break;
      case iff::kAttrXData: {
        auto handle = reinterpret_cast<MHandle>(item->ti_Data);
        uint32_t length = 0;
        // The block begins with its length as four bytes in the machine's own order, not
        // big-endian as in the file. The length counts only what follows it: for "abc" it is 3 and
        // the block holds 7 bytes.
        std::memcpy(&length, handle->data, sizeof length);
        node->extensions.back().second.assign(static_cast<const char *>(handle->data) + 4, length);
        break;
      }
      // The value is taken as a pointer to a text, so an attribute that carries a plain number
      // needs a case of its own above.
      default: node->texts[item->ti_Tag] = textOf(reinterpret_cast<const iff::VStr *>(item->ti_Data)); break;
    }
  }
  return 1;
}

// Here each tag's value is the address of a variable of the caller, and the answer is copied into
// it. Texts take the slots from 0 upward, so those of one call live side by side while the next
// call replaces them.
int32_t getAttr(void *target, const TagItem *tags) {
  Node *node = nodeOf(target);
  int slot = 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    switch (item->ti_Tag) {
      case iff::kAttrFileLink: {
        // The path points into the node's own string and is valid only until linkPath changes.
        iff::FileLink link{node->linkFlags, node->linkForm, node->linkDate, node->linkTime, node->linkPath.data()};
        std::memcpy(reinterpret_cast<void *>(item->ti_Data), &link, sizeof link);
        break;
      }
      case iff::kAttrFilterName: {
        // An empty filter name is answered as null, not as a pointer to an empty string.
        const char *name = node->filter.empty() ? nullptr : node->filter.c_str();
        std::memcpy(reinterpret_cast<void *>(item->ti_Data), &name, sizeof name);
        break;
      }
      default: {
        // An attribute never set is created here as an empty text, so asking for it is no error.
        const std::string &text = node->texts[item->ti_Tag];
        host->handed[slot] = iff::OwnedVStr(text.data(), static_cast<uint32_t>(text.size()));
        iff::VStr *handed = host->handed[slot++].get();
        std::memcpy(reinterpret_cast<void *>(item->ti_Data), &handed, sizeof handed);
      }
    }
  }
  return 1;
}

// Each call makes a new item, even for a position already handed out. As the vector holds
// pointers, growing it does not move earlier items; they live until the node is replaced or
// destroyed.
void *makeItem(Node *node, int list, size_t index) {
  node->items.push_back(std::make_unique<Item>(Item{list, index}));
  return node->items.back().get();
}

// An unknown list counts as empty, which makes getChild() answer null for it.
size_t listSize(int list) {
  const Node &node = host->node;
  return list == VLMCHILD_REVISIONS   ? node.revisions.size()
         : list == VLMCHILD_STYLETAGS ? node.tags.size()
         : list == VLMCHILD_VARIABLES ? node.variables.size()
                                      : 0;
}

// The parent is ignored, since there is only one node. An empty list gives null, so a caller's
// loop ends before its first entry.
void *getChild(void *, uint16_t kind) { return listSize(kind) ? makeItem(&host->node, kind, 0) : nullptr; }
void *getNext(void *node) {
  const Item *item = itemOf(node);
  // With two revisions, the item at index 0 leads to index 1, and that one to null because 2 is
  // not below 2.
  return item->index + 1 < listSize(item->list) ? makeItem(&host->node, item->list, item->index + 1) : nullptr;
}
uint16_t getType(void *) { return 5; }

// Replaces the text last handed out in the slot, so its pointer must not be used after the next
// request that takes the same slot.
iff::VStr *handOut(int slot, const std::string &text) {
  host->handed[slot] = iff::OwnedVStr(text.data(), static_cast<uint32_t>(text.size()));
  return host->handed[slot].get();
}

void fill(MHandle handle, const std::string &data, uint32_t *length) {
  // The resize comes first, as it may move the block; the data pointer is read only afterwards.
  // With no data the copy is left out, because a block of no bytes need not have a usable address.
  TV_MHRealloc(handle, data.size());
  if (!data.empty()) std::memcpy(handle->data, data.data(), data.size());
  *length = static_cast<uint32_t>(data.size());
}

void *newRevision(void *target, uint16_t kind, uint32_t date, uint32_t time, uint16_t major, uint16_t minor,
                  const iff::VStr *user, const iff::VStr *description) {
  Node *node = nodeOf(target);
  // Null is how this call reports failure; the reader of revisions has to turn it into a failed
  // load.
  if (node->refuse) return nullptr;
  node->revisions.push_back({kind, major, minor, date, time, textOf(user), textOf(description)});
  // Any pointer but null means success. This is the node, not an item, so it cannot be given to
  // getRevision().
  return node;
}
int32_t getRevision(void *revision, uint16_t *kind, uint32_t *date, uint32_t *time, uint16_t *major, uint16_t *minor,
                    iff::VStr **user, iff::VStr **description) {
  // The index is looked up in the host's current node, so an item must not be used once the
  // revisions have been replaced.
  const Revision &r = host->node.revisions[itemOf(revision)->index];
  *kind = r.kind, *date = r.date, *time = r.time, *major = r.major, *minor = r.minor;
  *user = handOut(0, r.user);
  *description = handOut(1, r.description);
  return 1;
}
void *newTag(void *target, uint16_t kind, uint32_t flags, const iff::VStr *name, const iff::VStr *next,
             const uint8_t *data, uint32_t length) {
  Node *node = nodeOf(target);
  // The data is copied by its length, so style data with zero bytes in it is kept whole.
  node->tags.push_back(
      {kind, flags, textOf(name), textOf(next), std::string(reinterpret_cast<const char *>(data), length)});
  return node;
}
int32_t getTag(void *tag, uint16_t *kind, uint16_t *flags, iff::VStr **name, iff::VStr **next, MHandle data,
               uint32_t *length) {
  const Tag &t = host->node.tags[itemOf(tag)->index];
  *kind = t.kind, *flags = static_cast<uint16_t>(t.flags);
  *name = handOut(0, t.name);
  *next = handOut(1, t.next);
  // The block stays the caller's; it is only resized and filled here.
  fill(data, t.data, length);
  return 1;
}
void *newVariable(void *target, uint16_t kind, uint32_t flags, const iff::VStr *name, const uint8_t *data,
                  uint32_t length) {
  Node *node = nodeOf(target);
  // The flags arrive as 32 bits and are kept as 16, the width getVariable() answers.
  node->variables.push_back(
      {kind, static_cast<uint16_t>(flags), textOf(name), std::string(reinterpret_cast<const char *>(data), length)});
  return node;
}
int32_t getVariable(void *variable, uint16_t *kind, uint16_t *flags, iff::VStr **name, MHandle data, uint32_t *length) {
  const Variable &v = host->node.variables[itemOf(variable)->index];
  *kind = v.kind, *flags = v.flags;
  *name = handOut(0, v.name);
  fill(data, v.data, length);
  return 1;
}

template <typename F>
const void *entry(F function) {
  // Lets functions of different signatures share one table. The compiler can no longer check them,
  // so each function must match the type its caller casts it back to; a mismatch shows only at run
  // time.
  return reinterpret_cast<const void *>(function);
}

// Looked up by number, up to the entry of 0. A number that is not listed makes beginLoad() fail
// when the caller requires it.
const ModuleFunction kHostTable[] = {
    {VLMHOST_NewResolveData, entry(resolve)},
    {VLMHOST_SetAttr, entry(setAttr)},
    {VLMHOST_GetAttr, entry(getAttr)},
    {VLMHOST_GetChild, entry(getChild)},
    {VLMHOST_GetNext, entry(getNext)},
    {VLMHOST_GetType, entry(getType)},
    {VLMHOST_NewRevision, entry(newRevision)},
    {VLMHOST_GetRevision, entry(getRevision)},
    {VLMHOST_NewTag, entry(newTag)},
    {VLMHOST_GetTag, entry(getTag)},
    {iff::kHostNewVariable, entry(newVariable)},
    {iff::kHostGetVariable, entry(getVariable)},
    {0, nullptr},
};

// The form type matters only where a load searches for its form: walk() hands over the inside of a
// form directly, and save() writes a form of type TEST.
const iff::FilterTraits kTraits = {IFF_ID('I', 'L', 'U', 'S'), MODSUB_FILTER_VECTOR, 4, 0, 1, 4, nullptr, nullptr};

// Chunks met by the walker of a test, in order, with the bytes they hold.
std::vector<std::pair<std::string, std::string>> met;

int32_t note(iff::LoadContext &context, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!iff::readAll(context.file, size, bytes)) return 0;
  met.emplace_back("DATA", std::string(bytes.begin(), bytes.end()));
  return 1;
}
int32_t refuse(iff::LoadContext &, uint32_t) { return 0; }
// Takes one byte whatever the size says, so the walker has to find the next chunk by itself.
int32_t peek(iff::LoadContext &context, uint32_t) {
  uint8_t first = 0;
  if (!iff::readExact(context.file, &first, 1)) return 0;
  met.emplace_back("PEEK", std::string(1, static_cast<char>(first)));
  return 1;
}

// The tests' own handlers stand beside the shared ones under test. A chunk with no entry is passed
// over, and the null entry ends the table.
const iff::ChunkEntry kTable[] = {
    {IFF_ID('D', 'A', 'T', 'A'), note}, {IFF_ID('P', 'E', 'E', 'K'), peek}, {IFF_ID('F', 'A', 'I', 'L'), refuse},
    {iff::kNAME, iff::open_NAME},       {iff::kANNO, iff::open_ANNO},       {iff::kFILE, iff::open_FILE},
    {iff::kREVS, iff::open_REVS},       {iff::kCTAG, iff::open_CTAG},       {iff::kVARI, iff::open_VARI},
    {iff::kVERS, iff::open_VERS},       {iff::kXTND, iff::open_XTND},       {0, nullptr},
};

class IffCommonTest : public testing::Test {
 protected:
  // The fixture is new for each test, so its node starts blank; `met` is global and would still
  // hold the chunks of the test before.
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    host = &fake;
    met.clear();
  }
  void TearDown() override {
    // The file and its memory were made with the application record, so they go before it does.
    closeFile();
    host = nullptr;
    freeapprecord(app);
  }

  // May be called again within a test, but that closes the file before it: a tag list or context
  // made earlier still refers to the closed one and must be made anew.
  void openBytes(const std::string &bytes) {
    closeFile();
    handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    ASSERT_NE(file, nullptr);
  }
  void openEmpty() {
    closeFile();
    handle = TV_MHAlloc(app, 0, 0);
    // Opened for writing on a block of no bytes, which grows as the save writes.
    file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
    ASSERT_NE(file, nullptr);
  }
  void closeFile() {
    // The file goes first because it works on the block freed next. Both pointers are null when
    // nothing has been opened yet, and are reset so that a second call does not free them twice.
    TV_CloseFile(file);
    TV_MHFree(handle);
    file = nullptr;
    handle = nullptr;
  }
  // The address is taken from the handle each time, as the block may move while it grows, and the
  // length is that of the file.
  std::string written() const { return {static_cast<const char *>(handle->data), TV_GetFileSizeFH(file)}; }

  // Holds the file open at this moment, so it has to be called after openBytes() or openEmpty(),
  // not before.
  std::vector<TagItem> callTags() {
    return {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(kHostTable)},
            {TAG_END, 0}};
  }

  // Walks `parts` as the inside of a form (its type already read).
  int32_t walk(const std::string &parts, iff::LoadContext &context) {
    openBytes(parts);
    tags = callTags();
    // A failed start answers -1, which keeps it apart from the 0 of a walk that a handler failed.
    if (!iff::beginLoad(context, app, tags.data(), kTraits, {})) return -1;
    return iff::parseForm(context, kTable, static_cast<uint32_t>(parts.size()));
  }

  // Saves with `write` inside a form and answers the bytes written inside.
  template <typename Write>
  std::string save(Write write, int32_t *result = nullptr) {
    openEmpty();
    tags = callTags();
    iff::SaveContext context;
    EXPECT_EQ(iff::beginSave(context, app, tags.data(), kTraits, {}), 1);
    EXPECT_EQ(TV_BeginFORM(context.writer, IFF_ID('T', 'E', 'S', 'T')), 1);
    const int32_t done = write(context);
    if (result) *result = done;
    // A failed write leaves the form unfinished, so after one only the result is worth checking,
    // not the returned bytes.
    if (done) {
      EXPECT_EQ(TV_EndFORM(context.writer), 1);
    }
    iff::endSave(context);
    // Drops the form's kind, size and type, four bytes each. A form with nothing inside is just 12
    // bytes long and gives an empty string; with fewer, substr() would throw.
    return written().substr(12);
  }

  apphandle app = nullptr;
  Host fake;
  MHandle handle = nullptr;
  FileHandle *file = nullptr;
  // Kept in the fixture, not in a local variable, so the list outlives walk() and save() while a
  // test still uses the context.
  std::vector<TagItem> tags;
};

TEST_F(IffCommonTest, WalkerSkipsUnknownAndUnreadBytesAndStopsAtAnOversizedChunk) {
  struct Case {
    const char *what;
    std::string parts;
    int32_t answer;
    std::vector<std::pair<std::string, std::string>> met;
  };
  // Announces 100 bytes where only three follow.
  const std::string oversized = "DATA" + be32(100) + "abc";
  const Case cases[] = {
      {"an unknown chunk of odd size is skipped with its pad byte",
       chunk("ODD!", "xyz") + chunk("DATA", "ok"),
       1,
       {{"DATA", "ok"}}},
      {"a handler's unread tail is skipped",
       chunk("PEEK", "pqr") + chunk("DATA", "next"),
       1,
       {{"PEEK", "p"}, {"DATA", "next"}}},
      {"a chunk larger than the form ends the walk, keeping what was read",
       chunk("DATA", "kept") + oversized,
       1,
       {{"DATA", "kept"}}},
      {"a refusing handler fails the walk", chunk("FAIL", "") + chunk("DATA", "never"), 0, {}},
      {"fewer bytes than a header at the end are passed over", chunk("DATA", "a") + "DAT", 1, {{"DATA", "a"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp() clears the list only once for the whole test, so each case has to start it afresh.
    met.clear();
    iff::LoadContext context;
    EXPECT_EQ(walk(c.parts, context), c.answer);
    EXPECT_EQ(met, c.met);
  }
}

TEST_F(IffCommonTest, CheckFindsTheFormInTheHeaderOrNestedInTheFile) {
  const std::string ilus = form("FORM", "ILUS", chunk("VERS", be32(2) + be32(1)));
  // The first chunk takes 10 bytes with its pad. A search that forgot the pad would land one byte
  // before the nested form and miss it.
  const std::string docWithIlus = form("FORM", "DOC ", chunk("ODD!", "a") + ilus);
  const std::string docAlone = form("FORM", "DOC ", chunk("VERS", be32(2) + be32(1)));
  struct Case {
    const char *what;
    std::string file;
    // The length given to the check; the buffer behind it is always the whole file.
    size_t headerLength;
    bool withFile;
    uintptr_t answer;
  };
  // The second case holds the right type within its 12 bytes and is still refused, so the check
  // wants a longer header. Without a file a foreign form can only be a maybe; with one, the search
  // settles it as yes or no.
  const Case cases[] = {
      {"the type in the header", ilus, 20, false, MODCHECK_YES},
      {"a header of 12 bytes", ilus, 12, true, MODCHECK_NO},
      {"neither FORM nor CAT", "LIST" + ilus.substr(4), 20, true, MODCHECK_NO},
      {"another form, no file to look in", docAlone, 20, false, MODCHECK_MAYBE},
      {"another form without the type inside", docAlone, 20, true, MODCHECK_NO},
      {"nested in a form", docWithIlus, 20, true, MODCHECK_YES},
      {"nested in a CAT of a form", form("CAT ", "DOC ", docWithIlus), 20, true, MODCHECK_YES},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    openBytes(c.file);
    // For a case without a file the tag becomes TAG_IGNORE, which leaves the list its shape but
    // hides the file from the check.
    const TagItem check[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(c.file.data())},
                             {MODTAG_HeaderLength, c.headerLength},
                             {c.withFile ? MODTAG_File : TAG_IGNORE, reinterpret_cast<uintptr_t>(file)},
                             {TAG_END, 0}};
    EXPECT_EQ(iff::checkForm(check, IFF_ID('I', 'L', 'U', 'S')), c.answer);
    // The check may read through the file but has to leave it at the start.
    EXPECT_EQ(TV_GetFilePos(file), 0u);
  }
}

// Called with the file just behind the form's type; `remaining` counts the bytes left in that
// form.
int32_t readInner(iff::LoadContext &context, uint32_t remaining) { return iff::parseForm(context, kTable, remaining); }

TEST_F(IffCommonTest, LoadFindsTheFirstFormOfItsTypeInsideOthers) {
  const std::string file =
      form("CAT ", "DOC ", form("FORM", "DOC ", chunk("DATA", "outer") + form("FORM", "ILUS", chunk("DATA", "inner"))));
  openBytes(file);
  tags = callTags();
  iff::LoadContext context;
  ASSERT_EQ(iff::beginLoad(context, app, tags.data(), kTraits, {}), 1);
  EXPECT_EQ(iff::loadForm(context, readInner), 1);
  // The chunk "outer" belongs to the enclosing form of another type and must not reach a handler.
  EXPECT_EQ(met, (std::vector<std::pair<std::string, std::string>>{{"DATA", "inner"}}));

  openBytes(form("FORM", "DOC ", chunk("DATA", "outer")));
  // The second openBytes() closed the file the first list named.
  tags = callTags();
  iff::LoadContext none;
  ASSERT_EQ(iff::beginLoad(none, app, tags.data(), kTraits, {}), 1);
  // A file that holds no form of the wanted type fails the load, and the reader is not called.
  EXPECT_EQ(iff::loadForm(none, readInner), 0);
}

TEST_F(IffCommonTest, LoadNeedsItsTagsAndHostFunctions) {
  openBytes("");
  iff::LoadContext context;
  const TagItem noHost[] = {{MODTAG_File, reinterpret_cast<uintptr_t>(file)}, {TAG_END, 0}};
  EXPECT_EQ(iff::beginLoad(context, app, noHost, kTraits, {}), 0);
  tags = callTags();
  // The first function is in the table and 999 is not; one missing function is enough to fail.
  const uint32_t missing[] = {VLMHOST_SetAttr, 999};
  EXPECT_EQ(iff::beginLoad(context, app, tags.data(), kTraits, missing), 0);
}

TEST_F(IffCommonTest, InformationAndFileLinkRoundTrip) {
  fake.node.texts[iff::kAttrName] = "Cover";
  fake.node.texts[iff::kAttrDescription] = "";
  fake.node.linkFlags = 1;
  fake.node.linkForm = 5;
  fake.node.linkDate = 0x01020304;
  fake.node.linkTime = 0x0A0B0C0D;
  fake.node.linkPath = "/tmp/picture.png";
  fake.node.filter = "iff-ilbm";
  // The bytes are compared before they are read back, so a reader and writer that share a mistake
  // do not pass. The link record holds 12 bytes of fields, 2 + 16 for the path and 2 + 8 for the
  // filter name, 40 in all.
  const std::string bytes = save([&](iff::SaveContext &context) { return iff::save_info(context, &fake.node); });
  // No ANNO for the empty description; the name's pad byte.
  EXPECT_EQ(bytes, chunk("NAME", "Cover") + chunk("FILE", be16(1) + be16(5) + be32(0x01020304) + be32(0x0A0B0C0D) +
                                                              vstr("/tmp/picture.png") + vstr("iff-ilbm")));
  // Blanks the node, so that the values checked below can only come from the load.
  fake.node = Node{};
  iff::LoadContext context;
  EXPECT_EQ(walk(bytes, context), 1);
  EXPECT_EQ(fake.node.texts[iff::kAttrName], "Cover");
  EXPECT_EQ(fake.node.linkFlags, 1);
  EXPECT_EQ(fake.node.linkForm, 5);
  EXPECT_EQ(fake.node.linkDate, 0x01020304u);
  EXPECT_EQ(fake.node.linkTime, 0x0A0B0C0Du);
  EXPECT_EQ(fake.node.linkPath, "/tmp/picture.png");
  EXPECT_EQ(fake.node.filter, "iff-ilbm");
}

TEST_F(IffCommonTest, FileChunkEdges) {
  // An empty link writes nothing.
  EXPECT_EQ(save([&](iff::SaveContext &context) { return iff::save_info(context, &fake.node); }), "");
  // An older chunk ends after the path: the filter name is empty.
  fake.node.filter = "left over";
  iff::LoadContext context;
  // The name left in the node would survive if the load merely skipped the missing field; it has
  // to set it to empty.
  EXPECT_EQ(walk(chunk("FILE", be16(0) + be16(0) + be32(0) + be32(0) + vstr("a/b")), context), 1);
  EXPECT_EQ(fake.node.linkPath, "a/b");
  EXPECT_EQ(fake.node.filter, "");
  // A path whose count runs past the chunk is refused, not read beyond it.
  iff::LoadContext broken;
  EXPECT_EQ(walk(chunk("FILE", be16(0) + be16(0) + be32(0) + be32(0) + be16(40) + "abc"), broken), 0);
}

TEST(IffBytes, FieldsFollowEachOtherBigEndianAsTheRecordGrows) {
  iff::Bytes bytes;
  std::string expected;
  // A round adds 13 bytes and up to two zeros, 4200 in all, so the record has to grow while the
  // fields fall on even and odd offsets. From i = 256 on, i * 257 exceeds 16 bits and is cut alike
  // on both sides. The null pointer with length 0 must add nothing.
  for (uint32_t i = 0; i < 300; ++i) {
    bytes.u8(static_cast<uint8_t>(i)).u16(static_cast<uint16_t>(i * 257)).u32(i * 0x01020304u);
    bytes.i32(-static_cast<int32_t>(i)).raw("ab", 2).raw(nullptr, 0).zeros(i % 3);
    expected += static_cast<char>(i) + be16(static_cast<uint16_t>(i * 257)) + be32(i * 0x01020304u) +
                be32(static_cast<uint32_t>(-static_cast<int32_t>(i))) + "ab" + std::string(i % 3, '\0');
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()), expected);
  bytes.clear();
  EXPECT_EQ(bytes.size(), 0u);
  // Text added after clear() has to start at the front, with nothing left of the long record.
  bytes.raw("xyz", 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()), "xyz");
}

TEST_F(IffCommonTest, RevisionsStyleTagsAndVariablesRoundTrip) {
  fake.node.revisions = {{1, 3, 2, 0x11, 0x22, "ann", "first"}, {2, 4, 0, 0x33, 0x44, "bob", ""}};
  // The length is given because the data begins with a zero byte, at which a plain literal would
  // end.
  fake.node.tags = {{1, 2, "Body", "Body", std::string("\x00\x19\x01", 3)}, {2, 0, "Emphasis", "", ""}};
  fake.node.variables = {{1, 0x0003, "Issue", "42"}};
  // The first writer that fails stops the others and makes the whole save fail.
  const std::string bytes = save([&](iff::SaveContext &context) {
    return iff::save_REVS(context, &fake.node) && iff::save_CTAG(context, &fake.node) &&
           iff::save_VARI(context, &fake.node);
  });
  const Node saved = std::move(fake.node);
  // A node that was moved from has no dependable content, so it is set anew. It is assigned in
  // place, which keeps the address the host functions answer.
  fake.node = Node{};
  iff::LoadContext context;
  ASSERT_EQ(walk(bytes, context), 1);
  ASSERT_EQ(fake.node.revisions.size(), 2u);
  EXPECT_EQ(fake.node.revisions[0].user, "ann");
  EXPECT_EQ(fake.node.revisions[0].description, "first");
  EXPECT_EQ(fake.node.revisions[0].date, 0x11u);
  EXPECT_EQ(fake.node.revisions[1].kind, 2);
  EXPECT_EQ(fake.node.revisions[1].major, 4);
  ASSERT_EQ(fake.node.tags.size(), 2u);
  EXPECT_EQ(fake.node.tags[0].name, "Body");
  EXPECT_EQ(fake.node.tags[0].data, saved.tags[0].data);
  // Tags read by this filter carry flag 4 besides their own.
  EXPECT_EQ(fake.node.tags[0].flags, 2u | 4u);
  EXPECT_EQ(fake.node.tags[1].next, "");
  ASSERT_EQ(fake.node.variables.size(), 1u);
  EXPECT_EQ(fake.node.variables[0].name, "Issue");
  EXPECT_EQ(fake.node.variables[0].data, "42");
  // Bit 0 of a variable's flags is never stored.
  EXPECT_EQ(fake.node.variables[0].flags, 2);
}

TEST_F(IffCommonTest, AnEmptyListWritesNoChunk) {
  // Each writer has to count an empty list as success, or the next would not be called.
  EXPECT_EQ(save([&](iff::SaveContext &context) {
              return iff::save_REVS(context, &fake.node) && iff::save_CTAG(context, &fake.node) &&
                     iff::save_VARI(context, &fake.node);
            }),
            "");
}

TEST_F(IffCommonTest, TextsTooLongForTheirCountFailTheSave) {
  // One more than a 16-bit count can hold. Writing the low half of the length would give a count
  // of 0.
  fake.node.revisions = {{1, 1, 0, 0, 0, std::string(65536, 'u'), ""}};
  int32_t result = -1;
  save([&](iff::SaveContext &context) { return iff::save_REVS(context, &fake.node); }, &result);
  EXPECT_EQ(result, 0);
  // The record around the text has a 16-bit count too. 65515 letters, 14 bytes of fields and two
  // text counts of 2 make 65533, which still fits.
  fake.node.revisions = {{1, 1, 0, 0, 0, std::string(65535 - 20, 'u'), ""}};
  save([&](iff::SaveContext &context) { return iff::save_REVS(context, &fake.node); }, &result);
  EXPECT_EQ(result, 1);
}

TEST_F(IffCommonTest, PunksRunningPastTheirChunkEndTheList) {
  const std::string good = punk("RV", be16(1) + be32(0) + be32(0) + be16(1) + be16(0) + vstr("u") + vstr("d"));
  // Announces 200 bytes and has five.
  const std::string runaway = "RV" + be16(200) + "short";
  iff::LoadContext context;
  // The record with the unknown id is passed over, the good one is kept and the runaway ends the
  // list without failing the load. The walker then goes on at the end of the chunk, which the name
  // after it proves.
  EXPECT_EQ(walk(chunk("REVS", punk("XX", "skip") + good + runaway) + chunk("NAME", "after"), context), 1);
  EXPECT_EQ(fake.node.revisions.size(), 1u);
  EXPECT_EQ(fake.node.texts[iff::kAttrName], "after");
}

TEST_F(IffCommonTest, VersionRule) {
  struct Case {
    std::string parts;
    int32_t answer;
    uint32_t version;
  };
  // Without the chunk the version is 1, while a stored 0 is taken as it stands. Version 3 is
  // refused, yet the context already holds it, so a caller can still tell which version it met.
  const Case cases[] = {
      {"", 1, 1},
      {chunk("VERS", be32(2) + be32(1)), 1, 2},
      {chunk("VERS", be32(0) + be32(0)), 1, 0},
      {chunk("VERS", be32(3) + be32(0)), 0, 3},
  };
  for (const Case &c : cases) {
    iff::LoadContext context;
    EXPECT_EQ(walk(c.parts, context), c.answer);
    EXPECT_EQ(context.version, c.version);
  }
}

TEST_F(IffCommonTest, ExtensionRecordsBecomeEntries) {
  // Each record has a header of eight bytes, with the id in the first word and the byte count in
  // the third. Odd data is padded: "abc" takes four bytes. The last record announces 50 bytes but
  // has three, so it is dropped while the load still succeeds.
  const std::string records = be16(7) + be16(0) + be16(3) + be16(0) + "abc" + std::string(1, '\0') + be16(9) + be16(0) +
                              be16(2) + be16(0) + "xy" + be16(1) + be16(0) + be16(50) + be16(0) + "cut";
  iff::LoadContext context;
  EXPECT_EQ(walk(chunk("XTND", records), context), 1);
  EXPECT_EQ(fake.node.extensions, (std::vector<std::pair<uint16_t, std::string>>{{7, "abc"}, {9, "xy"}}));
}

TEST_F(IffCommonTest, ARefusedAttributeFailsTheLoad) {
  // The name is refused by setAttr(), the revision by newRevision(); both failures have to come
  // through the walker as 0.
  fake.node.refuse = true;
  iff::LoadContext context;
  EXPECT_EQ(walk(chunk("NAME", "x"), context), 0);
  iff::LoadContext revision;
  EXPECT_EQ(
      walk(chunk("REVS", punk("RV", be16(1) + be32(0) + be32(0) + be16(1) + be16(0) + vstr("") + vstr(""))), revision),
      0);
}

}  // namespace
