// ExportPDF: the file skeleton (objects, page tree, cross-reference table,
// trailer), the options that change it (compression, armour, encryption and
// permissions), the file identifier, and the exports that must fail without
// touching anything. Where qpdf is installed, every file written must pass
// its check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "host.h"
#include "host_testing.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "text/text.h"
#include "tests/program_fixture.h"

namespace {

namespace fs = std::filesystem;

// Lengths in these tests are multiplied by this before they go into the document: 792 points
// become 20116800, well within an int32_t.
constexpr int32_t kPoint = 25400;  // document units in a point

// The shell's own lookup decides by its exit status and its output is thrown away. The name goes
// into the command unquoted, so pass one plain word.
bool haveCommand(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Binary mode keeps each CR LF as it stands, which the searches for "\r\n" and the byte offsets of
// the cross-reference table need. A file that cannot be opened reads as an empty string.
std::string fileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fixture for the tests below: exported() runs the command and returns the bytes written, checks()
// hands the same file name to qpdf, and startMark() adds a bookmark for the outline tests. Both
// file helpers default to or expect names in the test's own folder, so a second export under one
// name replaces the first.
class ExportPDF : public ProgramTest {
 protected:
  // The base class is set up before the document is made, and a null document stops the test
  // before a helper can use the pointer.
  void SetUp() override {
    ProgramTest::SetUp();
    document_ = VLM_TestCreateDocument(3, 0);
    ASSERT_NE(document_, nullptr);
  }

  // The file an export with these words wrote; empty when it failed.
  std::string exported(const std::string &words, const std::string &name = "out.pdf") {
    // The path is quoted because it may hold spaces; the option words follow it as they are.
    const std::string file = path(name);
    // A failed run returns before the file is read, so a file left by an earlier export under the
    // same name is not taken for this one's result.
    if (run("ExportPDF FILE \"" + file + "\" " + words) != 1) return "";
    return fileText(file);
  }

  // qpdf's verdict on a file, opened with the password given; true when
  // qpdf is missing (the caller skips).
  bool checks(const std::string &name, const std::string &password = "") {
    // Without a password the option is left out altogether. Only exit status 0 counts as a pass,
    // so callers ask haveCommand("qpdf") before they rely on the answer.
    const std::string command = "qpdf " + (password.empty() ? "" : "--password=" + password + " ") + "--check \"" +
                                path(name) + "\" >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // The bookmark "Start" half an inch in and an inch down the page.
  Bookmark *startMark(int32_t page) {
    // The string is made for the one call and freed here whether or not a bookmark came of it,
    // before the early return.
    VStr *name = NativeToVStr("Start");
    Bookmark *mark = name ? VLM_CreateBookmark(document_, name, nullptr) : nullptr;
    VStrFree(name);
    if (!mark) return nullptr;
    // The mark is tied to the page found by its number in the whole document, so a chapter that
    // takes the page later takes the mark's outline item with it.
    mark->page = VLM_FindPage(&document_->le, page);
    // 36 points are half an inch, or 914400 document units; the y below is 72 points measured down
    // from the top of the page.
    mark->x = 36 * kPoint;
    mark->y = 72 * kPoint;
    return mark;
  }

  Document *document_ = nullptr;
};

TEST_F(ExportPDF, ThreePagesMakeTheSkeleton) {
  const std::string pdf = exported("");
  ASSERT_FALSE(pdf.empty()) << errorText();
  // rfind with position 0 can match only at the start, so this is a test of the file's first
  // bytes. The four bytes above 127 in the second line mark the file as binary for tools that
  // guess.
  EXPECT_EQ(pdf.rfind("%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n", 0), 0u);
  EXPECT_NE(pdf.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 4 0 R\r\n/PageMode /UseNone\r\n/Names 3 0 R\r\n>>"),
            std::string::npos);
  EXPECT_NE(pdf.find("2 0 obj\r\n<<\r\n/CreationDate (D:"), std::string::npos);
  EXPECT_NE(pdf.find("/Producer (Vellumet5.0.6.4 11/11/17 for Linux)\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("3 0 obj\r\n<<\r\n>>\r\nendobj\r\n"), std::string::npos);
  // Each page takes three objects from number 5 on: the page, its content stream and the stream's
  // length. Three pages therefore stand at 5, 8 and 11 and the last object is 13.
  EXPECT_NE(pdf.find("4 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [5 0 R 8 0 R 11 0 R]\r\n/Count 3\r\n>>"),
            std::string::npos);
  // The length is a reference to object 7, the one after the stream, not a number in the
  // dictionary.
  EXPECT_NE(pdf.find("6 0 obj\r\n<</Filter /FlateDecode\r\n/Length 7 0 R >>\r\nstream\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);

  // The table lists every object where its header stands.
  const size_t xref = pdf.find("xref\r\n0 14\r\n0000000000 65535 f\r\n");
  // The header searched for says 14 entries: the free entry 0 and objects 1 to 13. Another count
  // of objects would make the search fail here.
  ASSERT_NE(xref, std::string::npos);
  // Reading starts just past the free entry, so the first line read belongs to object 1.
  std::istringstream table(pdf.substr(xref + std::strlen("xref\r\n0 14\r\n0000000000 65535 f\r\n")));
  for (int number = 1; number <= 13; ++number) {
    // The offset is read as text so that its ten digits, leading zeros included, can be counted
    // before it is converted.
    std::string offset, generation, kind;
    table >> offset >> generation >> kind;
    ASSERT_EQ(offset.size(), 10u);
    const std::string header = std::to_string(number) + " 0 obj\r\n";
    // stoul reads base 10 whatever the leading zeros. The object's header must begin at exactly
    // that byte of the file.
    EXPECT_EQ(pdf.compare(std::stoul(offset), header.size(), header), 0) << number;
  }
  EXPECT_NE(pdf.find("trailer\r\n<<\r\n/Size 14\r\n/Info 2 0 R\r\n/Root 1 0 R\r\n/ID [<"), std::string::npos);
  std::smatch id;
  // Each half is 16 bytes written as 32 hexadecimal digits; a fresh export carries the same value
  // twice.
  ASSERT_TRUE(std::regex_search(pdf, id, std::regex("/ID \\[<([0-9A-F]{32})><([0-9A-F]{32})>\\]\r\n")));
  EXPECT_EQ(id[1], id[2]);
  // The number after startxref is the byte offset of the word "xref", the position found above.
  EXPECT_NE(pdf.find("startxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n"), std::string::npos);
  // The skip comes last so that the checks on the bytes have run even without qpdf.
  if (!haveCommand("qpdf")) GTEST_SKIP() << "qpdf is not installed: the file's check is skipped";
  EXPECT_TRUE(checks("out.pdf"));
}

TEST_F(ExportPDF, TheMediaBoxHoldsWholePoints) {
  Page *page = VLM_FindPage(&document_->le, 1);
  ASSERT_NE(page, nullptr);
  // The product is taken before the division: 6129 * 25400 is 155676600, which fits an int32_t,
  // and a tenth of it is 612.9 points. Rounding to the nearest point would give 613, cutting gives
  // 612.
  ASSERT_EQ(VLM_SetPageDimensions(page, 0, 0, 6129 * kPoint / 10, 792 * kPoint, nullptr), 1);
  const std::string pdf = exported("");
  EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
}

// Each row: the words, what the file must hold, what it must not, and the
// password qpdf opens it with.
struct Variant {
  const char *words;
  std::vector<std::string> holds;
  std::vector<std::string> lacks;
  // Empty for a file without encryption; checks() then passes no password option.
  const char *password;
};

TEST_F(ExportPDF, OptionsChangeFiltersAndSecurity) {
  // /P is a signed mask in which a cleared bit forbids something. -4 leaves all the permissions;
  // NOPRINT also clears 4 and 2048, giving -2056; the four words together clear 4, 8, 16, 32, 256,
  // 512, 1024 and 2048, 3900 in all, giving -3904. The encryption dictionary takes object 4, which
  // moves the page tree to 5 and the pages to 6, 9 and 12.
  const Variant variants[] = {
      {"ENCRYPTION 40BITRC4 PASSWORD o USERPASSWORD u",
       {"4 0 obj\r\n<<\r\n/Filter /Standard\r\n/R 2\r\n/V 1\r\n/O <", "/P -4\r\n", "/Encrypt 4 0 R\r\n",
        "/Kids [6 0 R 9 0 R 12 0 R]", "/Producer <"},
       {"/Length 128"},
       "u"},
      {"ENCRYPTION 128BITRC4 PASSWORD o", {"/R 3\r\n/V 2\r\n/Length 128\r\n", "/P -4\r\n"}, {}, "o"},
      {"ENCRYPTION 40BITRC4 PASSWORD o NOPRINT", {"/P -2056\r\n"}, {}, "o"},
      {"ENCRYPTION 40BITRC4 PASSWORD o NOPRINT NOEDIT NOCOPY NOFORM", {"/P -3904\r\n"}, {}, "o"},
      {"ENCODING ASCII85", {"<</Filter [/ASCII85Decode/FlateDecode]\r\n", "~>\r\nendstream"}, {}, ""},
      {"ENCODING ASCII85 ENCRYPTION 128BITRC4 PASSWORD o", {"<</Filter [/ASCII85Decode/FlateDecode]\r\n"}, {}, "o"},
      {"COMPRESSION NONE", {"<</Length 7 0 R >>"}, {"/Filter"}, ""},
      {"COMPRESSION NONE ENCODING ASCII85", {"<</Length 7 0 R >>"}, {"/Filter"}, ""},
      {"COMPRESSION NONE ENCODING ASCIIHEX ENCRYPTION 40BITRC4 PASSWORD o", {"<</Filter /ASCIIHexDecode\r\n"}, {}, "o"},
  };
  const bool qpdf = haveCommand("qpdf");
  for (const Variant &v : variants) {
    // The rows share out.pdf, so the qpdf check has to follow its own row's export before the next
    // one overwrites the file.
    const std::string pdf = exported(v.words);
    ASSERT_FALSE(pdf.empty()) << v.words << ": " << errorText();
    for (const std::string &text : v.holds) EXPECT_NE(pdf.find(text), std::string::npos) << v.words << ": " << text;
    // The rows that lack "/Filter" show that data neither compressed nor enciphered stays plain:
    // ASCII85 is asked for in one of them and is not applied. With encryption the armour is kept
    // even without compression.
    for (const std::string &text : v.lacks) EXPECT_EQ(pdf.find(text), std::string::npos) << v.words << ": " << text;
    if (qpdf) {
      EXPECT_TRUE(checks("out.pdf", v.password)) << v.words;
    }
  }
  if (qpdf) {
    // The loop left the last row's file in out.pdf, so one with a user password is written again
    // before the wrong password is tried.
    exported("ENCRYPTION 40BITRC4 PASSWORD o USERPASSWORD u");
    EXPECT_FALSE(checks("out.pdf", "wrong")) << "the user password guards the file";
  }
}

// Every mix of compression, armour and encryption makes a file that the
// readers take: each stream's data ends with a line end before
// "endstream", and Ghostscript renders the pages (a short last base-85
// group of an enciphered stream once kept it reading for minutes).
TEST_F(ExportPDF, EveryMixOfCompressionEncodingAndEncryptionRenders) {
  // Boxes on pages 1 and 2 and none on page 3 give streams of different content and length.
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1) << errorText();
  ASSERT_EQ(run("DrawBox 2i 3i 5i 7i PAGE 2"), 1) << errorText();
  // Ghostscript counts as present only together with timeout, because the command below runs it
  // through that.
  const bool qpdf = haveCommand("qpdf"), gs = haveCommand("gs") && haveCommand("timeout");
  // Numbers the files: 2 compressions, 3 encodings and 3 encryptions give mix1.pdf to mix18.pdf,
  // so each mix keeps its own.
  int mixes = 0;
  // An empty string leaves the option out, so the mix uses the command's default.
  for (const char *compression : {"", "COMPRESSION NONE"}) {
    for (const char *encoding : {"", "ENCODING ASCII85", "ENCODING ASCIIHEX"}) {
      for (const char *encryption : {"", "ENCRYPTION 40BITRC4 PASSWORD pw", "ENCRYPTION 128BITRC4 PASSWORD pw"}) {
        const std::string words = std::string(compression) + " " + encoding + " " + encryption;
        const std::string name = "mix" + std::to_string(++mixes) + ".pdf";
        const std::string pdf = exported(words, name);
        ASSERT_FALSE(pdf.empty()) << words << ": " << errorText();
        size_t streams = 0;
        // Each search begins one byte past the last hit, which visits each "endstream" once and
        // ends at npos.
        for (size_t at = pdf.find("endstream"); at != std::string::npos; at = pdf.find("endstream", at + 1)) {
          ++streams;
          EXPECT_EQ(pdf.compare(at - 2, 2, "\r\n"), 0) << words << ": a line end before endstream at " << at;
        }
        // Without this a file holding no stream would pass, as the loop above would check nothing.
        EXPECT_GT(streams, 0u) << words;
        // The first character is zero only for the mixes without encryption. The others give
        // PASSWORD alone, and the readers must open the file with that owner password.
        const std::string password = *encryption ? "pw" : "";
        if (qpdf) {
          EXPECT_TRUE(checks(name, password)) << words;
        }
        if (!gs) continue;
        // The nullpage device interprets the pages and keeps no output. -dNOPAUSE and -dBATCH stop
        // it waiting for a key or at a prompt; timeout ends it after 10 seconds, by force 2
        // seconds later, and its nonzero status then fails the check.
        const std::string command = "timeout -k 2 10 gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " +
                                    (password.empty() ? "" : "-sPDFPassword=" + password + " ") + "\"" + path(name) +
                                    "\" >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << words << ": Ghostscript did not render it within 10 seconds";
      }
    }
  }
  if (!qpdf || !gs) GTEST_SKIP() << "qpdf or Ghostscript is missing: the files were not read back";
}

TEST_F(ExportPDF, PasswordsPastThirtyTwoBytesAreCut) {
  // The standard security handler for RC4 works with 32 bytes of password, so the last 8 of these
  // 40 must make no difference.
  const std::string longer(40, 'p');
  // Both exports go to the same name because the file identifier depends on the path; under two
  // names the files would differ for that reason alone.
  const std::string first = exported("ENCRYPTION 128BITRC4 PASSWORD " + longer);
  const std::string second = exported("ENCRYPTION 128BITRC4 PASSWORD " + longer.substr(0, 32));
  // Two failed exports would both be empty and compare equal.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST_F(ExportPDF, TheIdentifierFollowsThePathAndTheModification) {
  // Gives the first half of the identifier, or an empty string if the export failed or holds none;
  // the ASSERT below rules that out for the value the others are compared with.
  auto identifier = [&](const std::string &name) {
    std::smatch id;
    const std::string pdf = exported("", name);
    return std::regex_search(pdf, id, std::regex("/ID \\[<([0-9A-F]{32})>")) ? id[1].str() : "";
  };
  const std::string first = identifier("a.pdf");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(identifier("a.pdf"), first);
  EXPECT_NE(identifier("b.pdf"), first);
  // The time is moved directly in the document and the path stays a.pdf, so only the time can
  // account for the new identifier.
  document_->modifiedtime += 1 << 8;
  EXPECT_NE(identifier("a.pdf"), first);
}

TEST_F(ExportPDF, InfoTextsAreEscapedOrEnciphered) {
  // The name is the four characters a ( b and a backslash. In a literal PDF string the parenthesis
  // and the backslash each get a backslash before them, giving a\(b\\.
  talvenor::vlm::setName(document_->le.name, "a(b\\");
  EXPECT_NE(exported("").find("/Title (a\\(b\\\\)\r\n"), std::string::npos);
  EXPECT_NE(exported("").find("/Author ()\r\n"), std::string::npos);
  const std::string encrypted = exported("ENCRYPTION 40BITRC4 PASSWORD o");
  // Enciphered texts are written in hexadecimal between angle brackets, so an empty author changes
  // from () to <>.
  EXPECT_NE(encrypted.find("/Author <>\r\n"), std::string::npos);
  // RC4 keeps the length: four characters make four bytes and so eight digits, with no escapes
  // counted in.
  EXPECT_TRUE(std::regex_search(encrypted, std::regex("/Title <[0-9A-F]{8}>\r\n")));
}

TEST_F(ExportPDF, DefaultWritesBesideTheDocument) {
  // DEFAULT takes its folder and name from this path. The extension becomes PDF in capitals,
  // unlike the small letters the file dialog proposes in the next test.
  document_->le.filepath = TV_CreatePath(vlmApp, path("Report.vlm").c_str(), nullptr);
  ASSERT_EQ(run("ExportPDF DEFAULT"), 1) << errorText();
  EXPECT_TRUE(fs::exists(path("Report.PDF")));
}

// The file dialog of an export without FILE: titled, offering PDF files and
// every file, the document's name with the PDF extension in the PDF folder;
// a cancel fails without an error, and a choice is written.
TEST_F(ExportPDF, TheFileDialogOffersTheDocumentAsAPdfAndACancelFailsQuietly) {
  // Carries state in and out of the answerer: the requests it was shown and the answer it gives
  // next. The answer as first made stands for a cancel.
  struct Dialogs {
    std::vector<talvenor::host::FileDialogRequest> asked;
    talvenor::host::FileDialogAnswer answer;
  } dialogs;
  // The callback is a lambda without captures, so it reaches the struct through the data pointer.
  // The struct is local, which is why the answerer is taken away again at the end of the test.
  talvenor::host::test::SetFileDialogAnswerer(
      [](const talvenor::host::FileDialogRequest &request, void *data) {
        auto *seen = static_cast<Dialogs *>(data);
        seen->asked.push_back(request);
        return seen->answer;
      },
      &dialogs);
  document_->le.filepath = TV_CreatePath(vlmApp, path("probe doc.vlm").c_str(), nullptr);
  // Sets the folder that the dialog is expected to open in.
  StringCopy(gd->pdfpath, path("").c_str());
  EXPECT_EQ(run("ExportPDF"), 0);
  // A result of 0 with no error number is how a script tells a cancel from an export that failed.
  EXPECT_EQ(error(), 0u) << "a cancel is no error: " << errorText();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // This refers to an element of the vector, and the second export adds another, which may move
  // the elements. Use it only before that run.
  const talvenor::host::FileDialogRequest &shown = dialogs.asked[0];
  EXPECT_EQ(shown.mode, talvenor::host::FileDialogMode::Save);
  EXPECT_EQ(shown.title, "Export PDF");
  EXPECT_EQ(shown.name, "probe doc.pdf");
  EXPECT_EQ(fs::path(shown.folder), fs::path(path("")));
  ASSERT_EQ(shown.filters.size(), 2u);
  EXPECT_EQ(shown.filters[0].label, "PDF (*.pdf)");
  EXPECT_EQ(shown.filters[0].patterns, (std::vector<std::string>{"*.pdf"}));
  EXPECT_EQ(shown.filters[1].patterns, (std::vector<std::string>{"*"}));

  // From here the answerer accepts and names a file, so the same command without FILE now writes
  // it.
  dialogs.answer = {true, {path("chosen.pdf")}};
  EXPECT_EQ(run("ExportPDF"), 1) << errorText();
  EXPECT_EQ(fileText(path("chosen.pdf")).rfind("%PDF-1.7", 0), 0u);
  talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
}

TEST_F(ExportPDF, FailuresWriteNothingAndKeepTheOldFile) {
  ASSERT_FALSE(exported("").empty());
  // The bytes of a good export are kept to show that the refused one leaves the file as it was,
  // not merely present.
  const std::string old = fileText(path("out.pdf"));
  const std::string file = path("out.pdf");
  // Encryption asked for without a password is refused instead of falling back to a plain file.
  EXPECT_EQ(run("ExportPDF FILE \"" + file + "\" ENCRYPTION 40BITRC4"), 0) << "no password, no clear text";
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(fileText(file), old);

  const std::string missing = path("no such folder/out.pdf");
  std::string alerted;
  // Records the message of an alert in the string passed as data and answers 1. The string starts
  // empty, so it shows whether a message came.
  TV_TestSetAlertAnswer(
      [](int32_t, const char *message, const char *, void *data) {
        *static_cast<std::string *>(data) = message ? message : "";
        return 1;
      },
      &alerted);
  EXPECT_EQ(run("ExportPDF FILE \"" + missing + "\""), 0);
  EXPECT_NE(error(), 0u);
  EXPECT_EQ(alerted, "") << "no alert without ALERT";
  // The same failure with the word ALERT added must show a message, and the message must name the
  // path.
  EXPECT_EQ(run("ExportPDF FILE \"" + missing + "\" ALERT"), 0);
  EXPECT_NE(alerted.find(missing), std::string::npos) << alerted;
  EXPECT_FALSE(fs::exists(path("no such folder")));
  // Looks for names that begin with .tvpdf, which neither the good export nor the failed ones may
  // leave in the folder.
  for (const fs::directory_entry &entry : fs::directory_iterator(path("")))
    EXPECT_EQ(entry.path().filename().string().rfind(".tvpdf", 0), std::string::npos) << "no file left beside";
}

TEST_F(ExportPDF, ADocumentWithoutPagesHasNothingToExport) {
  // The command names no document. ERR_NOPAGE shows that it took the one just made, as the
  // fixture's has three pages to export.
  Document *empty = VLM_TestCreateDocument(0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(run("ExportPDF FILE \"" + path("none.pdf") + "\""), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPAGE));
  EXPECT_FALSE(fs::exists(path("none.pdf")));
}

TEST_F(ExportPDF, BookmarksOnWriteTheDocumentItsChaptersAndMarksAsTheOutline) {
  EXPECT_EQ(exported("INCLUDEMARKS").find("/Outlines"), std::string::npos) << "marks alone ask for no outline";

  // The outline's objects follow the pages' three each: root 14, items from 15.
  std::string pdf = exported("BOOKMARKS ON");
  // The outline also changes /PageMode to /UseOutlines, though no PAGEMODE was given.
  EXPECT_NE(pdf.find("/Outlines 14 0 R\r\n/PageMode /UseOutlines"), std::string::npos);
  // The root's only child is the document's item, so /First and /Last are the same object.
  EXPECT_NE(pdf.find("14 0 obj\r\n<<\r\n/Count 1\r\n/First 15 0 R\r\n/Last 15 0 R\r\n>>"), std::string::npos);
  EXPECT_NE(pdf.find("15 0 obj\r\n<<\r\n/Parent 14 0 R\r\n/Dest [5 0 R /XYZ 0 792 null]\r\n/Title "), std::string::npos)
      << "the document's item jumps to the foot of its first page";

  // A bookmark an inch below the top of a 792-point page, half an inch in:
  // 792 - 72 + 18.
  ASSERT_NE(startMark(1), nullptr);
  // The chapter takes over the document's pages, page 1 with its bookmark among them, which puts
  // the mark below the chapter in the outline.
  ASSERT_EQ(run("NewChapter One 1 PAGESFROMDOCUMENT"), 1) << errorText();
  pdf = exported("BOOKMARKS ON INCLUDEMARKS", "marks.pdf");
  // A negative /Count marks a closed item and its size is the number of items shown on opening it:
  // one chapter here.
  EXPECT_NE(pdf.find("/Count -1\r\n/First 16 0 R\r\n/Last 16 0 R"), std::string::npos) << "the document's one chapter";
  // Items are numbered downwards through the tree: the document is 15, its chapter 16 and the
  // chapter's bookmark 17.
  EXPECT_NE(pdf.find("16 0 obj\r\n<<\r\n/Parent 15 0 R\r\n"), std::string::npos);
  // PDF measures y upwards from the foot of the page, so the 72 points from the top are taken from
  // 792; the added 18 leave a quarter of an inch above the mark. x stays 36.
  EXPECT_NE(pdf.find("17 0 obj\r\n<<\r\n/Parent 16 0 R\r\n/Dest [5 0 R /XYZ 36 738 null]\r\n"), std::string::npos);
  if (!haveCommand("qpdf")) GTEST_SKIP() << "qpdf is not installed: the files' checks are skipped";
  EXPECT_TRUE(checks("out.pdf"));
  EXPECT_TRUE(checks("marks.pdf"));
  const std::string json = path("marks.json");
  ASSERT_EQ(std::system(("qpdf --json --json-key=outlines \"" + path("marks.pdf") + "\" > \"" + json + "\"").c_str()),
            0);
  const std::string outlines = fileText(json);
  EXPECT_NE(outlines.find("\"title\": \"One\""), std::string::npos) << outlines;
  EXPECT_NE(outlines.find("\"title\": \"Start\""), std::string::npos) << outlines;
}

// Two chapters under the document's item, a chapter's item pointing at the
// first page exported, and what a reader of the file finds: the titles and
// destinations through qpdf, also when the file is enciphered.
TEST_F(ExportPDF, ChaptersPointAtTheirFirstExportedPageAndReadersFindTheOutline) {
  // On page 2, which the first chapter takes, a contents entry repeating
  // the chapter's name and one after it; a bookmark on page 3.
  ASSERT_EQ(run("DrawBox 1i 1i 6i 6i PAGE 2"), 1) << errorText();
  // DrawBox returns the new object's number as its result, so it is read straight after the
  // command.
  Object *frame = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  Article *article = VLM_CreateArticle(&document_->le, nullptr);
  // The box becomes the article's container, which places the article's text on page 2.
  ASSERT_TRUE(frame && article && VLM_AddContainer(article, frame, nullptr, nullptr));
  VStr *heading = NativeToVStr("Heading");
  ASSERT_NE(heading, nullptr);
  // The flag marks paragraphs in this style as contents entries. The text below refers to the
  // style by its name, so the two spellings must agree.
  ASSERT_NE(Mnew_tag(document_, STYLEKIND_PARAGRAPH, STYLEFLAG_TOC, heading, nullptr, nullptr, 0), nullptr);
  VStrFree(heading);
  // The lengths are given because these pieces hold zero bytes; built from the pointer alone, each
  // would end at its first byte and be empty. The pieces come to 12 + 3 + 4 + 5 + 4 = 28 bytes.
  const std::string text = std::string("\0\x01\0\x08\x07Heading", 12) + "ONE" + std::string("\0\x0c\x05\0", 4) +
                           "Later" + std::string("\0\x0c\x05\0", 4);
  ASSERT_EQ(TV_MHRealloc(article->text, TEXTSTREAM_HEADER + text.size()), 1);
  const auto length = static_cast<int32_t>(text.size());
  // The count at the front covers the text alone, 28, not the header; the text itself starts
  // TEXTSTREAM_HEADER bytes in.
  std::memcpy(article->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
  ASSERT_NE(startMark(3), nullptr);
  ASSERT_EQ(run("NewChapter One 1 PAGESFROMDOCUMENT"), 1) << errorText();
  // The result of NewChapter is the chapter's path, kept now for the PAGERANGE below.
  const std::string one = resultText();
  // A new chapter goes into the current layout element: the document again.
  document_->currentle = &document_->le;
  ASSERT_EQ(run("NewChapter Two 2"), 1) << errorText();
  LayoutElement *two = nullptr;
  for (void *node = TV_FirstNode(document_->le.chapters); node; node = TV_NextNode(node))
    if (talvenor::vlm::nameText(static_cast<LayoutElement *>(node)->name) == "Two")
      two = static_cast<LayoutElement *>(node);
  ASSERT_NE(two, nullptr);
  // The path string belongs to the caller: it is copied and then freed with TV_FreeString.
  char *first = VLM_BuildPagePath(two, 1, 0);
  ASSERT_NE(first, nullptr);
  const std::string where = first;
  TV_FreeString(first);
  // The second chapter was made without PAGESFROMDOCUMENT, so it gets a page of its own here and
  // has something to export.
  ASSERT_EQ(run("InsertPage PAGE " + where + " COUNT 1"), 1) << errorText();

  std::string pdf = exported("BOOKMARKS ON", "two.pdf");
  ASSERT_FALSE(pdf.empty()) << errorText();
  EXPECT_NE(pdf.find("<<\r\n/Count 1\r\n/First"), std::string::npos) << "the root holds the document's item alone";
  EXPECT_NE(pdf.find("/Count -2\r\n"), std::string::npos) << "the document's item holds both chapters" << pdf;

  // Pages 2 and 3 alone: the chapter's item jumps to page 2, the first kid.
  pdf = exported("BOOKMARKS ON INCLUDEMARKS INCLUDETOC PAGERANGE \"" + one + "\" 2-3", "range.pdf");
  ASSERT_FALSE(pdf.empty()) << errorText();
  std::smatch kids;
  // The pages' object numbers are taken from the file. The pattern fits exactly two kids, so it
  // also proves that two pages were exported.
  ASSERT_TRUE(std::regex_search(pdf, kids, std::regex("/Kids \\[(\\d+) 0 R (\\d+) 0 R\\]"))) << pdf;
  EXPECT_NE(pdf.find("/Dest [" + kids[1].str() + " 0 R /XYZ 0 792 null]"), std::string::npos) << pdf;

  if (!haveCommand("qpdf")) GTEST_SKIP() << "qpdf is not installed: the files are not read back";
  // Returns qpdf's outline as JSON. On failure it returns a text without titles, which the matches
  // required below then reject.
  const auto outline = [&](const std::string &file, const std::string &password) {
    const std::string json = path(file + ".json");
    const std::string command = "qpdf " + (password.empty() ? "" : "--password=" + password + " ") +
                                "--json --json-key=outlines \"" + path(file) + "\" > \"" + json + "\" 2>/dev/null";
    return std::system(command.c_str()) == 0 ? fileText(json) : std::string("qpdf failed");
  };
  for (const char *file : {"two.pdf", "range.pdf"}) EXPECT_TRUE(checks(file)) << file;
  const std::string range = outline("range.pdf", "");
  EXPECT_EQ(range.find("\"title\": \"Two\""), std::string::npos) << "no page of the second chapter was exported";
  // The chapter's item points at the first exported page and begins with
  // "Later": the entry that repeats its name (without case) was dropped.
  std::smatch chapter;
  // qpdf writes an item's keys in alphabetical order, so its page comes before its kids and its
  // title after them. [^{}]* stays within one item, while [\s\S]* may cross lines and further
  // kids.
  ASSERT_TRUE(std::regex_search(range, chapter,
                                std::regex("\"destpageposfrom1\": (\\d+),\\s*\"kids\": \\[\\s*\\{[^{}]*\"title\": "
                                           "\"Later\"[^{}]*\\}[\\s\\S]*\"title\": \"One\"")))
      << range;
  // Positions count the pages of the exported file: page 2 of the document is page 1 here.
  EXPECT_EQ(chapter[1].str(), "1");
  EXPECT_EQ(range.find("\"title\": \"ONE\""), std::string::npos) << range;
  // The bookmark on page 3 lands on the file's second page, with the same 36 and 738 as a mark at
  // that place on any page 792 points high.
  EXPECT_TRUE(std::regex_search(
      range, std::regex("\"/XYZ\",\\s*36,\\s*738,[^{}]*\"destpageposfrom1\": 2,[^{}]*\"title\": \"Start\"")))
      << range;

  // With no range the whole document is exported, so both chapters and the mark must appear. qpdf
  // can show their titles only after deciphering them with the user password.
  ASSERT_FALSE(
      exported("BOOKMARKS ON INCLUDEMARKS ENCRYPTION 128BITRC4 PASSWORD own USERPASSWORD use", "locked.pdf").empty());
  EXPECT_TRUE(checks("locked.pdf", "use"));
  const std::string locked = outline("locked.pdf", "use");
  for (const char *title : {"\"title\": \"One\"", "\"title\": \"Two\"", "\"title\": \"Start\""})
    EXPECT_NE(locked.find(title), std::string::npos) << title << " in " << locked;
}

}  // namespace
