// Print settings: SetPrintDefaults on the program's defaults (kept as a
// preference and read back at start-up) and on a document's own copy, and
// the print data document files keep.
#include "print/print.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"

namespace {

// Shared base for the tests here. It adds a look at the preferences file on disk, so a test can
// tell a saved setting from one that only changed in memory.
class Print : public ProgramTest {
 protected:
  // Compares whole lines, so a line with extra words does not match. The file is opened afresh on
  // each call, and one that cannot be opened gives no lines and therefore false.
  bool fileHas(const std::string &wanted) const {
    std::ifstream in(preferencesFile("Vellumet5"));
    for (std::string line; std::getline(in, line);)
      if (line == wanted) return true;
    return false;
  }
};

TEST_F(Print, TheProgramsDefaultsAreKeptAndReadBack) {
  // A reference, not a copy, so the checks after the command see its effect. It belongs to the
  // first run of the program, which is why the last check goes through gd again after the restart.
  const PrintSettings &defaults = gd->printdefaults;
  EXPECT_EQ(defaults.copies, 1);
  EXPECT_STREQ(defaults.pagerange, "1");
  // Scale counts tenths of a percent: SCALE 50 is stored as 500 further down, so 1000 is full
  // size.
  EXPECT_EQ(defaults.scale, 1000);
  EXPECT_EQ(defaults.output, 1);
  // Distances are stored at 25400 units to the point, as -2pt reading back as -50800 shows. This
  // overlap is therefore 72 points, one inch, and the mark length below is 20 points.
  EXPECT_EQ(defaults.tilingoverlap, 1828800);
  EXPECT_EQ(defaults.marklength, 508000);
  ASSERT_EQ(run("SetPrintDefaults DEFAULT COPIES 2 SAVE"), 1);
  EXPECT_EQ(defaults.copies, 2);
  EXPECT_TRUE(fileHas("SetPrintDefaults DEFAULT COPIES 2"));
  // Ending and starting the program drops the values in memory, so a 2 found afterwards can only
  // have come from the saved line.
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(gd->printdefaults.copies, 2) << "start-up reads the command's own line";
}

TEST_F(Print, ThePreferenceLineSetsTheDefaultsAndKeepsDrawingsAndMailMerge) {
  // Preferences are read at start-up, so the program the fixture started has to end before the
  // file is written, and start again after it.
  VLM_TestEndProgram();
  std::filesystem::create_directories(std::filesystem::path(preferencesFile("Vellumet5")).parent_path());
  // The stream is a temporary that closes at the end of the statement, so the whole line is on
  // disk before start() reads it.
  std::ofstream(preferencesFile("Vellumet5"))
      << PREFERENCEFILE_HEADER << "\nPRINTDEFAULTS COPIES 3 DRAWINGS ON MAILMERGE ON FIRSTRECORD 5 LASTRECORD 9\n";
  ASSERT_NE(start(), nullptr);
  PrintSettings &defaults = gd->printdefaults;
  EXPECT_EQ(defaults.copies, 3);
  EXPECT_EQ(defaults.firstrecord, 5);
  EXPECT_EQ(defaults.lastrecord, 9);
  // Moves copies to a value that is neither the file's 3 nor the built-in 1. The reset must then
  // bring back 1 and clear the first record, while drawings and mail merge keep what the
  // preference line set.
  defaults.copies = 8;
  VLM_DefaultPrintSettings(&defaults);
  EXPECT_EQ(defaults.copies, 1);
  EXPECT_EQ(defaults.drawings, 1);
  EXPECT_EQ(defaults.mailmerge, 1);
  EXPECT_EQ(defaults.firstrecord, 0);
}

// Two sets of words run one after the other as separate commands, and the mode and scale expected
// once both have run.
struct Scale {
  const char *first;
  const char *second;
  uint16_t mode;
  uint16_t scale;
};

TEST_F(Print, ScaleAndThumbnailsChooseTheMode) {
  // The defaults are not reset between cases, so each starts from what the one before left. In the
  // first, SCALE FULLPAGE wins over THUMBNAILS ON in the same command. In the third, thumbnails
  // switched on by a later command take over the mode but keep the 500. In the last, ACTUAL has to
  // put that 500 back to 1000.
  const Scale cases[] = {
      {"SCALE FULLPAGE THUMBNAILS ON", "", PRINTSCALE_FULLPAGE, 1000},
      {"SCALE 50", "THUMBNAILS OFF", PRINTSCALE_CUSTOM, 500},
      {"SCALE 50", "THUMBNAILS ON", PRINTSCALE_THUMBNAILS, 500},
      {"SCALE ACTUAL", "THUMBNAILS OFF", PRINTSCALE_ACTUAL, 1000},
  };
  for (const Scale &c : cases) {
    ASSERT_EQ(run(std::string("SetPrintDefaults DEFAULT ") + c.first), 1);
    // An empty second part still runs the command with DEFAULT alone, which must succeed and leave
    // the mode as it was.
    ASSERT_EQ(run(std::string("SetPrintDefaults DEFAULT ") + c.second), 1);
    EXPECT_EQ(gd->printdefaults.scalemode, c.mode) << c.first << " " << c.second;
    EXPECT_EQ(gd->printdefaults.scale, c.scale) << c.first << " " << c.second;
  }
}

TEST_F(Print, ADocumentKeepsItsOwnCopy) {
  EXPECT_EQ(run("SetPrintDefaults COPIES 4"), 0) << "no document";
  EXPECT_EQ(error(), ERR_NODOCUMENT);
  // Set before the document exists, because a new document takes its print settings from the
  // program's defaults at that moment.
  ASSERT_EQ(run("SetPrintDefaults DEFAULT MAILMERGE ON FILE /tmp/merge.txt"), 1);
  Document *document = VLM_TestCreateDocument(3, 0);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->print.mergefile, nullptr);
  EXPECT_NE(document->print.mergefile, gd->printdefaults.mergefile) << "each copy owns its merge file";
  // ASK takes the place of a file name, so the merge file the document got from the defaults must
  // be gone afterwards. The defaults themselves stay untouched, as their copies value of 1 shows.
  ASSERT_EQ(run("SetPrintDefaults COPIES 4 OUTPUT SEPARATIONS IMPOSITION REPEATING 2 5 0 0 MAILMERGE ON ASK"), 1);
  EXPECT_EQ(document->print.copies, 4);
  EXPECT_EQ(document->print.output, 2);
  EXPECT_EQ(document->print.imposition, PRINTIMPOSE_REPEATING);
  EXPECT_EQ(document->print.repeatrows, 5);
  EXPECT_EQ(document->print.mergefile, nullptr);
  EXPECT_EQ(gd->printdefaults.copies, 1);
  // SIGNATURE is given one number here, so the imposition stays REPEATING from the command before.
  // The command still returns 1 and its other words take effect.
  ASSERT_EQ(run("SetPrintDefaults PAGE 2 SIDES ODD IMPOSITION SIGNATURE 4"), 1);
  EXPECT_EQ(document->print.rangekind, PRINTRANGE_PAGE);
  EXPECT_EQ(document->print.sides, 1);
  EXPECT_EQ(document->print.imposition, PRINTIMPOSE_REPEATING) << "SIGNATURE needs three words";
}

