// The index of a resource file kept in the settings folder: a handle made
// from it reads its requesters and icons at their first look-up, and gives
// the same records, ids and order as a parse of the whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

// Menus and a string table around requesters and icons; a requester
// without a title takes an automatic text between them.
const char kSample[] = R"(MENU #1
MTITLE #1 L:File :'The file menu'
MITEM #11 L:Open K:<menu>O
MITEM
MITEM #12 L:Quit
STRINGTABLE #101
STRINGITEM #1 :First
STRINGITEM #2 :'Second one'
REQUESTER #10 L:'Find' W#200 :'Finds a text.'
VBOX #1
	STRING #2 L:'Text' S:'start' CHARS#40 :'The text to find'
	POPUP #3 L:'Where'
	LIST
		LISTITEM #0 :Here
		LISTITEM #1 :There
	ENDLIST
	HBOX #4
		BUTTON #5 L:'OK' ISOK
		BUTTON #6 L:'Cancel' ISCANCEL
	END
END
; The marker of an overflowing frame.
ICON #5
ICONMASK 4 2
F0
60
ICONPART 24 4 2
FF0000FF0000FF0000FF0000
00FF0000FF0000FF0000FF00

ICONPART 1 4 2
F0
90
REQUESTER #30 NOSIZE :'A hint of nothing'
REQUESTER #20 L:'Second' PALETTE
HBOX
	CHECKBOX #7 L:'Check'
	DISPLAY #8 S:'Shown' W#80
END
MENU #2
MTITLE #2 L:Edit
MITEM #21 L:Copy :'Copies'
ICON #6
ICONPART 12 2 1
F00 0F0
REQUESTER #40 L:'Last' MODAL
VBOX
	LISTVIEW #9 W#100 H#50
	LIST
		LISTITEM #1 :One
		LISTITEM #2 :Two
	END
STRINGTABLE #102
STRINGITEM #1 :Late
)";

std::string control(const RsrcControl *c) {
  if (!c) return "-";
  std::ostringstream out;
  out << '(' << c->id << ' ' << c->kind << ' ' << c->flags << ' ' << c->left << ' ' << c->top << ' ' << c->right << ' '
      << c->bottom << ' ' << c->label << ' ' << c->labelpos << ' ' << c->hint << " [";
  for (uint16_t i = 0; i < c->datacount; ++i) out << c->data[i] << ' ';
  out << ']';
  for (void *n = TV_FirstNode(c->children); n; n = TV_NextNode(n)) out << control(static_cast<RsrcControl *>(n));
  return out.str() + ')';
}

std::string requester(const RsrcRequester *r) {
  if (!r) return "none";
  std::ostringstream out;
  out << 'R' << r->id << ' ' << r->flags << ' ' << r->title << ' ' << r->hint << ' ' << r->width << ' ' << r->height
      << ' ' << control(r->root);
  return out.str();
}

std::string icon(const RsrcIcon *i) {
  if (!i) return "none";
  std::ostringstream out;
  out << 'I' << i->id;
  for (void *n = TV_FirstNode(i->images); n; n = TV_NextNode(n)) {
    const auto *image = static_cast<RsrcIconImage *>(n);
    out << " (" << image->depth << ' ' << image->width << 'x' << image->height << ':';
    for (size_t b = 0; b < size_t{image->width} * image->height * 4u; ++b) out << int{image->pixels[b]} << ',';
    out << ')';
  }
  return out.str();
}

std::string menuNode(const RsrcMenuNode *m) {
  std::ostringstream out;
  out << '(' << m->id << ' ' << m->type << ' ' << m->label << ' ' << m->hint << ' ' << m->flags << ' ' << m->modifiers
      << ' ' << m->key;
  for (void *n = TV_FirstNode(m->children); n; n = TV_NextNode(n)) out << menuNode(static_cast<RsrcMenuNode *>(n));
  return out.str() + ')';
}

