// The shared walk of foreign IFF files over FORM and CAT containers, with
// chunk and form tables of the test's own that note what they were handed,
// and the options of a text import and of an IFF export.
#include "IffForeign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "host.h"

namespace iffforeign = talvenor::iffforeign;

namespace {

// Builds small IFF files in memory, walks them and compares what the chunk handlers noted with
// what was expected. The builders nest as strings: chunk makes the leaves, form wraps them with a
// correct length, and claimed states a length of the test's choosing. The handlers append to the
// Walk they are handed, so one vector shows which chunks were reached, in which order and at which
// progress position. The option tests instead build a call's tags with Words and compare both the
// options and the words recorded.
std::string be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
// The length field counts the data without its pad byte, which is added only after odd data. Five
// bytes state a length of 5 but take 8 + 5 + 1 = 14 in the file.
std::string chunk(const std::string &id, const std::string &data) {
  return id + be32(static_cast<uint32_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
// The length counts the four bytes of the type as well as the parts. Parts made by chunk are
// already even, so the container needs no pad of its own.
std::string form(const std::string &kind, const std::string &type, const std::string &parts) {
  return kind + be32(static_cast<uint32_t>(parts.size() + 4)) + type + parts;
}
// A container whose stated length is `length`, whatever it holds.
std::string claimed(const std::string &kind, uint32_t length, const std::string &rest) {
  return kind + be32(length) + rest;
}

constexpr uint32_t kTEST = IFF_ID('T', 'E', 'S', 'T');

// The walk of one file; handlers note "ID length @position" and may act.
struct Walk : iffforeign::WalkState {
  std::vector<std::string> seen;
  void *cancelAt = nullptr;  // the requester a CNCL chunk stops
};

// The cast holds because every state these tests walk is a Walk. The position noted is the count
// of form bytes before the current chunk, so the first chunk is at 0.
int32_t note(iffforeign::WalkState &state, uint32_t length, const char *id) {
  auto &walk = static_cast<Walk &>(state);
  walk.seen.push_back(std::string(id) + " " + std::to_string(length) + " @" + std::to_string(walk.progressPos));
  return 1;
}

// Reads its data whole, as a handler must.
int32_t data(iffforeign::WalkState &state, uint32_t length) {
  std::string bytes(length, '\0');
  // An empty chunk has nothing to read, so only a real read can fail the handler.
  if (length && !TV_ReadFile(state.file, bytes.data(), length)) return 0;
  auto &walk = static_cast<Walk &>(state);
  walk.seen.push_back("DATA " + bytes + " @" + std::to_string(walk.progressPos));
  return 1;
}
// Leaves its data unread, so the next chunk is found only if the walker itself seeks past the data
// and the pad.
int32_t five(iffforeign::WalkState &state, uint32_t length) { return note(state, length, "FIVE"); }
// Notes the chunk before failing, which shows that the handler was reached and that the walk ended
// because of it.
int32_t refuse(iffforeign::WalkState &state, uint32_t length) {
  note(state, length, "FAIL");
  return 0;
}
// Answers success, so it is the walker's own look at the requester that ends the walk, not this
// handler.
int32_t cancel(iffforeign::WalkState &state, uint32_t length) {
  note(state, length, "CNCL");
  TV_SetProgressRequesterAttr(static_cast<Walk &>(state).cancelAt, PROGREQ_Cancelled, 1, TAG_END);
  return 1;
}
// Walks the nested form with the same state, and so with the same chunk table. The length no
// longer includes the type: a form of 14 bytes arrives here as 10.
int32_t nested(iffforeign::WalkState &state, uint32_t length) {
  note(state, length, "NEST");
  return iffforeign::parse_form(state, length);
}

// Ids without a row, such as SKIP and JUNK, stand for chunks the walker must pass over by itself.
// The FORM row is what lets nested forms reach the form table.
const iffforeign::ChunkEntry kChunks[] = {
    {IFF_ID('F', 'O', 'R', 'M'), iffforeign::open_FORM},
    {IFF_ID('D', 'A', 'T', 'A'), data},
    {IFF_ID('F', 'I', 'V', 'E'), five},
    {IFF_ID('F', 'A', 'I', 'L'), refuse},
    {IFF_ID('C', 'N', 'C', 'L'), cancel},
    {0, nullptr},
};
// Only NEST is listed, so a nested OTHR form is skipped.
const iffforeign::ChunkEntry kForms[] = {{IFF_ID('N', 'E', 'S', 'T'), nested}, {0, nullptr}};

class IffForeignTest : public testing::Test {
 protected:
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
  }
  // The file reads from the handle's memory, so it is closed first, and the app record that both
  // were made with goes last.
  void TearDown() override {
    TV_CloseFile(file);
    TV_MHFree(handle);
    freeapprecord(app);
  }

  // As a filter starts its walk: the container's id and length, then the
  // container.
  int32_t walk(const std::string &bytes, Walk &state) {
    // A test walks many files through this one fixture, so the previous file and its memory are
    // released before the next are made.
    TV_CloseFile(file);
    TV_MHFree(handle);
    handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    EXPECT_NE(file, nullptr);
    state.file = file;
    state.formType = kTEST;
    state.chunks = kChunks;
    state.forms = kForms;
    uint32_t length = 0;
    // The id goes into the state because recursive_load looks there to tell a FORM from a CAT
    // whose type merely matches. The file is then left at the container's type, where
    // recursive_load expects it.
    if (!iffforeign::readU32(file, state.container) || !iffforeign::readU32(file, length)) return 0;
    return iffforeign::recursive_load(state, length);
  }

  apphandle app = nullptr;
  MHandle handle = nullptr;
  FileHandle *file = nullptr;
};

TEST_F(IffForeignTest, TheWalkFindsTheFormAndHandsItsChunksToTheTable) {
  struct Case {
    const char *what;
    std::string file;
    int32_t result;
    std::vector<std::string> seen;
  };
  const std::string odd = chunk("FIVE", "abcde") + chunk("DATA", "z");
  // In "DATA out @22" the nested form before it takes 8 bytes of header, 4 of type and 10 of
  // chunk. The listed NEST form gives the same 22, because open_FORM sets the position back after
  // the inner walk and the outer walk then counts the form once. In the overrun case the form
  // claims 16 bytes, which leaves 12 after the type, while the chunk needs 8 + 7 + 1 = 16, so its
  // handler is not called.
  const Case cases[] = {
      {"an odd chunk's pad byte is passed over, handled", form("FORM", "TEST", odd), 1, {"FIVE 5 @0", "DATA z @14"}},
      {"and skipped: an unknown chunk is counted in the progress",
       form("FORM", "TEST", chunk("SKIP", "abcde") + chunk("DATA", "y")),
       1,
       {"DATA y @14"}},
      {"a nested FORM of an unlisted type is skipped whole",
       form("FORM", "TEST", form("FORM", "OTHR", chunk("DATA", "in")) + chunk("DATA", "out")),
       1,
       {"DATA out @22"}},
      {"one of a listed type is walked with the same chunk table, counted once",
       form("FORM", "TEST", form("FORM", "NEST", chunk("DATA", "in")) + chunk("DATA", "out")),
       1,
       {"NEST 10 @0", "DATA in @0", "DATA out @22"}},
      {"a CAT with two forms of the type: the first alone is walked",
       form("CAT ", "    ", form("FORM", "TEST", chunk("DATA", "1")) + form("FORM", "TEST", chunk("DATA", "2"))),
       1,
       {"DATA 1 @0"}},
      {"a CAT whose type hints at the form is searched, not walked as the form",
       form("CAT ", "TEST", form("FORM", "TEST", chunk("DATA", "1")) + form("FORM", "TEST", chunk("DATA", "2"))),
       1,
       {"DATA 1 @0"}},
      {"the form is found inside a form of another type, past other chunks",
       form("FORM", "WRAP",
            chunk("JUNK", "abc") + form("FORM", "OTHR", chunk("DATA", "no")) +
                form("FORM", "TEST", chunk("DATA", "yes"))),
       1,
       {"DATA yes @0"}},
      {"forms inside a LIST are not searched", form("FORM", "WRAP", form("LIST", "TEST", chunk("DATA", "x"))), 0, {}},
      {"no form of the type", form("FORM", "OTHR", chunk("DATA", "x")), 0, {}},
      {"a failing handler fails the walk and ends the search",
       form("CAT ", "TEST", form("FORM", "TEST", chunk("FAIL", "")) + form("FORM", "TEST", chunk("DATA", "2"))),
       0,
       {"FAIL 0 @0"}},
      {"a chunk overrunning its form ends the walk before its handler",
       claimed("FORM", 4 + 8 + 4, "TEST" + chunk("DATA", "toolong")),
       0,
       {}},
      {"an item overrunning its container ends the search",
       claimed("CAT ", 4 + 8 + 4, "TEST" + form("FORM", "TEST", chunk("DATA", "x"))),
       0,
       {}},
      {"a truncated form fails at the missing header",
       claimed("FORM", 40, "TEST" + chunk("DATA", "a")),
       0,
       {"DATA a @0"}},
      {"a container too short for its type", claimed("FORM", 2, "TE"), 0, {}},
      {"a nested FORM chunk too short for its type", form("FORM", "TEST", chunk("FORM", "ab")), 0, {}},
  };
  for (const Case &c : cases) {
    // A fresh state for each file: entered, the container id and the notes would otherwise carry
    // over from the case before.
    Walk state;
    EXPECT_EQ(walk(c.file, state), c.result) << c.what;
    EXPECT_EQ(state.seen, c.seen) << c.what;
  }
}

// A file cut short is told from one that holds no form of the type.
TEST_F(IffForeignTest, AReadFailureIsToldFromAFileWithoutTheForm) {
  struct Case {
    const char *what;
    std::string file;
    bool entered, readFailed;
  };
  // In the third case the CAT claims 40 bytes, so 36 are left after its type. The one form takes
  // 12, and the header expected in the other 24 is past the end of the file. The last case runs
  // out in the same way inside the form, so entered is set as well.
  const Case cases[] = {
      {"no form of the type", form("FORM", "OTHR", chunk("DATA", "x")), false, false},
      {"an item overrunning its container", claimed("CAT ", 16, "TEST" + form("FORM", "OTHR", "")), false, false},
      {"a container cut short before the form", claimed("CAT ", 40, "    " + form("FORM", "OTHR", "")), false, true},
      {"a form cut short", claimed("FORM", 40, "TEST" + chunk("DATA", "a")), true, true},
  };
  for (const Case &c : cases) {
    Walk state;
    EXPECT_EQ(walk(c.file, state), 0) << c.what;
    EXPECT_EQ(state.entered, c.entered) << c.what;
    EXPECT_EQ(state.readFailed, c.readFailed) << c.what;
  }
}

TEST_F(IffForeignTest, DeepNestingEndsTheWalkWithoutExhaustingTheStack) {
  std::string inside = form("FORM", "TEST", chunk("DATA", "x"));
  // Wrapped from the inside out, which puts the TEST form 200 levels down. recursive_load counts
  // one level per container and refuses the 65th, so the form is never entered and nothing is
  // noted.
  for (int i = 0; i < 200; ++i) inside = form("FORM", "WRAP", inside);
  Walk state;
  EXPECT_EQ(walk(inside, state), 0);
  EXPECT_TRUE(state.seen.empty());

  std::string nestedForms = chunk("DATA", "x");
  // Nested forms inside the filter's own form take the other path, through open_FORM and
  // parse_form. Each of those counts a level, so the limit of 64 is reached after about half as
  // many forms, and the refusal fails every walk around it.
  for (int i = 0; i < 200; ++i) nestedForms = form("FORM", "NEST", nestedForms);
  Walk again;
  EXPECT_EQ(walk(form("FORM", "TEST", nestedForms), again), 0);
}

// The progress requester's Stop is seen before the next chunk is read.
TEST_F(IffForeignTest, ACancelEndsTheWalkBeforeTheNextChunk) {
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  const TagItem own[] = {{RSRCINIT_OwnFile, 0}, {TAG_END, 0}};
  // The requester is created only after the app has its resource file.
  ASSERT_EQ(initapprsrc(app, own), 1) << "the framework's resource file";
  void *progress = TV_CreateProgressRequester(app, PROGREQ_Delayed, 0, TAG_END);
  ASSERT_NE(progress, nullptr);
  const std::string file = form("FORM", "TEST", chunk("DATA", "a") + chunk("CNCL", "") + chunk("DATA", "b"));
  Walk state;
  // The same requester is the one the walk polls and the one the CNCL chunk stops.
  state.progress = progress;
  state.cancelAt = progress;
  EXPECT_EQ(walk(file, state), 0);
  // The CNCL handler succeeded, yet the second DATA is missing: the walker asks for the cancel
  // before it reads another header.
  EXPECT_EQ((std::vector<std::string>{"DATA a @0", "CNCL 0 @10"}), state.seen);
  // The total leaves out the form's type: 10 bytes for the first DATA, 8 for the empty CNCL and 10
  // for the last DATA.
  EXPECT_EQ(TV_GetProgressRequesterAttr(progress, PROGREQ_Total), 28u);

  Walk whole;
  // The stop is still set from the first walk and would end this one before its first chunk.
  TV_SetProgressRequesterAttr(progress, PROGREQ_Cancelled, 0, TAG_END);
  whole.progress = progress;
  EXPECT_EQ(walk(form("FORM", "TEST", chunk("DATA", "a") + chunk("DATA", "b")), whole), 1);
  // The position is reported ahead of each chunk and not after the last, so a complete walk of 20
  // bytes leaves it at 10.
  EXPECT_EQ(TV_GetProgressRequesterAttr(progress, PROGREQ_Current), 10u) << "set before the last chunk";
  TV_DestroyProgressRequester(progress);
  cleanupapprsrc(app);
  talvenor::host::Stop();
}

// ------------------------------------------------------------ options

struct Words {
  std::vector<const char *> words;
  MacroCmd *recorded;
  std::vector<TagItem> tags;
  Words(apphandle app, std::vector<const char *> given, std::vector<TagItem> more = {})
      : words(std::move(given)), recorded(TV_BeginCmd(app, "InsertText")) {
    tags = {{TAG_USER + 0x1E, words.size()},
            {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(words.data())},
            {TAG_USER + 0x1D, reinterpret_cast<uintptr_t>(recorded)}};
    // The case's own tags go in before TAG_END, since a tag search stops there.
    tags.insert(tags.end(), more.begin(), more.end());
    tags.push_back({TAG_END, 0});
  }
  ~Words() { TV_FreeCmd(recorded); }
  // Joins the recorded words with single spaces. The command's own name comes first, which is why
  // each expected line starts with InsertText.
  std::string line() const {
    std::string out;
    for (void *node = TV_FirstNode(recorded->words); node; node = TV_NextNode(node))
      out +=
          (out.empty() ? "" : " ") + std::string(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    return out;
  }
};

// Gives quote, dash and retain as three digits, then a space and the codec. Without a codec the
// space remains, as in "111 ".
std::string switches(const iffforeign::TextImportOptions &options) {
  return std::to_string(options.convertQuote) + std::to_string(options.convertDash) +
         std::to_string(options.retainFormat) + " " + options.textcode;
}

TEST_F(IffForeignTest, ImportOptionsTakeDefaultsThePanelTheWordsAndTheHostInTurn) {
  struct Case {
    const char *what;
    std::vector<const char *> words;
    bool panel;
    std::vector<TagItem> more;
    bool retainDefault;
    std::string options, recorded;
  };
  // Each case adds a source that must win over those before it. In "words over the panel" the
  // record holds 0, 1, 0 and rot13; the words set the quote to 1, the dash to 0 and the codec to
  // upper, while RETAINFORMAT is not named and keeps the panel's 0, which gives "100 upper".
  const Case cases[] = {
      {"defaults",
       {"InsertText"},
       false,
       {},
       true,
       "111 ",
       "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE RETAINFORMAT TRUE"},
      {"the variant starting without formatting",
       {"InsertText"},
       false,
       {},
       false,
       "110 ",
       "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE RETAINFORMAT FALSE"},
      {"the panel's record",
       {"InsertText"},
       true,
       {},
       true,
       "010 rot13",
       "InsertText CONVERTQUOTE FALSE CONVERTDASH TRUE RETAINFORMAT FALSE TEXTCODE rot13"},
      {"words over the panel",
       {"InsertText", "CONVERTQUOTE", "TRUE", "CONVERTDASH", "FALSE", "TEXTCODE", "upper"},
       true,
       {},
       true,
       "100 upper",
       "InsertText CONVERTQUOTE TRUE CONVERTDASH FALSE RETAINFORMAT FALSE TEXTCODE upper"},
      {"the host's plain-text request over the words",
       {"InsertText", "RETAINFORMAT", "TRUE"},
       false,
       {{TAG_USER + 0xEA, 1}},
       true,
       "110 ",
       "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE RETAINFORMAT FALSE"},
  };
  for (const Case &c : cases) {
    std::vector<TagItem> more = c.more;
    if (c.panel) {
      // get_loadparam frees the record, so each case needs a new one from the matching allocator
      // and not a local variable.
      auto *record =
          static_cast<iffforeign::TextImportOptions *>(TV_MAlloc(app, sizeof(iffforeign::TextImportOptions)));
      *record = {0, 1, 0, "rot13"};
      more.push_back({MODTAG_Options, reinterpret_cast<uintptr_t>(record)});
    }
    Words words(app, c.words, more);
    iffforeign::TextImportOptions options{};
    iffforeign::get_loadparam(app, words.tags.data(), options, c.retainDefault);
    EXPECT_EQ(switches(options), c.options) << c.what;
    EXPECT_EQ(words.line(), c.recorded) << c.what;
  }
}

TEST_F(IffForeignTest, ExportOptionsRecordTheTwoSwitchesAndTheCodec) {
  Words words(app, {"ExportText", "CONVERTDASH", "FALSE", "RETAINFORMAT", "FALSE", "TEXTCODE", "upper"});
  iffforeign::TextExportOptions options{};
  iffforeign::get_saveparam(app, words.tags.data(), options);
  // RETAINFORMAT FALSE reaches the options as the third digit, but the recorded line below has no
  // word for it.
  EXPECT_EQ(switches(options), "100 upper");
  // The line starts with InsertText because Words begins its command under that name; the
  // ExportText given above is only the script's first word.
  EXPECT_EQ(words.line(), "InsertText CONVERTQUOTE TRUE CONVERTDASH FALSE TEXTCODE upper");
}

// The shared export entry refuses a call that lacks what it needs, and
// frees the panel's record all the same.
TEST_F(IffForeignTest, TheExportEntryNeedsItsTagsAndHostFunctions) {
  // Static, because the writer is passed as a plain function pointer and its lambda can therefore
  // capture nothing. The reset below keeps a repeated run from starting with an old count.
  static int calls = 0;
  calls = 0;
  const auto writer = [](iffforeign::IffSaveContext &, void *) -> int32_t { return ++calls; };
  auto *record = static_cast<iffforeign::TextExportOptions *>(TV_MAlloc(app, sizeof(iffforeign::TextExportOptions)));
  // Only the panel's record is given, with no instance, file, host functions or object, so save
  // returns at its first check, before it reads options or resolves a source.
  const TagItem tags[] = {{MODTAG_Options, reinterpret_cast<uintptr_t>(record)}, {TAG_END, 0}};
  EXPECT_EQ(iffforeign::save(app, tags, writer), 0u);
  EXPECT_EQ(calls, 0);
}

}  // namespace