// ------------------------------------------------------------ print data

using Bytes = std::vector<uint8_t>;
using GetPrintPrefs = int32_t (*)(void *, MHandle, uint32_t *);
using SetPrintPrefs = int32_t (*)(void *, const uint8_t *, uint32_t);

// One command of print data: its code and payload, and where it ends.
struct Command {
  uint32_t code;
  Bytes payload;
  // Offset just past the payload, counted from the start of the data. Cutting the data here leaves
  // whole commands only.
  size_t end;
};

// Splits print data into its commands. The payload length is taken as it stands, so pass only
// well-formed data, such as what get() returns.
std::vector<Command> commandsOf(const Bytes &data) {
  std::vector<Command> commands;
  const uint8_t *cursor = data.data();
  auto remaining = static_cast<int32_t>(data.size());
  uint32_t item[4] = {};
  // Each header is an array of numbers, with the code in item[1] and the payload length in
  // item[3]. Reading it moves the cursor to the payload, so the loop body has just the payload
  // left to step over.
  while (TV_GetVNumArray(&cursor, &remaining, item) > 0) {
    commands.push_back({item[1], Bytes(cursor, cursor + item[3]), static_cast<size_t>(cursor - data.data()) + item[3]});
    cursor += item[3];
    remaining -= static_cast<int32_t>(item[3]);
  }
  return commands;
}