// Everything a handle holds, in list order. A handle given table 100 whole
// has read everything it left for later.
std::string whole(RsrcHandle *handle) {
  RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, RSRC_TABLE_AUTO);
  std::ostringstream out;
  for (void *n = TV_FirstNode(handle->requesters); n; n = TV_NextNode(n))
    out << requester(static_cast<RsrcRequester *>(n)) << '\n';
  for (void *n = TV_FirstNode(handle->icons); n; n = TV_NextNode(n)) out << icon(static_cast<RsrcIcon *>(n)) << '\n';
  for (void *n = TV_FirstNode(handle->menubars); n; n = TV_NextNode(n)) {
    const auto *bar = static_cast<RsrcMenuBar *>(n);
    out << 'M' << bar->id;
    for (void *m = TV_FirstNode(bar->nodes); m; m = TV_NextNode(m)) out << menuNode(static_cast<RsrcMenuNode *>(m));
    out << '\n';
  }
  for (void *t = TV_FirstNode(handle->stringtables); t; t = TV_NextNode(t)) {
    const auto *table = static_cast<RsrcStringTable *>(t);
    for (void *l = TV_FirstNode(table->languages); l; l = TV_NextNode(l)) {
      const auto *language = static_cast<RsrcStringLanguage *>(l);
      out << 'T' << table->id << ' ' << language->language << '\n';
      for (void *s = TV_FirstNode(language->strings); s; s = TV_NextNode(s)) {
        const auto *string = static_cast<RsrcString *>(s);
        out << "  " << string->id << ' ' << string->context << ' ' << string->numbers[0] << ' ' << string->numbers[1]
            << ' ' << string->numbers[2] << ' ' << string->numbers[3] << ' ' << string->text << '\n';
      }
    }
  }
  return out.str();
}

// One look-up, as a caller makes it.
struct Lookup {
  char what;  // 'R' requester, 'I' icon, 'S' a text of table 100, 'T' a text of table 101
  uint16_t id;
};

std::string look(apphandle app, RsrcHandle *handle, const Lookup &lookup) {
  switch (lookup.what) {
    case 'R': return requester(static_cast<RsrcRequester *>(RSRC_GetRsrc(handle, RSRC_KIND_REQUESTER, lookup.id)));
    case 'I': return icon(TV_GetIconRH(app, handle, lookup.id));
    default: {
      const char *text = TV_GetStringRH(app, handle, lookup.what == 'S' ? 100 : 101, lookup.id);
      return text ? text : "<none>";
    }
  }
}

// Look-ups out of file order: a menu's text first (table 100's cache is
// then built before any requester is read), requesters' texts before their
// requesters, later requesters before earlier ones, ids that exist nowhere.
const Lookup kLookups[] = {
    {'S', 1},  {'S', 4},  {'T', 2},  {'S', 9},  {'R', 40}, {'S', 6},  {'I', 6},  {'R', 10}, {'S', 17},
    {'S', 12}, {'R', 20}, {'R', 30}, {'I', 5},  {'I', 7},  {'R', 11}, {'S', 2},  {'S', 3},  {'S', 5},
    {'S', 7},  {'S', 8},  {'S', 10}, {'S', 11}, {'S', 13}, {'S', 14}, {'S', 15}, {'S', 16}, {'S', 18},
    {'S', 19}, {'S', 20}, {'S', 21}, {'S', 22}, {'S', 23}, {'S', 24}, {'S', 25}, {'S', 0},
};