// Print data built by hand, as an older or a damaged file holds it.
class DataBuilder {
 public:
  DataBuilder() : b_(TV_BeginCommandString()) {}
  ~DataBuilder() { TV_AbortCommandString(b_); }
  // Writes one command whose payload is the given numbers. An empty list gives a command with no
  // payload, which the tests use for a code that lacks its number.
  DataBuilder &numbers(uint32_t code, std::initializer_list<uint32_t> values) {
    TV_StartCommand(b_, code, 0);
    for (uint32_t value : values) TV_AddCommandVNUM(b_, value);
    TV_EndCommand(b_);
    return *this;
  }
  // The numbers in before go ahead of the raw bytes in the same payload: "abc" with {5} makes four
  // bytes, the 5 and three letters. The size is passed along, so bytes may hold any values.
  DataBuilder &bytes(uint32_t code, const std::string &bytes, std::initializer_list<uint32_t> before = {}) {
    TV_StartCommand(b_, code, 0);
    for (uint32_t value : before) TV_AddCommandVNUM(b_, value);
    TV_AddCommandDATA(b_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    TV_EndCommand(b_);
    return *this;
  }
  // Ends the building and hands back a copy, so the result outlives a temporary builder. Call it
  // once, as the last step of a chain.
  Bytes data() {
    uint32_t length = 0;
    uint8_t *bytes = TV_EndCommandString(b_, &length);
    // The command string has been ended, so the pointer is cleared to keep the destructor from
    // aborting the same builder.
    b_ = nullptr;
    Bytes out(bytes, bytes + length);
    TV_MFree(bytes);
    return out;
  }

 private:
  CommandStringBuilder *b_;
};

class PrintData : public Print {
 protected:
  void SetUp() override {
    Print::SetUp();
    document_ = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document_, nullptr);
  }

  // Through the host table, as the document filter reaches them.
  static Bytes get(Document *document) {
    auto function = reinterpret_cast<GetPrintPrefs>(TV_FindModuleFunc(modfunctbl, VLMHOST_GetPrintPrefs));
    EXPECT_NE(function, nullptr);
    MHandle handle = TV_MHAlloc(vlmApp, 0, 0);
    // Starts at 99 rather than 0, so that a call which never stores its length cannot pass for one
    // that gave empty data.
    uint32_t length = 99;
    EXPECT_EQ(function(document, handle, &length), 1);
    const auto *bytes = static_cast<const uint8_t *>(TV_MHLock(handle));
    // Copied while the handle is locked, since the memory goes away with the handle below.
    Bytes data(bytes, bytes + length);
    TV_MHUnlock(handle);
    TV_MHFree(handle);
    return data;
  }
  // The function returns 1 for damaged data too and reports the trouble through the program's
  // error. That is cleared first, so what error() gives afterwards belongs to this call. A length
  // below the data's size hands over a cut piece.
  static void set(Document *document, const Bytes &data, size_t length) {
    auto function = reinterpret_cast<SetPrintPrefs>(TV_FindModuleFunc(modfunctbl, VLMHOST_SetPrintPrefs));
    ASSERT_NE(function, nullptr);
    clearError();
    EXPECT_EQ(function(document, data.data(), static_cast<uint32_t>(length)), 1);
  }
  static void set(Document *document, const Bytes &data) { set(document, data, data.size()); }

  // Print data that sets every field away from a new document's values.
  Bytes everything() {
    // The command changes the program's defaults, and the source document created next picks them
    // up. document_ was made earlier, in SetUp, so it still holds the old values and a later set()
    // has something to change.
    EXPECT_EQ(run("SetPrintDefaults DEFAULT OUTPUT SPOT IMPOSITION SIGNATURE 4 3 -2pt "
                  "MAILMERGE ON FILE /tmp/merge.csv FIRSTRECORD 5 LASTRECORD 9"),
              1);
    Document *source = VLM_TestCreateDocument(1, 0);
    PDFSettings &pdf = source->pdf;
    pdf.output = 0;
    pdf.compression = 3;
    pdf.picturecompression = 2;
    pdf.encoding = 2;
    pdf.fontembedding = 2;
    pdf.encryption = 1;
    TV_strcpy(pdf.ownerpassword, "owner");
    TV_strcpy(pdf.userpassword, "user");
    // Two of the four permissions are set and two left at 0, so a reader that mixed them up would
    // be noticed.
    pdf.noprint = pdf.nocopy = 1;
    pdf.fullpage = 1;
    pdf.downsample = 1;
    pdf.downsamplelimit = 300;
    pdf.downsampletarget = 72;
    source->printsetup = TVD_LoadPrintSetup(gd->display, nullptr, 0);
    return get(source);
  }