class RsrcIndexTest : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    config_.emplace("XDG_CONFIG_HOME", path("config"));
    app_ = createapprecord();
    ASSERT_NE(app_, nullptr);
    OS_SetNodeAttr(app_, NODEATTR_Name, "IndexTest", TAG_END);  // names the settings folder
    char *made = TV_CreatePath(app_, FOLDER_PREFERENCES, "Resource Index");
    ASSERT_NE(made, nullptr);
    index_ = made;
    TV_FreePath(made);
    fs::create_directories(fs::path(index_).parent_path());
    file_ = path("Sample.rsc");
  }

  void TearDown() override {
    for (RsrcHandle *handle : handles_) RSRC_DestroyRsrcHandle(handle);
    freeapprecord(app_);
    config_.reset();
    TempFolder::TearDown();
  }

  // A handle of no application, which has no settings folder: no index.
  RsrcHandle *referenceOf(const std::string &file) {
    testing::internal::CaptureStdout();
    RsrcHandle *handle = RSRC_CreateRsrcHandle(nullptr, file.c_str());
    testing::internal::GetCapturedStdout();
    handles_.push_back(handle);
    return handle;
  }

  RsrcHandle *open(const std::string &file) {
    testing::internal::CaptureStdout();
    RsrcHandle *handle = RSRC_CreateRsrcHandle(app_, file.c_str());
    testing::internal::GetCapturedStdout();
    handles_.push_back(handle);
    return handle;
  }

  // The handle is left with every requester and icon to read later.
  static bool deferred(const RsrcHandle *handle) {
    return handle && TV_IsListEmpty(handle->requesters) && TV_IsListEmpty(handle->icons);
  }

  // The handle has read its file whole, as the index was not used.
  static bool readWhole(const RsrcHandle *handle) {
    return handle && !TV_IsListEmpty(handle->requesters) && !TV_IsListEmpty(handle->icons);
  }

  // Whole parses of a text and the look-ups of a handle made from its index
  // give the same.
  void expectSameAsWhole(RsrcHandle *indexed, const std::string &text) {
    const std::string other = path("whole/Sample.rsc");
    fs::create_directories(fs::path(other).parent_path());
    writeFile(other, text);
    RsrcHandle *reference = referenceOf(other);
    ASSERT_TRUE(readWhole(reference));
    for (const Lookup &lookup : kLookups)
      EXPECT_EQ(look(app_, indexed, lookup), look(app_, reference, lookup)) << lookup.what << lookup.id;
    EXPECT_EQ(whole(indexed), whole(reference));
  }

  std::optional<ScopedEnv> config_;
  apphandle app_ = nullptr;
  std::string index_, file_;
  std::vector<RsrcHandle *> handles_;
};

TEST_F(RsrcIndexTest, AHandleFromTheIndexReadsOnDemandWhatAWholeParseGives) {
  writeFile(file_, kSample);
  ASSERT_TRUE(readWhole(open(file_)));
  ASSERT_TRUE(fs::exists(index_));
  RsrcHandle *indexed = open(file_);
  ASSERT_TRUE(deferred(indexed));
  // A requester's look-up reads that one alone.
  ASSERT_NE(RSRC_GetRsrc(indexed, RSRC_KIND_REQUESTER, 20), nullptr);
  EXPECT_EQ(TV_CountNodes(indexed->requesters), 1);
  EXPECT_TRUE(TV_IsListEmpty(indexed->icons));
  expectSameAsWhole(open(file_), kSample);
}

TEST_F(RsrcIndexTest, AnOverlayOnAHandleFromTheIndexTranslatesAsOnAWholeOne) {
  const char overlay[] = "LANGUAGE deDE\nSTRING R#10 A#2 LABEL :'Suchtext'\nSTRING R#40 :'Zuletzt'\n";
  writeFile(file_, kSample);
  writeFile(path("Sample_de.rsc"), overlay);
  open(file_);
  RsrcHandle *indexed = open(file_);
  ASSERT_TRUE(deferred(indexed));
  ASSERT_EQ(RSRC_AppendLanguage(indexed, file_.c_str(), RSRC_LANG_DE), 1);
  fs::create_directories(path("whole"));
  writeFile(path("whole/Sample_de.rsc"), overlay);
  writeFile(path("whole/Sample.rsc"), kSample);
  RsrcHandle *reference = referenceOf(path("whole/Sample.rsc"));
  testing::internal::CaptureStdout();
  RSRC_AppendLanguage(reference, path("whole/Sample.rsc").c_str(), RSRC_LANG_DE);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(look(app_, indexed, {'S', 7}), "Suchtext");
  EXPECT_EQ(look(app_, indexed, {'S', 22}), "Zuletzt");
  for (const Lookup &lookup : kLookups)
    EXPECT_EQ(look(app_, indexed, lookup), look(app_, reference, lookup)) << lookup.what << lookup.id;
  EXPECT_EQ(whole(indexed), whole(reference));
}