  Document *document_ = nullptr;
};

TEST_F(PrintData, WithMailMergeOffItHoldsNoMergeCodes) {
  std::vector<uint32_t> codes;
  for (const Command &command : commandsOf(get(document_))) codes.push_back(command.code);
  // The order counts as well as the codes: 1011 stands between 1007 and 1008. Codes 11 to 13 and
  // 41 to 43 are absent, and appear in the next test, where a signature imposition and mail merge
  // are set.
  const std::vector<uint32_t> expected = {1,    10,   40,   1000, 1001, 1002, 1003, 1004,
                                          1005, 1006, 1007, 1011, 1008, 1009, 1010};
  EXPECT_EQ(codes, expected);
  document_->printsetup = TVD_LoadPrintSetup(gd->display, nullptr, 0);
  ASSERT_NE(document_->printsetup, nullptr);
  EXPECT_EQ(commandsOf(get(document_)).back().code, 50u) << "a printer setup goes last";
}

TEST_F(PrintData, WhatIsKeptReadsBackAndThePasswordsAreNotKept) {
  const Bytes data = everything();
  const std::vector<Command> commands = commandsOf(data);
  std::vector<uint32_t> codes;
  for (const Command &command : commands) {
    codes.push_back(command.code);
    // The password commands are still written, but with nothing in them, although everything() set
    // both passwords.
    if (command.code == 1006 || command.code == 1007) {
      EXPECT_TRUE(command.payload.empty()) << command.code;
    }
  }
  const std::vector<uint32_t> expected = {1,    10,   11,   12,   13,   40,   41,   42,   43,   1000, 1001,
                                          1002, 1003, 1004, 1005, 1006, 1007, 1011, 1008, 1009, 1010, 50};
  EXPECT_EQ(codes, expected);

  set(document_, data);
  EXPECT_EQ(error(), 0u);
  const PrintSettings &print = document_->print;
  EXPECT_EQ(print.output, 4);
  EXPECT_EQ(print.imposition, PRINTIMPOSE_SIGNATURE);
  EXPECT_EQ(print.signaturefirst, 4);
  EXPECT_EQ(print.signaturesecond, 3);
  EXPECT_EQ(print.signatureoffset, -50800) << "a negative distance comes back";
  EXPECT_EQ(print.mailmerge, 1);
  EXPECT_STREQ(print.mergefile, "/tmp/merge.csv");
  EXPECT_EQ(print.firstrecord, 5);
  EXPECT_EQ(print.lastrecord, 9);
  const PDFSettings &pdf = document_->pdf;
  EXPECT_EQ(pdf.output, 0);
  EXPECT_EQ(pdf.compression, 3);
  EXPECT_EQ(pdf.picturecompression, 2);
  EXPECT_EQ(pdf.encoding, 2);
  EXPECT_EQ(pdf.fontembedding, 2);
  EXPECT_EQ(pdf.encryption, 1);
  EXPECT_STREQ(pdf.ownerpassword, "");
  EXPECT_STREQ(pdf.userpassword, "");
  EXPECT_EQ(pdf.noprint, 1);
  EXPECT_EQ(pdf.noedit, 0);
  EXPECT_EQ(pdf.nocopy, 1);
  EXPECT_EQ(pdf.noform, 0);
  EXPECT_EQ(pdf.fullpage, 1);
  EXPECT_EQ(pdf.bookmarkflags, 7) << "the bookmark flags are not read";
  EXPECT_EQ(pdf.downsample, 1);
  EXPECT_EQ(pdf.downsamplelimit, 300);
  EXPECT_EQ(pdf.downsampletarget, 72);
  ASSERT_NE(document_->printsetup, nullptr);
  EXPECT_EQ(get(document_), data) << "read and written again, nothing changes";
}

TEST_F(PrintData, OlderFilesPasswordsAndMergeFieldsAreRead) {
  const std::string longPassword(100, 'x');
  // Two passwords, the second longer than is kept, then a merge field of six bytes: column 1, name
  // length 4 and "Name". The unknown code 9999 and the output 99 must be skipped without an error
  // and without stopping the rest.
  const Bytes data = DataBuilder()
                         .bytes(1006, "secret")
                         .bytes(1007, longPassword)
                         .bytes(44, std::string("\x01\x04Name", 6))
                         .numbers(9999, {1, 2, 3})
                         .numbers(1, {99})
                         .data();
  set(document_, data);
  EXPECT_EQ(error(), 0u);
  EXPECT_STREQ(document_->pdf.ownerpassword, "secret");
  EXPECT_EQ(std::string(document_->pdf.userpassword), longPassword.substr(0, 63));
  // The merge fields are held as raw bytes after loading; VLM_AdjustPrintPrefs later turns them
  // into bindings.
  ASSERT_EQ(document_->print.mergefieldslength, 6u);
  EXPECT_EQ(std::memcmp(document_->print.mergefields, "\x01\x04Name", 6), 0);
  EXPECT_EQ(document_->print.output, 1) << "an output the program does not have is passed over";
  for (const Command &command : commandsOf(get(document_)))
    if (command.code == 1006 || command.code == 1007) {
      EXPECT_TRUE(command.payload.empty()) << command.code;
    }

  PrintSettings copy{};
  ASSERT_EQ(VLM_CopyPrintSettings(&copy, &document_->print), 1);
  EXPECT_EQ(copy.mergefields, nullptr) << "the merge fields stay with the document that loaded them";
  VLM_FreePrintSettings(&copy);
}

// Every cut that is not between two commands leaves the document as it was.
TEST_F(PrintData, DataCutShortChangesNothing) {
  const Bytes data = everything();
  // Offsets where a cut gives shorter but valid data. Offset 0 is the empty case.
  std::vector<size_t> ends = {0};
  for (const Command &command : commandsOf(data)) ends.push_back(command.end);
  // The raw bytes of both structures, pointers included, so even a string replaced by an equal one
  // would show. The document is not renewed between cuts, so a change made by one would fail the
  // later ones too.
  std::vector<uint8_t> before(sizeof(PrintSettings) + sizeof(PDFSettings));
  std::memcpy(before.data(), &document_->print, sizeof(PrintSettings));
  std::memcpy(before.data() + sizeof(PrintSettings), &document_->pdf, sizeof(PDFSettings));
  int cuts = 0;
  for (size_t length = 1; length < data.size(); ++length) {
    // With ends at 0, 6 and 12, say, length 6 is skipped while 7 to 11 are tried. For those the
    // first command is complete, yet it must not be applied either.
    if (std::find(ends.begin(), ends.end(), length) != ends.end()) continue;
    set(document_, data, length);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDFILE)) << length;
    EXPECT_EQ(std::memcmp(before.data(), &document_->print, sizeof(PrintSettings)), 0) << length;
    EXPECT_EQ(std::memcmp(before.data() + sizeof(PrintSettings), &document_->pdf, sizeof(PDFSettings)), 0) << length;
    EXPECT_EQ(document_->printsetup, nullptr) << length;
    ++cuts;
  }
  // Guards against a loop that passes because it tried hardly anything.
  EXPECT_GT(cuts, 20);

  const Bytes missingNumber = DataBuilder().numbers(1, {}).data();
  set(document_, missingNumber);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDFILE)) << "a code without its number";
}

// Variables bound to merge columns travel as code 44 and are bound again
// once the loaded document is complete.
class MergeFields : public PrintData {
 protected:
  // Adds a named variable, or gives null if that fails. The column is stored even when merged is
  // false, so a test can have a column number without a binding.
  static Variable *variable(Document *document, const char *name, uint32_t column = 0, bool merged = false) {
    Variable *made = VLM_CreateVar(&document->le);
    if (!made || !VLM_SetVarName(&document->le, made, name)) return nullptr;
    made->column = column;
    if (merged) made->flags |= VARIABLEFLAG_MERGE;
    return made;
  }
  static std::string binding(const Variable *variable) {
    return variable->flags & VARIABLEFLAG_MERGE ? std::to_string(variable->column) : "-";
  }
};