// A changed file is read whole and indexed again; the next handle then uses
// the new index.
TEST_F(RsrcIndexTest, AChangedFileIsReadWholeAndIndexedAgain) {
  struct Change {
    const char *name;
    std::string text;
    bool touchOnly;
  };
  std::string sameSize = kSample;
  sameSize.replace(sameSize.find("'Find'"), 6, "'Look'");
  std::string longer = std::string("REQUESTER #50 L:'New' :'first now'\nVBOX\nEND\n") + kSample;
  const Change changes[] = {
      {"same size, other text", sameSize, false},
      {"lines added before", longer, false},
      {"only touched", kSample, true},
  };
  // Without a touch the changed file keeps the time and, for the first,
  // the size the index was made with.
  const auto before = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const Change &change : changes) {
    SCOPED_TRACE(change.name);
    writeFile(file_, kSample);
    fs::last_write_time(file_, before);
    open(file_);
    ASSERT_TRUE(deferred(open(file_)));
    writeFile(file_, change.text);
    fs::last_write_time(file_, change.touchOnly ? fs::file_time_type::clock::now() : before);
    RsrcHandle *changed = open(file_);
    EXPECT_TRUE(readWhole(changed));
    RsrcHandle *again = open(file_);
    EXPECT_TRUE(deferred(again));
    expectSameAsWhole(again, change.text);
  }
}

// A look-up that runs out of memory while it reads a requester or icon
// answers it whole or not at all, and leaves nothing of it behind: the
// next look-up reads it again, as a whole parse gives it.
TEST_F(RsrcIndexTest, ALookUpThatRunsOutOfMemoryReadsItAgainLater) {
  struct Case {
    const char *what;
    Lookup lookup;
    std::optional<Lookup> before;  // made first, in full
  };
  const Case cases[] = {
      {"a requester with a list", {'R', 10}, std::nullopt},
      {"a requester with a list view", {'R', 40}, std::nullopt},
      {"an icon with its mask", {'I', 5}, std::nullopt},
      {"a requester's text, table 100's cache built before", {'S', 7}, Lookup{'S', 1}},
  };
  writeFile(file_, kSample);
  open(file_);
  fs::create_directories(path("whole"));
  writeFile(path("whole/Sample.rsc"), kSample);
  RsrcHandle *reference = referenceOf(path("whole/Sample.rsc"));
  const std::string everything = whole(reference);
  for (const Case &c : cases) {
    const std::string wanted = look(app_, reference, c.lookup);
    bool answered = false;
    for (int32_t allowed = 0; !answered; ++allowed) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << allowed << " allocations allowed");
      RsrcHandle *indexed = open(file_);
      ASSERT_TRUE(deferred(indexed));
      if (c.before) look(app_, indexed, *c.before);
      testing::internal::CaptureStdout();
      OS_TestFailAllocationsAfter(allowed);
      const std::string got = look(app_, indexed, c.lookup);
      OS_TestFailAllocationsAfter(-1);
      testing::internal::GetCapturedStdout();
      answered = got == wanted;
      const std::string nothing = c.lookup.what == 'S' ? "<none>" : "none";
      EXPECT_TRUE(answered || got == nothing) << got;
      EXPECT_EQ(look(app_, indexed, c.lookup), wanted);
      EXPECT_EQ(whole(indexed), everything);
      RSRC_DestroyRsrcHandle(indexed);
      handles_.pop_back();
      ASSERT_LT(allowed, 10000) << "the look-up never succeeded";
    }
  }
}

// 32-bit FNV-1a, the check word of the index's closing line.
uint32_t fnv1a(const std::string &text) {
  uint32_t word = 2166136261u;
  for (unsigned char c : text) word = (word ^ c) * 16777619u;
  return word;
}

// The index of one file with the fields of its first requester changed by
// `edit` and its check word made anew.
std::string rechecked(std::string index, void (*edit)(std::vector<std::string> &)) {
  index.erase(index.rfind("end\t"));
  const size_t begin = index.find("\nspan\t3\t") + 1, end = index.find('\n', begin);
  std::vector<std::string> fields;
  std::istringstream line(index.substr(begin, end - begin));
  for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
  edit(fields);
  std::string joined;
  for (const std::string &field : fields) joined += (joined.empty() ? "" : "\t") + field;
  index.replace(begin, end - begin, joined);
  return index + "end\t1\t" + std::to_string(fnv1a(index)) + "\n";
}

TEST_F(RsrcIndexTest, ADamagedIndexIsIgnoredAndWrittenAgain) {
  writeFile(file_, kSample);
  open(file_);
  const std::string good = readFile(index_).value();
  ASSERT_NE(good.find("\nspan\t"), std::string::npos);
  // A requester moved one byte on, to where no line begins.
  auto shifted = [](std::vector<std::string> &fields) { fields[3] = std::to_string(std::stoul(fields[3]) + 1); };
  // A requester's texts said to take fewer automatic ids than they do.
  auto renumbered = [](std::vector<std::string> &fields) { fields[6] = std::to_string(std::stoul(fields[5]) + 1); };
  const std::pair<const char *, std::string> damages[] = {
      {"cut in half", good.substr(0, good.size() / 2)},
      {"a byte changed", std::string(good).replace(good.find("span\t") + 7, 1, "9")},
      {"foreign", "Vellumet module descriptions 1\nend\t0\n"},
      {"empty", ""},
      {"a span off its line", rechecked(good, shifted)},
      {"other automatic ids", rechecked(good, renumbered)},
  };
  for (const auto &[name, damaged] : damages) {
    SCOPED_TRACE(name);
    writeFile(index_, damaged);
    RsrcHandle *handle = open(file_);
    EXPECT_TRUE(readWhole(handle));
    expectSameAsWhole(handle, kSample);
    EXPECT_EQ(readFile(index_), good);
    EXPECT_TRUE(deferred(open(file_)));
  }
}

// Files whose lines a later reading could not put back in their places
// are read whole every time.
TEST_F(RsrcIndexTest, FilesThatCannotBeReadLaterAreReadWhole) {
  struct File {
    const char *name;
    std::string text;
    List *RsrcHandle::*whole;  // read whole
  };
  const File files[] = {
      {"a requester id written twice", std::string(kSample) + "REQUESTER #10 L:'Again'\nVBOX\nEND\n",
       &RsrcHandle::requesters},
      {"images away from their icon", std::string(kSample) + "ICONPART 1 4 1\nF0\n", &RsrcHandle::icons},
      {"an icon id written twice", std::string(kSample) + "ICON #5\nICONPART 1 4 1\n90\n", &RsrcHandle::icons},
      {"table 100 written by hand", std::string("STRINGTABLE #100\nSTRINGITEM #50 :Mine\n") + kSample,
       &RsrcHandle::requesters},
  };
  for (const File &file : files) {
    SCOPED_TRACE(file.name);
    writeFile(file_, file.text);
    const int32_t count = TV_CountNodes(open(file_)->*file.whole);
    RsrcHandle *again = open(file_);
    EXPECT_EQ(TV_CountNodes(again->*file.whole), count);
    expectSameAsWhole(again, file.text);
  }
}

// The program's own resource file: every requester and every text of
// table 100 as a whole parse gives them.
TEST_F(RsrcIndexTest, TheProgramsFileReadOnDemandIsTheWholeParse) {
  const fs::path source = fs::path(TALVENOR_RUN_DIR) / "Vellumet5.rsc";
  if (!fs::exists(source)) GTEST_SKIP() << "the run tree holds no Vellumet5.rsc";
  fs::copy_file(source, file_);
  RsrcHandle *first = open(file_);
  ASSERT_TRUE(readWhole(first));
  RsrcHandle *indexed = open(file_);
  ASSERT_TRUE(deferred(indexed));
  std::vector<uint16_t> ids;
  for (void *n = TV_FirstNode(first->requesters); n; n = TV_NextNode(n))
    ids.push_back(static_cast<RsrcRequester *>(n)->id);
  // Backwards, texts before their requesters.
  for (uint16_t id = 4000; id > 0; --id)
    EXPECT_STREQ(TV_GetStringRH(app_, indexed, 100, id), TV_GetStringRH(app_, first, 100, id)) << id;
  for (auto id = ids.rbegin(); id != ids.rend(); ++id)
    EXPECT_EQ(requester(static_cast<RsrcRequester *>(RSRC_GetRsrc(indexed, RSRC_KIND_REQUESTER, *id))),
              requester(static_cast<RsrcRequester *>(RSRC_GetRsrc(first, RSRC_KIND_REQUESTER, *id))));
  EXPECT_EQ(whole(indexed), whole(first));
}

}  // namespace