TEST_F(MergeFields, EachBoundColumnIsWrittenOnceInColumnOrder) {
  document_->print.mailmerge = 1;
  ASSERT_NE(variable(document_, "City", 7, true), nullptr);
  ASSERT_NE(variable(document_, "Name", 0, true), nullptr);
  ASSERT_NE(variable(document_, "Town", 7, true), nullptr);  // column 7 is City's
  ASSERT_NE(variable(document_, "Date", 3), nullptr);        // not bound
  const std::vector<Command> commands = commandsOf(get(document_));
  const auto fields = std::find_if(commands.begin(), commands.end(), [](const Command &c) { return c.code == 44; });
  ASSERT_NE(fields, commands.end());
  EXPECT_EQ(std::prev(fields)->code, 43u) << "after the records";
  // Each entry is the column, the name's length and the name. The variables were made in the order
  // 7, 0, 7, 3, so this shows the sorting, the second holder of column 7 dropped and the unbound
  // one left out.
  EXPECT_EQ(fields->payload, (Bytes{0, 4, 'N', 'a', 'm', 'e', 7, 4, 'C', 'i', 't', 'y'}));

  document_->print.mailmerge = 0;
  for (const Command &command : commandsOf(get(document_))) EXPECT_NE(command.code, 44u);
  document_->print.mailmerge = 1;
  // Mail merge stays on while the bindings go, which shows that code 44 is left out altogether
  // rather than written empty.
  for (void *node = TV_FirstNode(document_->le.variables); node; node = TV_NextNode(node))
    static_cast<Variable *>(node)->flags &= ~VARIABLEFLAG_MERGE;
  for (const Command &command : commandsOf(get(document_))) EXPECT_NE(command.code, 44u) << "no bound variable";
}

TEST_F(MergeFields, LoadedFieldsBindTheFirstVariableOfEachNameAndAreFreed) {
  // The strings use octal escapes and carry an explicit length. In the third case \11 is 9, so the
  // last name claims nine characters where three follow; the entry before it still binds City to
  // 4.
  const struct {
    const char *what;
    std::string fields;
    std::string expected;  // the bindings of city, Name, Spare, Old
  } cases[] = {
      {"names without case", std::string("\2\4CITY\5\4name", 12), "2 5 - -"},
      {"a name of no variable", std::string("\1\4Gone\3\5Spare", 13), "- - 3 -"},
      {"an item cut short ends the reading", std::string("\4\4City\6\11Nam", 11), "4 - - -"},
      {"nothing stored", std::string(), "- - - -"},
  };
  for (const auto &c : cases) {
    Document *loaded = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(loaded, nullptr);
    // Old starts out bound to column 9 and no case names it, so its closing "-" shows that loading
    // clears earlier bindings, even when nothing is stored.
    const std::vector<Variable *> variables = {variable(loaded, "city"), variable(loaded, "Name"),
                                               variable(loaded, "Spare"), variable(loaded, "Old", 9, true)};
    set(loaded, c.fields.empty() ? DataBuilder().numbers(40, {1}).data() : DataBuilder().bytes(44, c.fields).data());
    // Binding is a separate step after the load because it looks names up among the document's
    // variables, which must exist by then.
    VLM_AdjustPrintPrefs(loaded);
    std::string bindings;
    for (const Variable *v : variables) bindings += (bindings.empty() ? "" : " ") + binding(v);
    EXPECT_EQ(bindings, c.expected) << c.what;
    EXPECT_EQ(loaded->print.mergefields, nullptr) << c.what;
    EXPECT_EQ(loaded->print.mergefieldslength, 0u) << c.what;
  }
}

// A length that claims more than the data holds never reads past it.
TEST_F(PrintData, LengthsAreBoundedByThePayload) {
  for (uint32_t code : {41u, 44u, 50u}) {
    Bytes data = DataBuilder().bytes(code, "abc", {5}).data();
    data[3] = 0x7F;  // the payload length: 127 bytes where 4 are
    set(document_, data);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDFILE)) << code;
    EXPECT_EQ(document_->print.mergefile, nullptr) << code;
    EXPECT_EQ(document_->print.mergefields, nullptr) << code;
    EXPECT_EQ(document_->printsetup, nullptr) << code;
  }
  set(document_, DataBuilder().bytes(41, "", {5}).numbers(40, {1}).data());
  // Here the payload is the number 5 with no path after it, which is accepted, and the command
  // that follows still switches mail merge on.
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(document_->print.mergefile, nullptr) << "no path: no merge file";
  EXPECT_EQ(document_->print.mailmerge, 1);
}

}  // namespace
