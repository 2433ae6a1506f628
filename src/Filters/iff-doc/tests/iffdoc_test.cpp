// iff-doc in the running program: documents saved and opened again with
// the filters of the run tree (iff-doc nesting iff-ilus and iff-ctxt),
// files of our own making read, the filter's check, and saves stopped
// half way.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../program/tests/program_fixture.h"
#include "TalvenorModule.h"
#include "TalvenorOS_testing.h"
#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/table_internal.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// ----------------------------------------------------------- file bytes

Bytes u16(uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
// The high half goes first: u32(0x10002) is the bytes 00 01 00 02, the order be32 reads back.
Bytes u32(uint32_t value) { return u16(value >> 16) + u16(value & 0xFFFF); }
// The length is a 16-bit count with no terminator after the text, so vstr("Main") takes 6 bytes
// and vstr("") takes 2.
Bytes vstr(const Bytes &text) { return u16(static_cast<uint32_t>(text.size())) + text; }
// Chunks start at even offsets, so data of odd length gets one zero byte behind it. The caller
// must count the size before padding.
Bytes pad(const Bytes &data) { return data.size() % 2 ? data + '\0' : data; }
// The size field counts the data without its pad byte: chunk("ZZZZ", "abc") states 3 and takes 12
// bytes in the file.
Bytes chunk(const Bytes &id, const Bytes &data) { return id + u32(static_cast<uint32_t>(data.size())) + pad(data); }
// The four letters of the type are part of the form's data and count in its size, so a form with
// no parts states 4.
Bytes form(const Bytes &type, const Bytes &parts) { return chunk("FORM", type + parts); }

// A numbering chunk with all seven fields.
Bytes numbering(uint16_t modes, uint32_t start, uint32_t length, const Bytes &masterpage, uint16_t format,
                const Bytes &language, const Bytes &prefix) {
  // The strings are stored inline, so their lengths move the later fields. numbering(0x33, 5, 9,
  // "Main", 3, "", "A-") comes to 24 bytes: 10 for the modes and two numbers, 6 for the master
  // page, 2 for the format, 2 and 4 for the last strings.
  return u16(modes) + u32(start) + u32(length) + vstr(masterpage) + u16(format) + vstr(language) + vstr(prefix);
}

// A file that cannot be opened gives an empty string and no error. pixels() leans on that for a
// page that was not rendered, while tests that need the contents check the size first.
Bytes bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file when the next command opens it.
void putBytes(const std::string &path, const Bytes &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The bytes are made unsigned before they are widened, or one of 0x80 and above could spread its
// sign over the result. The index is not checked: the caller must know that four bytes stand at
// `at`.
uint32_t be32(const Bytes &bytes, size_t at) {
  return uint32_t{static_cast<uint8_t>(bytes[at])} << 24 | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8 | static_cast<uint8_t>(bytes[at + 3]);
}

// The parts of an IFF file as "path:id size" lines, forms entered; the
// data of the chunks named in `valued` is shown too.
void outline(const Bytes &bytes, size_t from, size_t to, const std::string &path, std::vector<std::string> &out) {
  // Walks one level of chunks between `from` and `to` and calls itself for a FORM. Lists and
  // catalogues are not entered; they show as a plain chunk with their size.
  size_t at = from;
  while (at + 8 <= to) {
    const Bytes id = bytes.substr(at, 4);
    const uint32_t size = be32(bytes, at + 4);
    // The sum is made in size_t, so a huge size field cannot wrap round to a small offset. The
    // line pushed here ends this level, and the level above goes on behind the form.
    if (at + 8 + size > to) {
      out.push_back(path + id + " runs past its form");
      return;
    }
    // A size below 4 leaves no room for the type, so such a FORM is listed as an ordinary chunk.
    if (id == "FORM" && size >= 4) {
      const std::string inner = path + bytes.substr(at + 8, 4) + "/";
      out.push_back(inner);
      // The parts of a form start 12 bytes in, behind the id, size and type, and end where its
      // stated size ends, the pad byte left out.
      outline(bytes, at + 12, at + 8 + size, inner, out);
    } else {
      out.push_back(path + id + " " + std::to_string(size));
    }
    // The last term steps over the pad byte: a chunk of size 3 moves the walk on by 12, one of
    // size 4 by 12 as well.
    at += 8 + size + (size & 1);
  }
}

// A drawing form that holds one 8-byte version chunk gives two lines, "ILUS/" and "ILUS/VERS 8".
// The tests look for such paths to tell which form a chunk sits in.
std::vector<std::string> outlineOf(const Bytes &bytes) {
  std::vector<std::string> out;
  outline(bytes, 0, bytes.size(), "", out);
  return out;
}

// The file with the values of the ATTR PUNKs "DS" and "TS" zeroed.
Bytes withoutSavingTime(Bytes bytes) {
  // The search for the two values starts at the ATTR chunk, so the same letters earlier in the
  // file are not taken for them.
  const size_t attr = bytes.find("ATTR");
  for (const char *punk : {"DS", "TS"}) {
    // A value is found by its two-letter id followed by the length 4; its data begins 4 bytes on.
    // It is zeroed and not cut out, so the offsets behind it stay the same in both files compared.
    // A value that is absent leaves the bytes alone.
    const size_t at = attr == Bytes::npos ? Bytes::npos : bytes.find(Bytes(punk) + u16(4), attr);
    if (at != Bytes::npos && at + 8 <= bytes.size()) bytes.replace(at + 4, 4, 4, '\0');
  }
  return bytes;
}

// ------------------------------------------------------ document values

std::string textOf(const void *vstr) {
  // The text is counted and not terminated, so the length has to be passed on; a name with a zero
  // byte in it comes through whole.
  const auto *text = static_cast<const VStr *>(vstr);
  return std::string(reinterpret_cast<const char *>(text->text), text->length);
}

// A null handle and one without data both give an empty string, so the callers need no checks of
// their own. An object without paint and one with empty paint look the same here.
Bytes handleBytes(MHandle handle) {
  return handle && handle->data ? Bytes(static_cast<const char *>(handle->data), handle->size) : Bytes();
}

// The handle is made for this call and freed on the way out whether or not the text could be read.
// An article that cannot be read shows as empty text.
Bytes articleText(Article *article) {
  MHandle text = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  Bytes bytes;
  // The bytes are cut to the length that Mread_text reports, so spare room in the handle does not
  // enter the comparison.
  if (text && Mread_text(article, text, &length)) bytes = handleBytes(text).substr(0, length);
  TV_MHFree(text);
  return bytes;
}

// A revision reads as "ann/first draft 1.0;". The order of the list is kept, so revisions that
// come back twice or in another order change the text.
std::string revisionsOf(List *revisions) {
  std::string out;
  for (void *node = TV_FirstNode(revisions); node; node = TV_NextNode(node)) {
    const auto *revision = static_cast<Revision *>(node);
    out += textOf(&revision->user) + "/" + textOf(&revision->description) + " " + std::to_string(revision->major) +
           "." + std::to_string(revision->minor) + ";";
  }
  return out;
}

// The loop variable is an unsigned char so that bytes of 0x80 and above give a valid index into
// the digits. "Hello" becomes 48656c6c6f.
std::string hex(const Bytes &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// What a text frame holds beyond its object: its article's place in the
// chain, its columns and gutter, and its column settings (insets, custom
// widths) in order; empty for other objects.
std::string frameOf(Object *object) {
  // The result begins with a space because it is appended to the object's line, and the text "
  // frame " is what the frame test counts.
  Container *container = nullptr;
  if (!VLM_FindArticle2(object, nullptr, &container) || !container) return "";
  std::string out = " frame " + std::to_string(container->number) + " columns " + std::to_string(container->columns) +
                    " gutter " + std::to_string(container->gutter);
  for (void *node = TV_FirstNode(container->settings); node; node = TV_NextNode(node)) {
    // The settings list mixes two record types told apart by the node's user data. Whatever is not
    // a margins record is read as custom widths, so a third type would need its own branch here.
    if (TV_GetNodeAttr(node, NODEATTR_UserData) == COLUMNSET_MARGINS) {
      const auto *m = static_cast<const ColumnMargins *>(node);
      out += " insets " + std::to_string(m->left) + "," + std::to_string(m->top) + "," + std::to_string(m->right) +
             "," + std::to_string(m->bottom);
    } else {
      const auto *w = static_cast<const ColumnWidths *>(node);
      out += " widths";
      for (uint16_t i = 0; i < w->count; ++i)
        out += " " + std::to_string(w->columns[i].width) + "/" + std::to_string(w->columns[i].gutter);
    }
  }
  return out;
}

// What a round trip must keep of a layout element, as text.
void describe(LayoutElement *element, std::vector<std::string> &out) {
  // This line comes first in the description. A reopened document is named after its file, so the
  // tests drop the first line before they compare.
  out.push_back("element " + textOf(&element->name) + " revisions " + revisionsOf(element->revisions));
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *masterpage = static_cast<MasterPage *>(node);
    const CBBox &r = masterpage->rect;
    out.push_back("masterpage " + textOf(&masterpage->name) + " " + std::to_string(r.right - r.left) + "x" +
                  std::to_string(r.bottom - r.top) + " columns " + std::to_string(masterpage->columns));
  }
  // The nodes of this list are taken for pages without a look at their type, so this is for
  // documents without spreads; pagesOf is the one that tells the two apart.
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    auto *page = static_cast<Page *>(node);
    out.push_back("page " + std::to_string(page->number) + " master " + textOf(&page->masterpage) + " revisions " +
                  revisionsOf(page->revisions));
    for (void *item = TV_FirstNode(page->objects); item; item = TV_NextNode(item)) {
      auto *object = static_cast<Object *>(item);
      const CBBox &box = object->coordbox;
      out.push_back("  object kind " + std::to_string(object->kind) + " " + std::to_string(box.left) + "," +
                    std::to_string(box.top) + "," + std::to_string(box.right) + "," + std::to_string(box.bottom) +
                    " paint " + std::to_string(handleBytes(object->fsd).size()) + " bytes" + frameOf(object));
      // An object with paint adds a second line, which matters when a test picks a line of the
      // description by its index.
      if (object->fsd) out.push_back("  paint " + hex(handleBytes(object->fsd)));
    }
  }
  for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node))
    out.push_back("article text " + hex(articleText(static_cast<Article *>(node))));
  // Variables come after the articles and before the chapters. The order of these loops fixes the
  // line numbers that the round-trip test refers to.
  for (void *node = TV_FirstNode(element->variables); node; node = TV_NextNode(node)) {
    auto *variable = static_cast<Variable *>(node);
    out.push_back("variable " + textOf(&variable->name) + " = " + hex(handleBytes(variable->value)));
  }
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    describe(static_cast<LayoutElement *>(node), out);
}

// No document gives an empty list. The tests assert that the list is not empty before they use
// begin() + 1, which would otherwise lie past the end.
std::vector<std::string> describe(Document *document) {
  std::vector<std::string> out;
  if (document) describe(&document->le, out);
  return out;
}

// ------------------------------------------------------------- fixture

class IffDoc : public ProgramTest {
 protected:
  std::string file(const std::string &name) { return path(name); }

  // Answers what the command answered: the tests take 1 for a file written and 0 for a save that
  // was refused or stopped.
  int32_t save(const std::string &target) {
    return run("SaveDocument FILE \"" + target + "\" FILTER iff-doc FORCE NOSTATUS");
  }
  int32_t open(const std::string &source) {
    return run("OpenDocument FILE \"" + source + "\" FILTER iff-doc NOSTATUS");
  }

  // A document of one master page "Main" and page 1, with nothing else.
  Document *plainDocument() {
    // A null answer means that one of the two commands failed, so the callers assert on it. The
    // document is then reached through CurDocument, which names whichever document is current.
    if (run("NewDocument Plain") != 1 || run("NewMasterPage Main 8.5i 11i") != 1) return nullptr;
    return CurDocument;
  }

  // What GetTextFrame answers of each text frame of the document, by page.
  std::vector<std::string> frameAnswers() {
    // Gives rows such as "1: ON 3 0.250000": page, answer, columns, gutter. A command that does
    // not answer 1 adds no row, and a variable left unset shows as "-".
    std::vector<std::string> answers;
    // Looks at pages 1 and 2, which is as far as the documents of these tests go; frames on a
    // later page would go unseen.
    for (int page = 1; page <= 2; ++page) {
      if (run("GetObjects list PAGE " + std::to_string(page)) != 1) continue;
      for (int32_t id : integers("list")) {
        const std::string object = std::to_string(id);
        if (run("GetTextFrame COLUMNS n GUTTER g OBJECTID " + object) != 1) continue;
        const MacroVar *columns = variable("n"), *gutter = variable("g");
        answers.push_back(std::to_string(page) + ": " + resultText() + " " +
                          (columns ? std::to_string(columns->integer) : "-") + " " +
                          (gutter ? std::to_string(gutter->decimal) : "-"));
      }
    }
    return answers;
  }

  // The file holds FORM DOC with `body` after its version.
  Document *load(const Bytes &body, const std::string &name = "made.vlm") {
    // The version written is 2 with 1 behind it. The body must consist of whole chunks, though
    // these may themselves be damaged: the outer size is computed from what is passed in, so the
    // form itself stays sound.
    putBytes(file(name), form("DOC ", chunk("VERS", u32(2) + u32(1)) + body));
    if (open(file(name)) != 1) return nullptr;
    return CurDocument;
  }
};

// ------------------------------------------------------------ round trip

TEST_F(IffDoc, ADocumentSavedAndOpenedAgainKeepsItsTreeTextPaintAndRevisions) {
  ASSERT_EQ(run("NewDocument Book"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1);
  // The id is taken straight after the drawing command, before another command can put its own
  // result in place.
  const std::string column = std::to_string(resultInt());
  ASSERT_EQ(run("SelectText INOBJECT " + column), 1) << errorText();
  ASSERT_EQ(run("Insert \"Hello, world.\""), 1) << errorText();
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1);
  Object *box = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(box, nullptr);
  // Kept so that the check below can show that the colour command changed the paint; otherwise the
  // round trip might compare two default paints.
  const Bytes plainPaint = handleBytes(box->fsd);
  ASSERT_EQ(run("SetColor CMYK 0 100 80 10 FILL"), 1) << errorText();
  ASSERT_NE(handleBytes(box->fsd), plainPaint) << "the box is painted in CMYK";
  // The page holding drawings carries its revision twice in the file, in
  // its own form and in its drawing's: it comes back once.
  ASSERT_EQ(run("LogRevision PAGE 1 USER ann DESCRIPTION \"first draft\""), 1) << errorText();
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  // The variable goes into the chapter and not the document, so the comparison also covers what is
  // nested one level down.
  ASSERT_EQ(run("NewVariable Price 12 CHAPTER :Part"), 1) << errorText();
  Document *made = CurDocument;
  ASSERT_NE(made, nullptr);
  const std::vector<std::string> before = describe(made);
  // The ten lines are the document, its master page, page 1, two lines each for the column and the
  // box with their paints, the article's text, the chapter and its variable. The indexes 2 and 7
  // below rest on this order.
  ASSERT_EQ(before.size(), 10u);
  EXPECT_EQ(before[2], "page 1 master  revisions ann/first draft 1.0;");
  EXPECT_NE(before[7].find("48656c6c6f2c20776f726c642e"), std::string::npos) << "the text typed: " << before[7];

  const std::string saved = file("x.vlm");
  ASSERT_EQ(save(saved), 1) << errorText();
  // Read now because the second save goes over the same file and is compared with these bytes.
  const Bytes bytes = bytesOf(saved);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 4), "FORM");
  // The size of the outer form leaves out its own 8 bytes of id and size; more or fewer bytes in
  // the file would mean a form not closed properly.
  EXPECT_EQ(be32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 4), "DOC ");
  ASSERT_EQ(run("CloseDocument FORCE"), 1);

  // Opened with its progress shown, which every chunk moves.
  ASSERT_EQ(run("OpenDocument FILE \"" + saved + "\" FILTER iff-doc"), 1) << errorText();
  Document *opened = CurDocument;
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, made);
  const std::vector<std::string> after = describe(opened);
  ASSERT_FALSE(after.empty());
  // All but the first line, which names the document: the reopened one is
  // named after its file.
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
            std::vector<std::string>(before.begin() + 1, before.end()));

  // Saved again over the same file: the same bytes but for the date and
  // time of saving.
  ASSERT_EQ(save(saved), 1) << errorText();
  EXPECT_EQ(hex(withoutSavingTime(bytesOf(saved))), hex(withoutSavingTime(bytes)));
}

// The index's topics and cross-references, the figure types and the
// index, contents and figure-list settings travel through the host's
// functions into their forms and back.
TEST_F(IffDoc, IndexContentsAndFigureListsComeBack) {
  ASSERT_NE(plainDocument(), nullptr);
  // Both topics are made before the cross-reference that names them. The settings take values
  // chosen by the test, so that defaults filled in on opening could not pass for them.
  for (const char *line : {"NewIndexTopic Cats", "NewIndexTopic Pets", "NewIndexXRef TOPIC Pets TOPICXREF Cats",
                           "NewFigureType NAME Photo", "SetIndex TITLE Register BETWEENPAGENUMBERS \"; \"",
                           "SetTOC STYLEPREFIX TOC-", "SetTOF TITLE Pictures INCLUDEHEADINGS FALSE"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const std::string saved = file("index.vlm");
  ASSERT_EQ(save(saved), 1) << errorText();
  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_EQ(open(saved), 1) << errorText();
  Document *opened = CurDocument;
  ASSERT_NE(opened, nullptr);
  std::vector<std::string> topics;
  for (void *node = TV_FirstNode(opened->indextopics); node; node = TV_NextNode(node)) {
    const auto *topic = static_cast<IndexTopic *>(node);
    std::string row = talvenor::vlm::nameText(topic->name);
    // A cross-reference holds a target that is looked up in the opened document. The name printed
    // shows that it leads to the right topic there, where comparing the stored number alone would
    // not.
    for (void *xref = TV_FirstNode(topic->xrefs); xref; xref = TV_NextNode(xref))
      row += " > " + talvenor::vlm::nameText(VLM_FindIndexTopic(opened, static_cast<IndexXRef *>(xref)->target)->name);
    topics.push_back(row);
  }
  EXPECT_EQ(topics, (std::vector<std::string>{"Cats", "Pets > Cats"}));
  std::vector<std::string> types;
  for (void *node = TV_FirstNode(opened->figuretypes); node; node = TV_NextNode(node))
    types.push_back(talvenor::vlm::nameText(static_cast<FigureType *>(node)->name));
  EXPECT_EQ(types, (std::vector<std::string>{"Figure", "Photo"})) << "the built-in type and one of the file's";
  EXPECT_EQ(talvenor::vlm::nameText(opened->index.title), "Register");
  EXPECT_EQ(talvenor::vlm::nameText(opened->index.betweenpagenumbers), "; ");
  EXPECT_EQ(talvenor::vlm::nameText(opened->contents.styleprefix), "TOC-");
  EXPECT_EQ(talvenor::vlm::nameText(opened->figurelist.title), "Pictures");
  EXPECT_EQ(opened->figurelist.includeheadings, 0);
}

// InsertText puts a text file's text at the text cursor in one undo step;
// a file the filter cannot read inserts nothing and leaves no step behind.
TEST_F(IffDoc, InsertTextLoadsAFilesTextAtTheCursorInOneStep) {
  Document *document = plainDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1) << errorText();
  // Only one frame is drawn, so the first article of the document, fetched further down, is the
  // one typed into here.
  const std::string column = std::to_string(resultInt());
  ASSERT_EQ(run("SelectText INOBJECT " + column), 1) << errorText();
  ASSERT_EQ(run("Insert \"Hello\""), 1) << errorText();
  // The whole text is selected for the export, so the file holds the typed Hello and can be
  // inserted next to it.
  ASSERT_EQ(run("SelectText ALL"), 1) << errorText();
  const std::string text = file("hello.ctx");
  ASSERT_EQ(run("ExportText FILE \"" + text + "\" FILTER iff-ctxt NOSTATUS"), 1) << errorText();
  auto *article = static_cast<Article *>(TV_FirstNode(document->le.articles));
  ASSERT_NE(article, nullptr);
  // Reads the article's text afresh on each call and keeps the bytes from 32 to 126, so control
  // bytes such as paragraph ends do not disturb the comparison.
  const auto characters = [&] {
    const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(article->text);
    std::string out;
    for (int32_t i = 0; i < bytes.length; ++i)
      if (bytes.items[i] >= 32 && bytes.items[i] < 127) out += static_cast<char>(bytes.items[i]);
    return out;
  };
  // The cursor is put at the end, so the text of the file follows the typed text and the result
  // reads HelloHello.
  ASSERT_EQ(run("TextCursor EOF"), 1) << errorText();
  // Counted after the cursor was moved, so that the difference below belongs to InsertText alone.
  const uint16_t steps = document->undocount;
  ASSERT_EQ(run("InsertText FILE \"" + text + "\" FILTER iff-ctxt NOSTATUS"), 1) << errorText();
  EXPECT_EQ(characters(), "HelloHello");
  EXPECT_EQ(document->undocount, steps + 1);
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(characters(), "Hello");

  const std::string broken = file("broken.ctx");
  // The form states 40 bytes, but only the four of its type follow, so the reader runs out of
  // data.
  putBytes(broken, "FORM" + u32(40) + "CTXT");
  // A new starting count is taken because the undo came in between; the failed insertion must
  // leave exactly this number.
  const uint16_t before = document->undocount;
  EXPECT_EQ(run("InsertText FILE \"" + broken + "\" FILTER iff-ctxt NOSTATUS"), 0);
  EXPECT_EQ(characters(), "Hello");
  EXPECT_EQ(document->undocount, before) << "the failed load leaves no step";
}

// Every attribute a text frame's records carry comes back: columns and
// gutter, insets, custom widths, and its place in a chain of frames across
// pages; and what GetTextFrame answers of them.
TEST_F(IffDoc, TextFramesKeepTheirColumnsInsetsWidthsAndChain) {
  ASSERT_NE(plainDocument(), nullptr);
  // Both frames get the same column count and gutter, so the differences in the description come
  // from the margins and widths set further down.
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1 COLUMNS 3 GUTTER 0.25i"), 1) << errorText();
  const std::string first = std::to_string(resultInt());
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 2 COLUMNS 3 GUTTER 0.25i"), 1) << errorText();
  const std::string second = std::to_string(resultInt());
  ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + first + " TO OBJECTID " + second), 1) << errorText();
  ASSERT_EQ(run("SetTextFrame MARGINS 0.1i 0.2i 0.3i 0.4i OBJECTID " + first), 1) << errorText();
  // Widths and gutters alternate, five values for three columns. They add up to 6.5i, which is the
  // width of a frame from 1i to 7.5i.
  ASSERT_EQ(run("SetTextFrame CUSTOMWIDTHS 2i 0.25i 1.5i 0.5i 2.25i OBJECTID " + second), 1) << errorText();
  ASSERT_EQ(run("SelectText INOBJECT " + first), 1) << errorText();
  ASSERT_EQ(run("Insert \"Words enough to fill a column.\""), 1) << errorText();
  const std::vector<std::string> before = describe(CurDocument);
  // Guards the comparison: if the description did not mention the frames, two documents with their
  // frames lost would still compare equal.
  const auto frames = std::count_if(before.begin(), before.end(),
                                    [](const std::string &line) { return line.find(" frame ") != std::string::npos; });
  ASSERT_EQ(frames, 2) << testing::PrintToString(before);
  const std::vector<std::string> answersBefore = frameAnswers();
  // The second frame answers 0.25 as well, although its custom widths have gutters of 0.25i and
  // 0.5i: the answer is the frame's own gutter and not one of the custom ones.
  EXPECT_EQ(answersBefore, (std::vector<std::string>{"1: ON 3 0.250000", "2: ON 3 0.250000"}));

  ASSERT_EQ(save(file("frames.vlm")), 1) << errorText();
  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_EQ(open(file("frames.vlm")), 1) << errorText();
  const std::vector<std::string> after = describe(CurDocument);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
            std::vector<std::string>(before.begin() + 1, before.end()));
  EXPECT_EQ(frameAnswers(), answersBefore);
}

// ------------------------------------------------------- the trial document

bool haveCommand(const std::string &name) {
  // Asks the shell and goes by its exit status, with the output thrown away. The name is pasted
  // into the command line as it is, so it must be a plain word.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A Python 3 that has fontTools, or empty.
std::string fontToolsPython() {
  // The first interpreter that can import the module wins. The answer is used as the start of a
  // command line, and an empty one tells the caller to leave the width check out.
  for (const char *python : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(python) + " -c 'import fontTools' >/dev/null 2>&1").c_str()) == 0) return python;
  return "";
}

// Gives what the command printed but not whether it succeeded, so the callers add "echo status $?"
// and look for "status 0" in the text. A command that could not be started gives an empty string.
std::string commandOutput(const std::string &command) {
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Adds to the document helpers what the export tests need: fonts of a known make, paragraph tags
// and pages turned into pixels.
class TrialDocument : public IffDoc {
 protected:
  // The DejaVu faces in a font folder of the test; false when they are not
  // installed.
  bool addDejaVu() {
    // The faces are copied into the test's own folder, so the result does not depend on which
    // other fonts the system folder holds. A missing face ends the method with false, and the
    // callers then skip their test.
    const fs::path system("/usr/share/fonts/truetype/dejavu");
    const fs::path folder(path("fonts"));
    fs::create_directories(folder);
    int copied = 0;
    for (const char *face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"}) {
      if (!fs::exists(system / face)) return false;
      fs::copy_file(system / face, folder / face, fs::copy_options::overwrite_existing);
      ++copied;
    }
    // The order counts: the folder is registered, then scanned, and then the display's font
    // entries are brought up to date. The tests name the DejaVu faces in SetFont only after this.
    TVD_FontPath *fonts = fontpath_add(gd->display, folder.c_str(), TVD_FONTPATH_USER);
    if (!fonts) return false;
    fontpath_update(gd->display, fonts, TVD_RESCAN_ALL);
    fontentry_update(gd->display);
    return copied == 4;
  }

  // Returns void because the ASSERT macros need it. A failed one leaves this helper and marks the
  // test as failed, but the test itself runs on from the call.
  void tag(const std::string &name, const std::vector<std::string> &commands) {
    ASSERT_EQ(run("NewStyleTag " + name + " PARAGRAPH"), 1) << errorText();
    ASSERT_EQ(run("BeginStyleTag STYLETAG " + name), 1) << errorText();
    // The tag's settings are made between BeginStyleTag and EndStyleTag, with the tag named again
    // in each command so that they go to the tag and not to the selection.
    for (const std::string &command : commands) ASSERT_EQ(run(command + " STYLETAG " + name), 1) << command;
    ASSERT_EQ(run("EndStyleTag STYLETAG " + name), 1) << errorText();
  }

  // The pages of a PDF file as pixels, at 36 dots per inch.
  std::string pixels(const std::string &pdf) {
    // The PDF's own stem is part of the name, so before.pdf becomes before-page-1.ppm and the two
    // exports of a test do not overwrite each other's pages.
    const std::string prefix = path(fs::path(pdf).stem().string() + "-page");
    if (std::system(("pdftoppm -r 36 \"" + pdf + "\" \"" + prefix + "\" >/dev/null 2>&1").c_str()) != 0) return "";
    std::string all;
    // The first two pages are joined. One that does not exist adds nothing, so documents of a
    // single page go through the same path.
    for (const char *page : {"-1.ppm", "-2.ppm"}) all += bytesOf(prefix + page);
    return all;
  }
};

// The document a user met the faults with, small: two pages, two linked
// 3-column frames, two paragraph tags, a CMYK box, a bold run, an "fi"
// ligature and an em dash. Saved, closed and opened again it answers as
// before and exports to the same pixels; every width its fonts state is
// the advance of the glyph the code draws.
TEST_F(TrialDocument, SavedOpenedAndExportedItComesBackWhole) {
  // Without these faces the text would be set in others, and the ligature and the widths could not
  // be tested, so the test is skipped and not failed.
  if (!addDejaVu()) GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu) are not installed";
  ASSERT_NE(plainDocument(), nullptr);
  tag("Heading", {"SetFont \"DejaVu Sans\"", "SetTypeSize 14", "SetBold ON"});
  tag("Body", {"SetFont \"DejaVu Serif\"", "SetTypeSize 10", "SetBold OFF"});
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1 COLUMNS 3 GUTTER 0.25i"), 1) << errorText();
  const std::string first = std::to_string(resultInt());
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 2 COLUMNS 3 GUTTER 0.25i"), 1) << errorText();
  const std::string second = std::to_string(resultInt());
  ASSERT_EQ(run("SetTextRouting FROM OBJECTID " + first + " TO OBJECTID " + second), 1) << errorText();
  ASSERT_EQ(run("SelectText INOBJECT " + first), 1) << errorText();
  // "\r" ends a paragraph, so the text opens with a heading of its own. The 120 paragraphs behind
  // it are numbered, so that lost or swapped ones show in the comparison.
  std::string body = "A heading\r";
  for (int i = 0; i < 120; ++i)
    body += "The office \xE2\x80\x94 a fine first draft of paragraph " + std::to_string(i) + ".\r";
  ASSERT_EQ(run("Insert \"" + body + "\""), 1) << errorText();
  ASSERT_EQ(run("SelectText ALL"), 1) << errorText();
  // Body goes onto the whole text before Heading goes onto the first paragraph; the other way
  // round it would replace the heading's style.
  ASSERT_EQ(run("SetParagraphStyle Body"), 1) << errorText();
  // The first paragraph a Heading, and the first word of the next bold.
  ASSERT_EQ(run("SelectText INOBJECT " + first), 1) << errorText();
  // EOP stops at the end of the heading and RIGHT steps over it into the next paragraph, so WORD
  // selects that paragraph's first word.
  for (const char *line : {"SelectText PARAGRAPH", "SetParagraphStyle Heading", "TextCursor EOP", "TextCursor RIGHT",
                           "SelectText WORD", "SetBold ON"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  ASSERT_EQ(run("DrawBox 0.5i 0.5i 1i 1i PAGE 2"), 1) << errorText();
  ASSERT_EQ(run("SetColor CMYK 0 100 80 10 FILL"), 1) << errorText();

  // Taken after the last change to the document, so that it describes just what is saved below.
  const std::vector<std::string> before = describe(CurDocument), answersBefore = frameAnswers();
  // One row each for the two frames and the box: GetTextFrame answers 1 for the box as well, so
  // the comparison after reopening covers its answer too.
  ASSERT_EQ(answersBefore.size(), 3u) << testing::PrintToString(answersBefore);
  const std::string exportedBefore = file("before.pdf"), exportedAfter = file("after.pdf");
  // Exported before the save, from the document as it was made; the second export comes from the
  // one read back.
  ASSERT_EQ(run("ExportPDF FILE \"" + exportedBefore + "\""), 1) << errorText();
  ASSERT_EQ(save(file("trial.vlm")), 1) << errorText();
  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_EQ(open(file("trial.vlm")), 1) << errorText();
  const std::vector<std::string> after = describe(CurDocument);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
            std::vector<std::string>(before.begin() + 1, before.end()));
  EXPECT_EQ(frameAnswers(), answersBefore);
  ASSERT_EQ(run("ExportPDF FILE \"" + exportedAfter + "\""), 1) << errorText();

  // The tools are looked for only now, so the comparison of the documents above has run even where
  // none of them is installed.
  const bool poppler = haveCommand("pdftoppm"), widths = haveCommand("qpdf") && !fontToolsPython().empty();
  if (poppler) {
    const std::string shown = pixels(exportedBefore);
    ASSERT_FALSE(shown.empty());
    // Compared inside EXPECT_TRUE so that a difference is reported by the message and not by
    // printing two whole images.
    EXPECT_TRUE(shown == pixels(exportedAfter)) << "the reopened document renders differently";
  }
  if (widths) {
    // Both exports go through the width script, so a fault in the fonts is seen even if it is the
    // same before and after.
    for (const std::string &pdf : {exportedBefore, exportedAfter}) {
      const std::string report = commandOutput(fontToolsPython() + " \"" + TALVENOR_PROGRAM_TESTS +
                                               "/pdfwidths.py\" \"" + pdf + "\" 2>&1; echo status $?");
      EXPECT_NE(report.find("status 0"), std::string::npos) << pdf << ":\n" << report;
    }
  }
  // The skip stands at the end so that whichever check could run has run; the test then shows as
  // skipped and not as fully passed.
  if (!poppler || !widths) GTEST_SKIP() << "pdftoppm, qpdf or fontTools is missing: the exports were not compared";
}

// A figure-number field shows its figure's number in the file drawn, both
// after InsertFigure and once the document is opened again: the marks are
// numbered before the text is composed, with no GetFigureMark or
// GenerateTOF asked for.
TEST_F(TrialDocument, FigureNumberFieldsShowTheirFiguresInsertedAndReopened) {
  if (!addDejaVu()) GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu) are not installed";
  ASSERT_NE(plainDocument(), nullptr);
  tag("Body", {"SetFont \"DejaVu Sans\"", "SetTypeSize 12"});
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1) << errorText();
  ASSERT_EQ(run("SelectText INOBJECT " + std::to_string(resultInt())), 1) << errorText();
  // The number field for figure 1 is inserted before the figure it names exists, so it can only
  // show the number if the marks are counted after both are in the text.
  for (const char *line : {"SetParagraphStyle Body", "Insert \"Plate \"", "InsertNumber FIGURENUM 1",
                           "Insert \" shows a cat.\"", "InsertFigure NAME Cat"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const std::string before = file("figure-before.pdf"), after = file("figure-after.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + before + "\""), 1) << errorText();
  ASSERT_EQ(save(file("figure.vlm")), 1) << errorText();
  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_EQ(open(file("figure.vlm")), 1) << errorText();
  Document *opened = CurDocument;
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(run("ExportPDF FILE \"" + after + "\""), 1) << errorText();
  // Looks the figure up by the number the field uses. Its sequence counts from 0, so 0 stands for
  // the first figure.
  const FigureEntry *cat = VLM_FindFigure(opened, 1);
  EXPECT_TRUE(cat && cat->sequence == 0) << "the mark read in is the first figure of the cache";
  if (!haveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is missing: the files' text was not read";
  // The words on both sides of the field are part of the search, so a missing or different number
  // fails even though the rest of the sentence is there.
  for (const std::string &pdf : {before, after})
    EXPECT_NE(commandOutput("pdftotext \"" + pdf + "\" - 2>&1").find("Plate 1 shows a cat."), std::string::npos)
        << pdf << ": " << commandOutput("pdftotext \"" + pdf + "\" - 2>&1");
}

// Each drawn object of the first two pages: its kind, type and paint
// flags, turn, and its own record (a path with its content values and
// elements).
std::vector<std::string> drawnRecords() {
  // Gives one line per object in page order, which lets the test compare two documents as lists of
  // strings and count the objects as well.
  std::vector<std::string> out;
  // Pages 1 and 2 are looked at, and one that does not exist is passed over; the case with grids
  // has objects on the first page only.
  for (int number : {1, 2}) {
    Page *page = VLM_FindPage(&CurDocument->le, number);
    if (!page) continue;
    for (void *node = TV_FirstNode(page->objects); node; node = TV_NextNode(node)) {
      auto *object = static_cast<Object *>(node);
      // Each kind's record begins with the common Object, so its own fields start right behind it.
      // The byte counts used below depend on that layout and must follow it when a record changes.
      const auto *bytes = reinterpret_cast<const char *>(object) + sizeof(Object);
      std::string own;
      switch (object->kind) {
        case KIND_LINE: own = hex(Bytes(bytes, 16)); break;
        // A whole ellipse's angles are not drawn, and its record keeps none.
        case KIND_ELLIPSE: own = hex(Bytes(bytes, (object->flags & ELLIPSE_TYPEMASK) ? 24 : 16)); break;
        // Takes the corners and divisions as one run of bytes, which holds as long as they are the
        // first two members behind the common part and lie next to each other.
        case KIND_GRID: own = hex(Bytes(bytes, sizeof(Grid::corners) + sizeof(Grid::divisions))); break;
        // Written field by field and not as raw bytes, so a difference can be read as numbers.
        // Widened to 64 bits, the fields fit one list whatever their own types.
        case KIND_POLYGON: {
          const auto &p = *reinterpret_cast<const Polygon *>(object);
          for (const int64_t value : {int64_t{p.cx}, int64_t{p.cy}, int64_t{p.rx}, int64_t{p.ry}, int64_t{p.sides},
                                      int64_t{p.offset}, int64_t{p.deflection}, int64_t{p.angledeflection}})
            own += std::to_string(value) + " ";
          break;
        }
        case KIND_PATH: {
          const auto &p = *reinterpret_cast<const PathObj *>(object);
          for (const int64_t value :
               {int64_t{p.frame.left}, int64_t{p.frame.top}, int64_t{p.frame.right}, int64_t{p.frame.bottom},
                int64_t{p.contentwidth}, int64_t{p.contentheight}, int64_t{p.contentoffset[0]},
                int64_t{p.contentoffset[1]}, int64_t{p.contentscale[0]}, int64_t{p.contentscale[1]},
                int64_t{p.contentslant}, int64_t{p.contenttwist}})
            own += std::to_string(value) + " ";
          // The first four bytes of the handle are left out and the length comes from
          // VLM_GetPathLength, so unused room behind the elements does not count.
          own += hex(Bytes(static_cast<const char *>(p.path->data) + 4, VLM_GetPathLength(p.path)));
          break;
        }
        default: break;
      }
      // Only the flag bits in this mask are compared; the other flags may differ between the drawn
      // and the reopened object without failing the test.
      out.push_back(std::to_string(object->kind) + " " + std::to_string(object->flags & 0xF0300u) + " " +
                    std::to_string(object->angle1) + " " + own);
    }
  }
  return out;
}

// The drawing kinds' own records: a page of a line with arrowheads, an arc,
// a filled pie and a turned ellipse, and one of grids, polygons and paths,
// saved, closed and opened again hold the same geometry, types, angles and
// elements, and draw the same; the export passes qpdf's check.
TEST_F(TrialDocument, DrawnKindsComeBackAndDrawTheSame) {
  struct Case {
    const char *name;
    std::vector<const char *> lines;
    // The drawn objects expected on both pages together. Commands that change the last object do
    // not count: the first case has one line and four ellipses, the second two grids, three
    // polygons, a spiral and a path.
    size_t objects;
  };
  const Case cases[] = {
      {"lines-ellipses",
       {"DrawLine 7i 1i 1i 3i PAGE 1", "SetStrokeWeight 4pt", "SetStrokeBegin ARROW", "SetStrokeEnd ARROW",
        "DrawEllipse 3i 5i 1.5i 1i ARC ANGLES 270 90", "SetStrokeWeight 3pt",
        "DrawEllipse 6i 5i 1i 1i PIE ANGLES 30 300", "SetColor CMYK 0 100 80 10 FILL",
        "DrawEllipse 4i 8i 2i 1i ROTATE 30", "DrawEllipse 4i 8i 0.5i 1i PAGE 2"},
       5},
      {"grids-polygons-paths",
       {"DrawGrid 1i 1i 4i 3i DIVISIONS 4 3 PAGE 1", "DrawGrid 5i 1i 7i 3i POINTS 5i 1i 7i 1.5i 6.5i 3i 5.5i 2.5i",
        "DrawPolygon 2i 5i 1i 1i STAR SIDES 5 DEFLECTION 40", "SetColor CMYK 0 100 80 10 FILL",
        "DrawPolygon 5i 5i 1i 1i GEAR SIDES 8 DEFLECTION 70 ANGLEDEFLECTION 20 ROTATE 15",
        "DrawPolygon 2i 8i 1i 0.5i PUFFY SIDES 6 DEFLECTION 30", "DrawSpiral 5.5i 8i ROUNDS 2 SPACING 0.3i",
        "SmoothPath", "CreatePath 1i 9i 2i 10i FRAMED CONTENTSCALE 50 50",
        "AddPoint MOVETO 1i 9i CURVETO 1i 10i 2i 10i 2i 9i LINETO 1.5i 9.5i CLOSEPATH"},
       7},
  };
  // Each case makes its own document and closes it at the end, so objects of the first cannot turn
  // up in the second.
  for (const Case &c : cases) {
    ASSERT_NE(plainDocument(), nullptr);
    for (const char *line : c.lines) ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    const std::vector<std::string> before = drawnRecords();
    // The count is asserted before the round trip; otherwise a drawing command that made nothing
    // would go unnoticed, both lists lacking the same object.
    ASSERT_EQ(before.size(), c.objects) << c.name;
    const std::string name = c.name, exportedBefore = file(name + "-before.pdf"),
                      exportedAfter = file(name + "-after.pdf");
    ASSERT_EQ(run("ExportPDF FILE \"" + exportedBefore + "\""), 1) << errorText();
    ASSERT_EQ(save(file(name + ".vlm")), 1) << errorText();
    ASSERT_EQ(run("CloseDocument FORCE"), 1);
    ASSERT_EQ(open(file(name + ".vlm")), 1) << errorText();
    // Checked before the second export, so a difference in the records shows as such and not just
    // as changed pixels.
    EXPECT_EQ(drawnRecords(), before) << c.name;
    ASSERT_EQ(run("ExportPDF FILE \"" + exportedAfter + "\""), 1) << errorText();
    // Closed before the tools run; from here on the files alone are needed.
    ASSERT_EQ(run("CloseDocument FORCE"), 1);

    if (haveCommand("qpdf")) {
      const std::string report = commandOutput("qpdf --check \"" + exportedAfter + "\" 2>&1; echo status $?");
      EXPECT_NE(report.find("status 0"), std::string::npos) << c.name << ": " << report;
    }
    if (haveCommand("pdftoppm")) {
      const std::string shown = pixels(exportedBefore);
      ASSERT_FALSE(shown.empty());
      EXPECT_TRUE(shown == pixels(exportedAfter)) << c.name << ": the reopened document renders differently";
    }
  }
  if (!haveCommand("pdftoppm") || !haveCommand("qpdf"))
    GTEST_SKIP() << "pdftoppm or qpdf is missing: the exports were not compared";
}

// A grey image: width, height and one byte a pixel, row by row.
struct Grey {
  // Pixel x of row y stands at pixels[y * width + x]. A default one has size 0 by 0, which fails
  // the size checks of the tests that expected an image.
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// A binary PPM as grey, the mean of its three channels; empty when the
// file is not one.
Grey greyOfPpm(const Bytes &ppm) {
  Grey grey;
  std::istringstream in(ppm);
  std::string magic;
  int32_t depth = 0;
  // Only the binary form with 255 levels is taken, as it has one byte per channel. A header that
  // cannot be read as numbers ends here too.
  if (!(in >> magic >> grey.width >> grey.height >> depth) || magic != "P6" || depth != 255) return {};
  // Exactly one white-space byte stands between the depth and the pixels. It is taken with get(),
  // because another >> would also swallow pixel bytes that happen to look like white space.
  in.get();
  const size_t count = size_t(grey.width) * size_t(grey.height);
  const size_t at = static_cast<size_t>(in.tellg());
  // A file cut short gives an empty image, so the loop below never reads beyond the bytes there
  // are.
  if (ppm.size() < at + 3 * count) return {};
  for (size_t i = 0; i < count; ++i) {
    const auto *rgb = reinterpret_cast<const uint8_t *>(ppm.data() + at + 3 * i);
    // The sum is made as int, so three bytes of 255 do not overflow. A grey pixel has equal
    // channels and comes back unchanged; 0, 0, 255 gives 85.
    grey.pixels.push_back(static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3));
  }
  return grey;
}

// The objects of a page drawn one after the other by the program's own
// bitmap output at 72 dots per inch, onto white paper.
Grey drawnPage(Page *page) {
  // The page's own rectangle sets both the size of the bitmap and the area that is shown on it, so
  // the page fills the bitmap exactly.
  CBBox rect{};
  VLM_GetPageDimensions(page, &rect);
  constexpr int64_t kUnitsPerInch = 1828800, kDpi = 72;
  Grey grey;
  // Page units become pixels: 8.5 inches are 15544800 units, which times 72 and divided by 1828800
  // gives 612. A height of 11 inches gives 792.
  grey.width = static_cast<int32_t>((int64_t{rect.right} - rect.left) * kDpi / kUnitsPerInch);
  grey.height = static_cast<int32_t>((int64_t{rect.bottom} - rect.top) * kDpi / kUnitsPerInch);
  TVD_Bitmap *bitmap =
      TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, uint32_t(grey.width), uint32_t(grey.height), 24, TAG_END);
  // No bitmap means no output either. The result then has its size but no pixels, which the caller
  // notices when it compares the pixel counts.
  TVD_Output *output = bitmap ? TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, bitmap,
                                               OUTATTR_XResolution, int32_t(kDpi), OUTATTR_YResolution, int32_t(kDpi),
                                               OUTATTR_PageLeft, rect.left, OUTATTR_PageTop, rect.top,
                                               OUTATTR_PageRight, rect.right, OUTATTR_PageBottom, rect.bottom, TAG_END)
                              : nullptr;
  // The tile is begun before the strip and ended after it. The rows are read once both have ended,
  // when the drawing is complete.
  if (output && TVD_BeginTileOutput(output, TAG_END) && TVD_BeginStripOutput(output)) {
    for (void *node = TV_FirstNode(page->objects); node; node = TV_NextNode(node))
      VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, page,
                      TAG_END);
    int16_t more = 0;
    TVD_EndStripOutput(output, &more);
    TVD_EndTileOutput(output);
    // Three bytes a pixel to match the 24-bit bitmap; the one buffer is filled again for each row.
    std::vector<uint8_t> row(3 * size_t(grey.width));
    for (int32_t y = 0; y < grey.height; ++y) {
      TVD_ReadBitmapRowA(bitmap, 0, uint16_t(y), uint16_t(grey.width), row.data());
      for (int32_t x = 0; x < grey.width; ++x)
        grey.pixels.push_back(static_cast<uint8_t>((row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3));
    }
  }
  // The output is closed first, because it draws into the bitmap that is freed next.
  if (output) TVD_CloseOutput(output);
  if (bitmap) TVD_FreeBitmap(bitmap);
  return grey;
}

// Dark means below 128, the middle of the range, so faint edge pixels do not count as strokes.
size_t darkPixels(const Grey &grey) {
  return size_t(std::count_if(grey.pixels.begin(), grey.pixels.end(), [](uint8_t v) { return v < 128; }));
}

// A page of a line with arrowheads, an arc, a pie, a grid, a star, a gear
// and a smoothed spiral, exported to PDF and drawn by the program's own
// bitmap output at 72 dpi: the PDF passes qpdf's check, and poppler's
// rendering of it differs from the program's only at antialiased edges,
// in under 1 % of the pixels.
TEST_F(TrialDocument, ThePdfOfTheDrawingKindsDrawsAsTheBitmapOutputDoes) {
  // The comparison is the whole of this test, so it is skipped at the start when a tool is
  // missing, unlike the tests above that check the document as well.
  if (!haveCommand("pdftoppm") || !haveCommand("qpdf")) GTEST_SKIP() << "pdftoppm or qpdf is missing";
  ASSERT_NE(plainDocument(), nullptr);
  const char *const lines[] = {"DrawLine 1i 1i 7i 2i PAGE 1",
                               "SetStrokeWeight 2pt",
                               "SetStrokeBegin ARROW",
                               "SetStrokeEnd ARROW",
                               "DrawEllipse 2i 4i 1i 0.75i ARC ANGLES 30 240",
                               "DrawEllipse 5.5i 4i 1i 0.75i PIE ANGLES 45 300",
                               "DrawGrid 1i 6i 3.5i 8i DIVISIONS 5 4",
                               "DrawPolygon 5.5i 7i 1i 1i STAR SIDES 5 DEFLECTION 40",
                               "DrawPolygon 2.25i 9.5i 0.8i 0.8i GEAR SIDES 10 DEFLECTION 75",
                               "DrawSpiral 5.5i 9.5i ROUNDS 2 SPACING 0.25i",
                               "SmoothPath"};
  for (const char *line : lines) ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const std::string pdf = file("kinds.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + pdf + "\""), 1) << errorText();
  const std::string report = commandOutput("qpdf --check \"" + pdf + "\" 2>&1; echo status $?");
  EXPECT_NE(report.find("status 0"), std::string::npos) << report;
  const std::string prefix = path("kinds-poppler");
  // 72 dots per inch matches drawnPage, so the two images can be compared pixel by pixel. With
  // -singlefile the page number is left out of the name, which is therefore the prefix and ".ppm".
  ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile \"" + pdf + "\" \"" + prefix + "\"").c_str()), 0);
  const Grey exported = greyOfPpm(bytesOf(prefix + ".ppm"));
  const Grey drawn = drawnPage(VLM_FindPage(&CurDocument->le, 1));
  // Sizes and counts are asserted before the loop further down, which uses one index for both
  // images.
  ASSERT_EQ(exported.width, drawn.width);
  ASSERT_EQ(exported.height, drawn.height);
  ASSERT_EQ(exported.pixels.size(), drawn.pixels.size());
  // Two blank pages would agree perfectly, so each image must first show that something was drawn
  // on it.
  EXPECT_GT(darkPixels(drawn), 1000u) << "the page's strokes are drawn";
  EXPECT_GT(darkPixels(exported), 1000u) << "the page's strokes are exported";
  size_t differing = 0;
  // A pixel counts when the two greys are more than 64 apart, in either direction; the bytes are
  // subtracted as int, so the difference may be negative. On a page of 612 by 792 the limit below
  // is 4847 pixels.
  for (size_t i = 0; i < drawn.pixels.size(); ++i) differing += std::abs(exported.pixels[i] - drawn.pixels[i]) > 64;
  EXPECT_LT(differing, drawn.pixels.size() / 100) << differing << " of " << drawn.pixels.size() << " pixels differ";
}

// A file whose header is right but whose chunks cannot be read is a failed
// load with the load's own error, whether random bytes follow the header
// or the file was cut short; no document is left open.
TEST_F(IffDoc, DamagedOrTruncatedFilesFailWithTheLoadError) {
  ASSERT_NE(plainDocument(), nullptr);
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1) << errorText();
  ASSERT_EQ(save(file("whole.vlm")), 1) << errorText();
  // Closed so that no document is open when the damaged files are tried; the loop expects a count
  // of 0 after each of them.
  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  const Bytes whole = bytesOf(file("whole.vlm"));
  // Makes sure that cutting the file at a half and at nine tenths leaves its header in place.
  ASSERT_GT(whole.size(), 100u);
  Bytes random;
  uint32_t seed = 12345;
  // The start value is fixed, so the bytes are the same in each run and a failure can be repeated.
  // The product wraps as unsigned arithmetic does, and the top byte of the state is the one taken.
  for (int i = 0; i < 2000; ++i) random += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  // The random file states its true size, 4 for the type and 2000 for the bytes, so it is the
  // contents that cannot be read. The two cut files keep the size of the whole one and end before
  // it.
  const struct {
    const char *name;
    Bytes bytes;
  } files[] = {
      {"random", "FORM" + u32(static_cast<uint32_t>(4 + random.size())) + "DOC " + random},
      {"half", whole.substr(0, whole.size() / 2)},
      {"ninety", whole.substr(0, whole.size() * 9 / 10)},
  };
  for (const auto &f : files) {
    putBytes(file(f.name), f.bytes);
    // Cleared before the attempt, so the error read afterwards belongs to this file and not to the
    // one before.
    clearError();
    EXPECT_EQ(open(file(f.name)), 0) << f.name;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDFILE)) << f.name << ": " << errorText();
    EXPECT_EQ(TV_CountNodes(gd->documents), 0) << f.name;
  }
  // Shows that the failures above come from the damage: the file they were cut from opens.
  ASSERT_EQ(open(file("whole.vlm")), 1) << "the whole file still opens: " << errorText();
}

// A save over a file the user may not write fails and leaves the file, and
// its mode, as they were; a file replaced by a save keeps its mode.
TEST_F(IffDoc, SavesKeepTheTargetsModeAndLeaveReadOnlyFilesAlone) {
  ASSERT_NE(plainDocument(), nullptr);
  // The modes differ from one another, so a save that gave its files one fixed mode could not pass
  // all the cases.
  const struct {
    const char *name;
    mode_t mode;
    bool saved;
  } targets[] = {{"shared.vlm", 0664, true}, {"private.vlm", 0600, true}, {"readonly.vlm", 0444, false}};
  for (const auto &t : targets) {
    // Root may write to a file of mode 0444, so the save would succeed there and the expected
    // failure could not be seen.
    if (!t.saved && geteuid() == 0) {
      std::cout << "skipped " << t.name << ": permissions do not stop root from writing\n";
      continue;
    }
    const std::string target = file(t.name);
    // The file has to exist before its mode can be set, and its old contents show later whether
    // the save touched it.
    putBytes(target, "old contents");
    ASSERT_EQ(chmod(target.c_str(), t.mode), 0);
    clearError();
    EXPECT_EQ(save(target), t.saved ? 1 : 0) << t.name;
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0) << t.name;
    // The mask drops the file type, which st_mode holds as well, and keeps the permission bits.
    EXPECT_EQ(after.st_mode & 07777, t.mode) << t.name;
    if (t.saved) {
      EXPECT_EQ(bytesOf(target).substr(0, 4), "FORM") << t.name;
    } else {
      EXPECT_EQ(bytesOf(target), "old contents") << t.name;
      EXPECT_NE(error(), 0u) << t.name;
    }
  }
}

// ------------------------------------------------------------ the check

// The filter's check function, called as the module loader calls it.
class IffDocCheck : public ProgramTest {
 protected:
  // The module is loaded directly and its function found the way a loader would: from the exported
  // list `mi` to its check functions, and from there to the one for loading. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    ProgramTest::SetUp();
    module_ = dlopen((std::string(TALVENOR_RUN_DIR) + "/Filters/iff-doc.dfl").c_str(), RTLD_NOW);
    ASSERT_NE(module_, nullptr) << dlerror();
    const auto *info = static_cast<const TagItem *>(dlsym(module_, "mi"));
    ASSERT_NE(info, nullptr);
    const auto *checks = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_CheckFunctions, 0));
    check_ = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Load));
    ASSERT_NE(check_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, when the module may not have been loaded. It
    // is closed after the test has made its last call through check_.
    if (module_) dlclose(module_);
    ProgramTest::TearDown();
  }

  // The answer for a file whose first `header` bytes the loader read, with
  // the file or without; the file stands at its start afterwards.
  uintptr_t answer(const Bytes &bytes, size_t header, bool withFile) {
    MHandle handle = TV_MHAlloc(vlmApp, bytes.size(), 0);
    // The number 99 stands for no memory and 98, below, for a file left at another position.
    // Either shows up in a failed comparison as what went wrong in place of an answer.
    if (!handle) return 99;
    std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(vlmApp, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    // The header tag points at all the bytes, and the length alone says how many the check may
    // read. Without the file its tag becomes TAG_IGNORE, so the list keeps its shape.
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(bytes.data())},
                            {MODTAG_HeaderLength, header},
                            {withFile ? MODTAG_File : TAG_IGNORE, reinterpret_cast<uintptr_t>(file)},
                            {TAG_END, 0}};
    const uintptr_t answered = check_(vlmApp, tags);
    // Asked before the file is closed. A check that reads on must go back to the start, or the
    // loader would begin reading in the middle.
    const uint32_t position = TV_GetFilePos(file);
    TV_CloseFile(file);
    TV_MHFree(handle);
    return position == 0 ? answered : 98;
  }

 private:
  void *module_ = nullptr;
  TV_ModuleCheckFunc check_ = nullptr;
};

TEST_F(IffDocCheck, AnswersByTheHeaderAndByTheFormsOfTheFile) {
  // The form takes 28 bytes in all, so a header of 16 holds FORM, the size, the type and the id of
  // the first chunk.
  const Bytes document = form("DOC ", chunk("VERS", u32(2) + u32(1)));
  const Bytes drawing = form("ILUS", chunk("VERS", u32(2) + u32(1)));
  // The drawing stands before the document, so the check has to get past a form that is not its
  // own to find the one it wants.
  const Bytes catalogue = chunk("CAT ", Bytes("DOC ") + drawing + document);
  // The header of 12 bytes holds FORM, size and type and is still refused, so the check wants more
  // than those. A lone drawing is refused when the file can be searched and answered with MAYBE
  // when it cannot.
  const struct {
    const char *name;
    Bytes bytes;
    size_t header;
    bool withFile;
    uintptr_t expected;
  } cases[] = {
      {"FORM, size and DOC from the header alone", document, 16, false, MODCHECK_YES},
      {"a header of 12 bytes", document, 12, true, MODCHECK_NO},
      {"neither FORM nor CAT", Bytes("LIST") + document.substr(4), 16, true, MODCHECK_NO},
      {"a drawing without a document, with its file", drawing, 16, true, MODCHECK_NO},
      {"a drawing without a document, no file", drawing, 16, false, MODCHECK_MAYBE},
      {"a CAT holding a drawing and a document", catalogue, 16, true, MODCHECK_YES},
  };
  for (const auto &row : cases) EXPECT_EQ(answer(row.bytes, row.header, row.withFile), row.expected) << row.name;
}

// -------------------------------------------------------------- readers

// What a file of our own making loads into; `load` fails the case when the
// file does not load.
TEST_F(IffDoc, ReadersTakeEachChunkToItsNodeAndPassOverWhatTheyDoNotKnow) {
  const Bytes odd = chunk("ZZZZ", "abc");  // unknown, odd, with its pad byte
  // Flags, page number and master page name, with an unknown chunk between the record and the
  // name. The name itself is bare text, its length being the size of the chunk.
  const Bytes page = form("PAGE", chunk("PAGE", u32(1) + u32(1) + vstr("Main")) + odd + chunk("NAME", "Front"));
  // The left side has one horizontal guide. SMPG has two vertical ones and a stray byte behind
  // them, too short for a third: 8 bytes of head, twice 6 and 1 make 21. The expected text shows
  // SMPG read as the right side.
  const Bytes masterpage =
      form("MPAG", chunk("MPAG", u32(0)) + odd + chunk("NAME", "Main") +
                       form("LMPG", odd + chunk("HGUI", u32(0) + u32(0) + u16(0) + u32(5000))) +
                       form("SMPG", chunk("VGUI", u32(0) + u32(0) + u16(0) + u32(7000) + u16(0) + u32(9000) + "x")));
  // The second case states 1000 bytes for a chunk that has 3, so its text must not replace the
  // first description. The third puts node records at the top level, where no page, master page or
  // article is being read.
  const struct {
    const char *name;
    Bytes body;
    std::vector<std::string> expected;  // description, master page, guides, pages
  } cases[] = {
      {"unknown chunks of odd size, at the top and in every form",
       odd + chunk("ANNO", "kept") + masterpage + page,
       {"kept", "Main", "left h 5000;right v 7000,9000;", "1 Front Main;"}},
      {"a chunk larger than its form ends the walk, keeping what was read",
       chunk("ANNO", "first") + masterpage + Bytes("ANNO") + u32(1000) + "cut",
       {"first", "Main", "left h 5000;right v 7000,9000;", ""}},
      {"node chunks outside their forms are passed over",
       chunk("PAGE", u32(1) + u32(3) + vstr("X")) + chunk("MPAG", u32(3)) + chunk("ARTI", u32(0) + u32(1) + u32(0)) +
           chunk("HGUI", u32(0) + u32(0) + u16(0) + u32(1)) + chunk("ANNO", "after"),
       {"after", "", "", ""}},
  };
  int index = 0;
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    Document *loaded = load(row.body, "case" + std::to_string(index++) + ".vlm");
    ASSERT_NE(loaded, nullptr) << errorText();
    // Starts with four places so that a part the document lacks stays empty and is compared as
    // such.
    std::vector<std::string> seen{textOf(&loaded->le.description), "", "", ""};
    // Only the first master page is described; the files made here have one at most.
    if (auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(loaded->le.masterpages))) {
      seen[1] = textOf(&masterpage->name);
      for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node)) {
        auto *mpg = static_cast<MPG *>(node);
        for (int direction = 0; direction < 2; ++direction) {
          MHandle guides = direction == 0 ? mpg->hguides : mpg->vguides;
          if (!guides) continue;
          seen[2] += std::string(mpg->side == SIDE_LEFT    ? "left"
                                 : mpg->side == SIDE_RIGHT ? "right"
                                                           : "centre") +
                     (direction == 0 ? " h " : " v ");
          const auto *entries = static_cast<const GuideEntry *>(guides->data);
          // The entries in use stand together at the front, so the first unused one ends the list;
          // the handle can have room for more than there are guides.
          for (size_t i = 0; i < guides->size / sizeof(GuideEntry) && entries[i].inuse; ++i)
            seen[2] += (i ? "," : "") + std::to_string(entries[i].position);
          seen[2] += ";";
        }
      }
    }
    for (void *node = TV_FirstNode(loaded->le.pages); node; node = TV_NextNode(node)) {
      auto *made = static_cast<Page *>(node);
      seen[3] += std::to_string(made->number) + " " + textOf(&made->name) + " " + textOf(&made->masterpage) + ";";
    }
    EXPECT_EQ(seen, row.expected);
    ASSERT_EQ(run("CloseDocument FORCE"), 1);
  }
}

// The chunk has seven fields and may end after any of the early ones. What it leaves out keeps its
// value, so the reader must not reset the record before it reads.
TEST_F(IffDoc, NumberingEndingEarlyKeepsTheFieldsItLacks) {
  // The document's page numbering: custom start 5, then the short chunk of
  // a second element leaves format, language and prefix as they were.
  const Bytes full = chunk("PNUM", numbering(0x33, 5, 9, "Main", 3, "", "A-"));
  // The chapter reads the full chunk first and then one that ends after the master page name, 17
  // bytes in. Its modes 0x14 ask for start 4, which is not taken, and length 1, so 0x33 turns into
  // 0x13.
  const Bytes chapter =
      form("CHAP", chunk("CHAP", u32(0) + u32(2)) + full + chunk("PNUM", u16(0x14) + u32(7) + u32(8) + vstr("Other")));
  Document *loaded = load(full + chapter);
  ASSERT_NE(loaded, nullptr) << errorText();
  // The document's own values are checked as well: the chapter's second chunk must not reach the
  // element around it.
  const NumberingSettings &own = loaded->le.pagenumbering;
  EXPECT_EQ(own.modes, 0x33);
  EXPECT_EQ(own.start, 5);
  EXPECT_EQ(own.format, 3);
  EXPECT_EQ(textOf(&own.prefix), "A-");
  auto *inner = static_cast<LayoutElement *>(TV_FirstNode(loaded->le.chapters));
  ASSERT_NE(inner, nullptr);
  const NumberingSettings &short_ = inner->pagenumbering;
  EXPECT_EQ(short_.modes, 0x13) << "a start mode of 4 leaves the one the element had";
  EXPECT_EQ(short_.start, 7);
  EXPECT_EQ(textOf(&short_.masterpage), "Other");
  EXPECT_EQ(short_.format, 3) << "format, language and prefix as they were";
  EXPECT_EQ(textOf(&short_.prefix), "A-");
}

TEST_F(IffDoc, ANewerVersionIsRefusedAndLeavesNoDocument) {
  putBytes(file("new.vlm"), form("DOC ", chunk("VERS", u32(3) + u32(0)) + chunk("ANNO", "never")));
  TV_TestSetAlertAnswer(nullptr, nullptr);
  // Counted before the attempt, since documents may be open already; a document begun for the
  // refused file must be gone again.
  const uint32_t before = TV_CountNodes(gd->documents);
  EXPECT_EQ(open(file("new.vlm")), 0);
  EXPECT_EQ(TV_CountNodes(gd->documents), before);
  // Only the low 16 bits of the first word are the version.
  putBytes(file("wide.vlm"), form("DOC ", chunk("VERS", u32(0x10002) + u32(1)) + chunk("ANNO", "read")));
  ASSERT_EQ(open(file("wide.vlm")), 1) << errorText();
  EXPECT_EQ(textOf(&CurDocument->le.description), "read");
}

// Text command data: a command is 0, then its code, flags and payload
// length as VNUMs, then the payload.
Bytes vnum(uint32_t value) {
  // Seven bits go into each byte, the highest group first, and all but the last have 0x80 set.
  // 12000 is 93 * 128 + 96 and becomes DD 60; 0 still takes one byte. The limit of 5 groups covers
  // 32 bits and keeps the shift below 32.
  Bytes out;
  int groups = 1;
  while (groups < 5 && value >> (7 * groups)) ++groups;
  for (int i = groups - 1; i >= 0; --i) {
    const auto byte = static_cast<char>((value >> (7 * i)) & 0x7F);
    out += i ? static_cast<char>(byte | 0x80) : byte;
  }
  return out;
}
// The flags are always 0 here. command(27, u32(12000)) is 00 1B 00 04 00 00 2E E0, eight bytes.
Bytes command(uint32_t code, const Bytes &payload) {
  return Bytes(1, '\0') + vnum(code) + vnum(0) + vnum(static_cast<uint32_t>(payload.size())) + payload;
}

// A style tag's data is converted from the old command set only when the
// file is of version 1, which a file without a version chunk is.
TEST_F(IffDoc, StyleTagsOfAFileWithoutVersionAreConvertedAsVersionOne) {
  const Bytes stored = command(27, u32(12000));  // width before its unit existed
  // After conversion the number is a VNUM, DD 60, in place of four plain bytes, and a second
  // command with the value 10000 follows it.
  const Bytes converted = command(27, vnum(12000)) + command(26, vnum(10000));
  // The 14 are the fixed part of the record: two 16-bit words, 6 bytes for the name, 2 for the
  // empty string and 2 for the length of the data. With 8 bytes of data the record states 22.
  const Bytes tags = chunk("CTAG", Bytes("TG") + u16(static_cast<uint32_t>(14 + stored.size())) + u16(1) + u16(0) +
                                       vstr("Body") + vstr("") + u16(static_cast<uint32_t>(stored.size())) + stored);
  const struct {
    const char *name;
    Bytes file;
    Bytes expected;
  } cases[] = {
      {"no version chunk", form("DOC ", tags), converted},
      {"version 1", form("DOC ", chunk("VERS", u32(1) + u32(0)) + tags), converted},
      {"version 2", form("DOC ", chunk("VERS", u32(2) + u32(1)) + tags), stored},
  };
  int index = 0;
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const std::string name = file("tags" + std::to_string(index++) + ".vlm");
    putBytes(name, row.file);
    ASSERT_EQ(open(name), 1) << errorText();
    // The document may have tags besides the one read from the file, so the list is searched by
    // name; running off its end is caught by the assertion.
    auto *tag = static_cast<StyleTag *>(TV_FirstNode(CurDocument->le.styletags));
    while (tag && textOf(&tag->name) != "Body") tag = static_cast<StyleTag *>(TV_NextNode(tag));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->flags & 4u, 0u) << "the document filter adds no flag";
    const Bytes data = handleBytes(tag->data);
    // The first four bytes of the handle stand in front of the commands and are left out of the
    // comparison.
    EXPECT_EQ(hex(data.substr(4)), hex(row.expected));
    ASSERT_EQ(run("CloseDocument FORCE"), 1);
  }
}

// The drawing comes first in the catalogue and has to be passed over. The document form behind it
// has no version chunk, so it counts as version 1.
TEST_F(IffDoc, ACatalogueHoldingADocumentLoadsTheDocument) {
  const Bytes drawing = form("ILUS", chunk("VERS", u32(2) + u32(1)));
  // A catalogue of mixed forms has a blank type; the document's file link
  // is of the older kind, without the filter's name.
  putBytes(file("cat.vlm"),
           chunk("CAT ", Bytes("    ") + drawing +
                             form("DOC ", chunk("ANNO", "inside") + chunk("FILE", u16(0) + u16(5) + u32(0) + u32(0) +
                                                                                      vstr("/elsewhere/old.vlm")))));
  ASSERT_EQ(open(file("cat.vlm")), 1) << errorText();
  EXPECT_EQ(textOf(&CurDocument->le.description), "inside");
}

// An article whose text lives in an outside file is written without its
// text and comes back with its link and no text.
TEST_F(IffDoc, AnExternalArticleReloadsWithItsLinkAndWithoutText) {
  ASSERT_NE(plainDocument(), nullptr);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1);
  ASSERT_EQ(run("SelectText INOBJECT " + std::to_string(resultInt())), 1) << errorText();
  ASSERT_EQ(run("Insert \"Outside.\""), 1) << errorText();
  auto *article = static_cast<Article *>(TV_FirstNode(CurDocument->le.articles));
  ASSERT_NE(article, nullptr);
  // The first field holds the link's flags, and its lowest bit marks the article as external; the
  // save then leaves out the text form. The path member is not const, which is why the literal is
  // cast.
  VLMFileLink external{1, 5, 20261214, 0, const_cast<char *>("/texts/outside.txt")};
  const TagItem set[] = {{ARTATTR_FileLink, reinterpret_cast<uintptr_t>(&external)}, {TAG_END, 0}};
  ASSERT_EQ(Mset_articleattr(article, set), 1);
  ASSERT_EQ(save(file("outside.vlm")), 1) << errorText();
  // Looks at the file itself: a text form nested in the article would give a line with
  // "ARTI/CTXT/". The reloaded article alone could not tell text that was never written from text
  // that was not read.
  const std::vector<std::string> parts = outlineOf(bytesOf(file("outside.vlm")));
  EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                          [](const std::string &part) { return part.find("ARTI/CTXT/") != std::string::npos; }),
            0)
      << "no text form for the article";
  ASSERT_EQ(run("CloseDocument FORCE"), 1);

  ASSERT_EQ(open(file("outside.vlm")), 1) << errorText();
  auto *reloaded = static_cast<Article *>(TV_FirstNode(CurDocument->le.articles));
  ASSERT_NE(reloaded, nullptr) << "its frame keeps it";
  EXPECT_EQ(reloaded->linkflags & 1u, 1u);
  ASSERT_NE(reloaded->linkpath, nullptr);
  // Looks for the file's name and not the full path, so the folder in front of it may come back in
  // another form.
  EXPECT_NE(std::string(reloaded->linkpath).find("outside.txt"), std::string::npos);
  EXPECT_EQ(hex(articleText(reloaded)).find(hex("Outside.")), std::string::npos);
}

// The pages of an element, spreads entered, with the objects on them.
std::string pagesOf(LayoutElement *element) {
  // A single page reads "p1(2) ", the number in brackets being its objects. A spread reads
  // "[2-3:p2(0)p3(0) objects 4] ", its own objects counted after its pages.
  std::string out;
  const auto page = [&](Page *made) {
    out += "p" + std::to_string(made->number) + "(" + std::to_string(TV_CountNodes(made->objects)) + ")";
  };
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    // The type is looked at before the cast, because pages and spreads share this list and are
    // different records.
    if (static_cast<TreeNode *>(node)->nodetype != NODETYPE_SPREAD) {
      page(static_cast<Page *>(node));
      out += " ";
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    out += "[" + std::to_string(spread->first) + "-" + std::to_string(spread->last) + ":";
    for (void *inner = TV_FirstNode(spread->pages); inner; inner = TV_NextNode(inner)) page(static_cast<Page *>(inner));
    out += " objects " + std::to_string(TV_CountNodes(spread->objects)) + "] ";
  }
  return out;
}

// Pages come back in their order and with their numbers, also inside the
// spreads of facing master pages; the host's append would otherwise give
// back the page of the highest number.
TEST_F(IffDoc, PagesAndSpreadsComeBackInOrderWithTheirNumbers) {
  ASSERT_EQ(run("NewDocument Spreads"), 1);
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i DOUBLE FACING"), 1) << errorText();
  // Page n gets n % 3 + 1 boxes: 2, 3, 1, 2 and 3. The spread of pages 2 and 3 therefore holds 4
  // and that of 4 and 5 holds 5, so spreads that changed places would show.
  for (int number = 1; number <= 5; ++number) {
    for (int box = 0; box < number % 3 + 1; ++box)
      ASSERT_EQ(run("DrawBox 1i 1i 2i 2i PAGE " + std::to_string(number)), 1) << errorText();
  }
  const std::string before = pagesOf(&CurDocument->le);
  ASSERT_EQ(before, "p1(2) [2-3:p2(0)p3(0) objects 4] [4-5:p4(0)p5(0) objects 5] ")
      << "facing pages make spreads, which hold the objects drawn on their pages";
  ASSERT_EQ(save(file("spreads.vlm")), 1) << errorText();
  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_EQ(open(file("spreads.vlm")), 1) << errorText();
  EXPECT_EQ(pagesOf(&CurDocument->le), before);
}

// ---------------------------------------------------------- failed saves

// A save that runs out of memory anywhere (every host answer and every
// record it needs) answers 0 and leaves the file saved before as it was.
TEST_F(IffDoc, ASaveStoppedHalfWayLeavesThePreviousFileAsItWas) {
  ASSERT_NE(plainDocument(), nullptr);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1);
  ASSERT_EQ(run("SelectText INOBJECT " + std::to_string(resultInt())), 1) << errorText();
  ASSERT_EQ(run("Insert \"Kept text.\""), 1) << errorText();
  const std::string target = file("kept.vlm");
  // These bytes are not an IFF file, so even the first four letters of a new one written over them
  // would be noticed.
  putBytes(target, "the previous file");
  int failures = 0;
  // Each round allows seven more allocations than the last, which moves the point of failure
  // through the whole save. The loop ends with the first save that succeeds; the upper limit only
  // keeps it from running for ever.
  for (int32_t allowed = 0; allowed < 100000; allowed += 7) {
    // The limit is in force for the save alone and lifted with -1 straight after, so the test's
    // own reading of the file is not hit by it.
    OS_TestFailAllocationsAfter(allowed);
    const int32_t saved = save(target);
    OS_TestFailAllocationsAfter(-1);
    if (saved == 1) break;
    ++failures;
    ASSERT_EQ(bytesOf(target), "the previous file") << "after " << allowed << " allocations";
  }
  // Eleven failures mean that even 70 allowed allocations were not enough. With fewer, the rounds
  // would have tested little more than the start of the save.
  EXPECT_GT(failures, 10) << "the save needs memory all the way";
  // After the loop the target holds the one save that went through. Had none done so, it would
  // still hold the old text and fail the comparison of the type.
  const Bytes written = bytesOf(target);
  ASSERT_GE(written.size(), 12u);
  EXPECT_EQ(written.substr(8, 4), "DOC ");
}

// The filter called as the loader calls it, on a file of the test's own
// and with a host table that may refuse: a save stopped by a write that
// fails or by a host answer of 0 answers 0, and a file that refuses writes
// keeps its bytes.
VLMHost_AttrFunc realGetAttr = nullptr;
// Stands in for the host's function from the first question on, so the save fails at the
// document's own attributes.
int32_t refuseAll(void *, const TagItem *) { return 0; }
// Refuses pages and hands the rest to the real function, so the save gets as far as the first page
// before it is stopped. realGetAttr must be set before this is called.
int32_t refuseOnPages(void *node, const TagItem *tags) {
  return static_cast<TreeNode *>(node)->nodetype == NODETYPE_PAGE ? 0 : realGetAttr(node, tags);
}
// Does the same for articles, which are written before the pages, so the save stops at an earlier
// point.
int32_t refuseOnArticles(void *node, const TagItem *tags) {
  return static_cast<TreeNode *>(node)->nodetype == NODETYPE_ARTICLE ? 0 : realGetAttr(node, tags);
}

TEST_F(IffDoc, ARefusedWriteOrHostAnswerStopsTheSaveWithZero) {
  ASSERT_NE(plainDocument(), nullptr);
  ASSERT_EQ(run("DrawColumn 1i 1i 7.5i 10i PAGE 1"), 1);
  ASSERT_EQ(run("SelectText INOBJECT " + std::to_string(resultInt())), 1) << errorText();
  ASSERT_EQ(run("Insert \"Kept text.\""), 1) << errorText();
  Document *document = CurDocument;
  // Fetched from the host's real table, which the partly refusing functions above call on.
  realGetAttr = reinterpret_cast<VLMHost_AttrFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_GetAttr));
  ASSERT_NE(realGetAttr, nullptr);
  List *filter = TV_OpenModule(vlmApp, MODTYPE_FILTER, MODSUB_FILTER_DOCUMENT, MODINFO_Name, "iff-doc", TAG_END);
  ASSERT_NE(filter, nullptr);
  // Success is expected as 1 but the save answers the size it wrote, so the comparison below asks
  // only whether both are 0 or both are not.
  const struct {
    const char *name;
    int32_t mode;
    VLMHost_AttrFunc getAttr;
    uintptr_t expected;
  } cases[] = {
      {"the whole host", OSFILE_MODE_UPDATE, nullptr, 1},
      {"a file that refuses writes", OSFILE_MODE_READ, nullptr, 0},
      {"the document's attributes refused", OSFILE_MODE_UPDATE, refuseAll, 0},
      {"a page's attributes refused", OSFILE_MODE_UPDATE, refuseOnPages, 0},
      {"an article's attributes refused", OSFILE_MODE_UPDATE, refuseOnArticles, 0},
  };
  const Bytes previous = "the previous file";
  int index = 0;
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    // The first entry is found before the one of the same id further on, and MODFUNC_CONTINUE
    // leads to the host's full table for everything else. Cases without a replacement are given
    // that table directly.
    const ModuleFunction table[] = {{VLMHOST_GetAttr, reinterpret_cast<const void *>(row.getAttr)},
                                    {MODFUNC_CONTINUE, modfunctbl}};
    const std::string target = file("refused" + std::to_string(index++) + ".vlm");
    putBytes(target, previous);
    // The file exists already, so it can be opened for reading alone; writing to it then fails,
    // which is what the second case is after.
    FileHandle *out = TV_OpenFile(vlmApp, target.c_str(), row.mode, TAG_END);
    ASSERT_NE(out, nullptr);
    const uintptr_t saved =
        TV_DoModule(filter, MODCMD_Save, MODSUB_FILTER_DOCUMENT, document, MODINFO_Name, "iff-doc", MODTAG_File, out,
                    MODTAG_HostFunctions, row.getAttr ? table : modfunctbl, MODTAG_NoInteraction, 1, TAG_END);
    // Closed before the file is read back, so that nothing written is still on its way.
    TV_CloseFile(out);
    EXPECT_EQ(saved != 0, row.expected != 0);
    // Only a file that refuses writes must keep its bytes. The filter writes straight into the one
    // it is handed, so the contents left by the other stopped saves are not checked.
    if (row.mode == OSFILE_MODE_READ) {
      EXPECT_EQ(bytesOf(target), previous);
    }
    if (row.expected) {
      EXPECT_EQ(bytesOf(target).substr(8, 4), "DOC ");
    }
  }
  TV_CloseModule(filter);
}

// ------------------------------------- pictures, EPS data, text, tables

template <typename F>
F hostFunction(uint32_t id) {
  // The type given for F has to match the function with that id, as nothing checks it here; an id
  // the table lacks is not caught either.
  return reinterpret_cast<F>(TV_FindModuleFunc(modfunctbl, id));
}

// Adds the closing TAG_END, so a caller lists just the attributes. Addresses passed as values must
// stay valid until the call returns.
int32_t setAttr(void *node, std::initializer_list<TagItem> tags) {
  std::vector<TagItem> list(tags);
  list.push_back({TAG_END, 0});
  return hostFunction<VLMHost_AttrFunc>(VLMHOST_SetAttr)(node, list.data());
}

// A handle of the bytes as {length, bytes}, as the cell tags take them.
MHandle handed(const Bytes &bytes) {
  // The length goes in front in the machine's own byte order, unlike the numbers of the file. The
  // caller frees the handle.
  MHandle handle = TV_MHAlloc(vlmApp, 4 + bytes.size(), 0);
  const auto length = static_cast<uint32_t>(bytes.size());
  std::memcpy(handle->data, &length, 4);
  std::memcpy(static_cast<char *>(handle->data) + 4, bytes.data(), bytes.size());
  return handle;
}

// A cell's paint as the stream a filter reads and writes.
Bytes fsdBytes(TableCell *cell, uint32_t tag) {
  // Starts from an empty handle that the host fills. Its answer is not looked at, so a cell
  // without this paint shows as an empty string.
  MHandle handle = TV_MHAlloc(vlmApp, 0, 0);
  const TagItem ask[] = {{tag, reinterpret_cast<uintptr_t>(handle)}, {TAG_END, 0}};
  hostFunction<VLMHost_AttrFunc>(VLMHOST_GetAttr)(cell, ask);
  Bytes bytes = handleBytes(handle);
  TV_MHFree(handle);
  return bytes;
}

// Walks the text item by item and keeps those that are characters, so formatting commands between
// them do not show. The cursor and the bytes left move on together.
Bytes characters(MHandle text) {
  Bytes out;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t left = bytes.length;
  talvenor::vlm::TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (item.character) out += static_cast<char>(item.character);
  return out;
}

// What a round trip must keep of the objects of this test, as text.
std::vector<std::string> mediaOf(Page *page) {
  std::vector<std::string> out;
  for (void *node = TV_FirstNode(page->objects); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    std::string line = "kind " + std::to_string(object->kind);
    // From here on each kind adds its own fields to the line; a kind without a branch shows its
    // number alone.
    if (object->kind == KIND_PICTURE) {
      const auto &p = *reinterpret_cast<PictureObj *>(object);
      line += " link " + std::to_string(p.link & PICTURE_LINKED) + " frame path " + hex(handleBytes(p.framepath));
      // Below CUSTOM the proxy's resolution follows from the level and the
      // file, so the level alone is the picture's own.
      line += " fpo " + std::to_string(p.fpolevel);
      if (p.fpolevel == 4) line += " at " + std::to_string(p.fpodpi[0]) + "x" + std::to_string(p.fpodpi[1]);
      // A picture may have no bitmap at all, and then this part is missing from its line, which
      // differs from any picture that has one.
      if (p.bitmap && p.bitmap->bitmap) {
        TVD_Bitmap *bitmap = p.bitmap->bitmap;
        uint32_t width = 0, height = 0, fullWidth = 0, fullHeight = 0, xdpi = 0;
        TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_FullWidth, &fullWidth,
                          BMATTR_FullHeight, &fullHeight, BMATTR_FullXResolution, &xdpi, TAG_END);
        // The size of the pixels held is given next to the full size, because a linked picture may
        // hold a small copy that stands for a larger file.
        line += " bitmap " + std::to_string(width) + "x" + std::to_string(height) + " full " +
                std::to_string(fullWidth) + "x" + std::to_string(fullHeight) + "@" + std::to_string(xdpi) + " pixels";
        // The row buffer takes one 32-bit value per pixel. Writing out the pixels themselves
        // catches rows that are shifted or swapped, which equal sizes would hide.
        std::vector<uint32_t> row(width);
        for (uint32_t y = 0; y < height; ++y) {
          TVD_ReadBitmapRow(bitmap, 0, static_cast<uint16_t>(y), static_cast<uint16_t>(width), row.data());
          for (uint32_t value : row) line += " " + std::to_string(value);
        }
      }
    } else if (object->kind == KIND_EPS) {
      // The data is cut to the length the object states and not to the size of its handle, so
      // spare room does not matter.
      const auto &e = *reinterpret_cast<EPSObj *>(object);
      const CBBox &g = e.graphicbox;
      line += " type " + std::to_string(e.datakind) + " box " + std::to_string(g.left) + "," + std::to_string(g.top) +
              "," + std::to_string(g.right) + "," + std::to_string(g.bottom) + " data " + std::to_string(e.datalength) +
              " " + hex(e.data ? Bytes(static_cast<const char *>(e.data->data), e.datalength) : Bytes());
    } else if (object->kind == KIND_TEXTOBJ) {
      // Both start at 0 and are asked for by attribute id, the way a filter asks; a refused
      // question would show as two zeros.
      uint16_t mode = 0, bend = 0;
      const TagItem ask[] = {{0x80000092u, reinterpret_cast<uintptr_t>(&mode)},
                             {0x80000094u, reinterpret_cast<uintptr_t>(&bend)},
                             {TAG_END, 0}};
      hostFunction<VLMHost_AttrFunc>(VLMHOST_GetAttr)(object, ask);
      line += " mode " + std::to_string(mode) + " bend " + std::to_string(bend);
    } else if (object->kind == KIND_TABLE) {
      const Table &t = *talvenor::vlm::table::of(object);
      line += " " + std::to_string(t.rows) + "x" + std::to_string(t.columns);
      // Cells come in the order of the list, each with its column, row and span. Formulas are
      // given as text next to the value worked out from them.
      for (void *item = TV_FirstNode(t.cells); item; item = TV_NextNode(item)) {
        auto *cell = static_cast<TableCell *>(item);
        line += " | " + std::to_string(cell->column) + "," + std::to_string(cell->row) + " " +
                std::to_string(cell->columnspan) + "x" + std::to_string(cell->rowspan) + " value " +
                std::to_string(cell->valuekind) + " " + characters(cell->valuetext) + " = " +
                std::to_string(cell->value) + " format " + std::to_string(cell->formatkind) + " " +
                characters(cell->formattext) + " text " + characters(cell->text) + " paints";
        // The five paint attributes of a cell have consecutive ids, and one that is not set adds
        // an empty string.
        for (uint32_t tag = 0x800000D4u; tag <= 0x800000D8u; ++tag) line += " " + hex(fsdBytes(cell, tag));
      }
    }
    out.push_back(line);
  }
  return out;
}

// The record `id` of the first IOBJ chunk that holds one, with its header.
Bytes recordIn(const Bytes &file, const Bytes &id) {
  // IOBJ is searched for as plain text, so the walk does not need to know the forms around it.
  for (size_t at = file.find("IOBJ"); at != Bytes::npos; at = file.find("IOBJ", at + 4)) {
    if (at + 8 > file.size()) break;
    // The end is held to the size of the file in case the chunk states more than is there.
    const size_t end = std::min(file.size(), at + 8 + be32(file, at + 4));
    for (size_t p = at + 8; p + 4 <= end;) {
      // A record has a two-letter id, a 16-bit length and its data, padded to an even count. A
      // record of length 5 moves the walk on by 10.
      const size_t length = (static_cast<uint8_t>(file[p + 2]) << 8) | static_cast<uint8_t>(file[p + 3]);
      if (file.compare(p, 2, id) == 0) return file.substr(p, 4 + length);
      p += 4 + length + (length & 1);
    }
  }
  return {};
}

TEST_F(IffDoc, PicturesEPSDataTextObjectsAndTablesComeBack) {
  ASSERT_NE(plainDocument(), nullptr);
  // Runs a drawing command and turns the id it answers into the object. Null stands for a failed
  // command, so each use asserts on it.
  const auto made = [&](const std::string &command) -> Object * {
    if (run(command) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  };
  const TagItem grey[] = {
      {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, 72}, {BMATTR_YResolution, 72}, {TAG_END, 0}};
  // The pixel at x, y is (x * 37 + y * 11 + seed) % 256, so neighbours differ: with seed 0 the one
  // at 6, 4 is 266 - 256 = 10. Each picture gets its own seed, so one picture's pixels cannot pass
  // for another's.
  const auto paint = [](PictureBitmapHandle *handle, uint32_t width, uint32_t height, uint32_t seed) {
    for (uint32_t y = 0; y < height; ++y) {
      std::vector<uint32_t> row(width);
      for (uint32_t x = 0; x < width; ++x) row[x] = (x * 37 + y * 11 + seed) % 256;
      TVD_WriteBitmapRow(handle->bitmap, 0, static_cast<uint16_t>(y), static_cast<uint16_t>(width), row.data());
    }
  };

  // An embedded picture, a linked one at FPO COARSE whose proxy stands for
  // a larger file, and a framed one masked by a box.
  Object *embedded = made("DrawPicture 1i 1i 2i 2i INTERNAL");
  ASSERT_NE(embedded, nullptr) << errorText();
  PictureBitmapHandle *bitmap = Mnew_bm(embedded, 7, 5, 8, grey);
  ASSERT_NE(bitmap, nullptr);
  paint(bitmap, 7, 5, 0);
  Object *linked = made("DrawPicture 3i 1i 4i 2i INTERNAL");
  ASSERT_NE(linked, nullptr);
  // The linked file is there and unchanged, so that the proxy is kept.
  std::string proxyFile = file("proxy.pgm");
  putBytes(proxyFile, "P5\n400 300\n255\n" + Bytes(400 * 300, '\x80'));
  FileInfo info{};
  ASSERT_TRUE(TV_GetExFileInfo(vlmApp, proxyFile.c_str(), &info));
  VLMFileLink link{1, 5, info.date, info.time, proxyFile.data()};
  ASSERT_EQ(setAttr(linked, {{OBJATTR_FileInfo, reinterpret_cast<uintptr_t>(&link)}}), 1);
  // The level is set before the small bitmap is made below, so that the bitmap belongs to a
  // picture already at COARSE.
  ASSERT_EQ(run("EditPicture FPO COARSE OBJECTID " + std::to_string(linked->id)), 1) << errorText();
  PictureBitmapHandle *proxy = Mnew_bm(linked, 4, 3, 8, grey);
  ASSERT_NE(proxy, nullptr);
  paint(proxy, 4, 3, 100);
  // Tells the 4 by 3 bitmap that it stands for the file's 400 by 300 pixels. The description shows
  // both sizes, so losing either is noticed.
  TVD_SetBitmapAttr(proxy->bitmap, BMATTR_FullWidth, 400, BMATTR_FullHeight, 300, BMATTR_FullXResolution, 300,
                    BMATTR_FullYResolution, 300, TAG_END);
  Object *framed = made("DrawPicture 5i 1i 7i 3i INTERNAL");
  ASSERT_NE(framed, nullptr);
  PictureBitmapHandle *masked = Mnew_bm(framed, 6, 6, 8, grey);
  ASSERT_NE(masked, nullptr);
  paint(masked, 6, 6, 50);
  Object *mask = made("DrawBox 5.5i 1.5i 6.5i 2.5i");
  ASSERT_NE(mask, nullptr);
  // The box becomes the mask and leaves the page.
  ASSERT_EQ(run("MakePictureMask OBJECTIDLIST 2 " + std::to_string(framed->id) + " " + std::to_string(mask->id)), 1)
      << errorText();

  // An EPS object from a plain EPS file, and one of data type 4 (PDF).
  const std::string eps = std::string(TALVENOR_PROGRAM_TESTS) + "/../../Filters/EPS/tests/fixtures/plain-im.eps";
  ASSERT_EQ(run("PlaceGraphic FILTER EPS FILE \"" + eps + "\""), 1) << errorText();
  Object *pdf = made("DrawEPS 1i 4i 2i 5i");
  ASSERT_NE(pdf, nullptr) << errorText();
  // A box of 612 by 792, far from the shape of the drawn object, so a box recomputed from the
  // object would not match.
  const CBBox media{0, 0, 612, 792};
  VLMFileLink embeddedLink{0, 5, 0, 0, nullptr};
  ASSERT_EQ(setAttr(pdf, {{0x800000B8u, 4},
                          {0x80000088u, reinterpret_cast<uintptr_t>(&media)},
                          {OBJATTR_FileInfo, reinterpret_cast<uintptr_t>(&embeddedLink)}}),
            1);
  const Bytes pdfData = "%PDF-1.4\n% data of odd length\n";
  ASSERT_EQ(
      Mwrite_epsdata(pdf, reinterpret_cast<const uint8_t *>(pdfData.data()), static_cast<uint32_t>(pdfData.size())), 1);

  // A text object along a path with its lines bent, the effects' kind
  // installed as a plug-in installs it.
  const TagItem effects[] = {{VLMINSTALL_Kind, 0},
                             {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("TextMorph")},
                             {VLMINSTALL_SubKind, KIND_TEXTOBJ},
                             {TAG_END, 0}};
  // The kind has to be installed before the text object is edited, because the command below uses
  // it.
  ASSERT_EQ(hostFunction<VLMHost_TagFunc>(VLMHOST_Install)(effects), 1);
  Object *along = made("DrawTextObj 3i 4i");
  ASSERT_NE(along, nullptr) << errorText();
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 50 TEXTMORPH ALONG BENDLINES TRUE OBJECTID " +
                std::to_string(along->id)),
            1)
      << errorText();

  // A table of 3 rows and 2 columns: A1:B1 joined, a number with a format,
  // a formula, a filled and bordered cell.
  Object *table = made("DrawTable 1i 7i 3i 9i ROWS 3 COLUMNS 2");
  ASSERT_NE(table, nullptr) << errorText();
  // Cells are found by where they start, counted from 0. A cell swallowed by a join is no longer
  // in the list and gives null, which the check after the join uses.
  const auto cellAt = [&](uint16_t column, uint16_t row) -> TableCell * {
    for (void *item = TV_FirstNode(talvenor::vlm::table::of(table)->cells); item; item = TV_NextNode(item))
      if (static_cast<TableCell *>(item)->column == column && static_cast<TableCell *>(item)->row == row)
        return static_cast<TableCell *>(item);
    return nullptr;
  };
  ASSERT_NE(cellAt(0, 0), nullptr);
  TABLE_SetCellSize(table, cellAt(0, 0), 2, 1, nullptr);
  ASSERT_EQ(cellAt(0, 0)->columnspan, 2) << "A1:B1 joined";
  ASSERT_EQ(cellAt(1, 0), nullptr);
  const std::string id = " OBJECTID " + std::to_string(table->id);
  // Column 0, row 1 is A2. It gets its number before B2 gets the formula that refers to it.
  ASSERT_EQ(run("SetCell VALUE 2.5 FORMAT 0.00 CELLINDEX 0 1" + id), 1) << errorText();
  ASSERT_EQ(run("SetCell VALUE =A2*2 CELLINDEX 1 1" + id), 1) << errorText();
  // This box is only a source of CMYK paint for the cell. Its stream is copied out, and the box is
  // deleted before the page is described.
  Object *colour = made("DrawBox 5i 5i 6i 6i");
  ASSERT_NE(colour, nullptr);
  ASSERT_EQ(run("SetColor CMYK 0 100 80 10 FILL OBJECTID " + std::to_string(colour->id)), 1) << errorText();
  const Bytes stream = handleBytes(colour->fsd);
  ASSERT_FALSE(stream.empty());
  MHandle given = handed(stream);
  TableCell *painted = cellAt(1, 2);
  ASSERT_NE(painted, nullptr);
  // The same paint goes to three of the cell's five attributes; the other two stay as they were,
  // so a mix-up between them would show.
  ASSERT_EQ(setAttr(painted, {{0x800000D4u, reinterpret_cast<uintptr_t>(given)},
                              {0x800000D5u, reinterpret_cast<uintptr_t>(given)},
                              {0x800000D8u, reinterpret_cast<uintptr_t>(given)}}),
            1);
  TV_MHFree(given);
  ASSERT_EQ(run("DeleteObject OBJECTID " + std::to_string(colour->id)), 1);

  Page *page = static_cast<Page *>(TV_FirstNode(CurDocument->le.pages));
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> before = mediaOf(page);
  // Three pictures, the placed EPS file, the PDF data, the text object and the table. The mask and
  // the box that lent its colour are no longer on the page. Index 1 is the linked picture and 5
  // the text object.
  ASSERT_EQ(before.size(), 7u);
  EXPECT_NE(before[1].find("full 400x300@300"), std::string::npos) << before[1];
  EXPECT_NE(before[1].find(" fpo 3 "), std::string::npos) << "COARSE: " << before[1];
  EXPECT_NE(before[5].find("mode 2 bend 1"), std::string::npos) << before[5];

  const std::string first = file("media.vlm"), second = file("media-again.vlm");
  ASSERT_EQ(save(first), 1) << errorText();
  const Bytes saved = bytesOf(first);
  // Compares the record with its header: the id, a length of 4 and two 16-bit words. These bytes
  // are checked in the file, since a writer and reader that were wrong in the same way would still
  // agree with each other.
  EXPECT_EQ(recordIn(saved, "FX"), "FX" + u16(4) + u16(2) + u16(2));
  // Only the header and the first three words are compared; the remaining 12 of the 18 bytes are
  // left open.
  EXPECT_EQ(recordIn(saved, "RH").substr(0, 10), "RH" + u16(18) + u16(0) + u16(0) + u16(2));
  const std::vector<std::string> parts = outlineOf(saved);
  EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](const std::string &p) { return p.ends_with("OBMH 8"); }), 1)
      << "the linked picture alone";

  ASSERT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_EQ(open(first), 1) << errorText();
  page = static_cast<Page *>(TV_FirstNode(CurDocument->le.pages));
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> after = mediaOf(page);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "object " << i;
  ASSERT_EQ(save(second), 1) << errorText();
  // The document's own name and file record where it was saved.
  const auto drawings = [](const Bytes &file) {
    // Keeps the lines inside drawings. An outline has ids and sizes but no contents, so this
    // compares the structure of the two files, not their bytes.
    std::vector<std::string> kept;
    for (const std::string &line : outlineOf(file))
      if (line.find("ILUS/") != std::string::npos) kept.push_back(line);
    return kept;
  };
  EXPECT_EQ(drawings(bytesOf(second)), drawings(saved)) << "saving again gives the same chunks";
  EXPECT_FALSE(drawings(saved).empty());

  // The embedded picture's FORM ILBM, cut out of the file, is an ILBM file
  // netpbm reads to the same pixels.
  if (!haveCommand("ilbmtoppm")) GTEST_SKIP() << "ilbmtoppm (netpbm) is not installed";
  // The type stands 8 bytes into its form, so the form starts 8 bytes before the first ILBM; the
  // next line makes sure of it. The first one found belongs to the embedded picture, the first
  // object on the page.
  const size_t ilbm = saved.find("ILBM") - 8;
  ASSERT_EQ(saved.substr(ilbm, 4), "FORM");
  // The stated size leaves out the 8 bytes of id and size, which are added here so that the piece
  // is a complete file.
  putBytes(file("cut.iff"), saved.substr(ilbm, 8 + be32(saved, ilbm + 4)));
  const Bytes ppm = commandOutput("ilbmtoppm \"" + file("cut.iff") + "\" 2>/dev/null");
  const Grey shown = greyOfPpm(ppm);
  ASSERT_EQ(shown.width, 7);
  ASSERT_EQ(shown.height, 5);
  // The embedded picture was painted with seed 0, so the formula needs no third term. Its grey
  // pixels have three equal channels, whose mean is the value itself.
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 7; ++x) EXPECT_EQ(shown.pixels[y * 7 + x], (x * 37 + y * 11) % 256) << x << "," << y;
}

// A linked picture's proxy is written as the pixels it holds; its level,
// and a custom level's resolution, must come back with it, or the next
// reading of the file makes a proxy of another size.
TEST_F(IffDoc, ALinkedPictureKeepsItsProxyLevelAndResolution) {
  struct Case {
    const char *words;
    uint16_t level;
    uint16_t xdpi, ydpi;  // a custom level's, else 0
  };
  // The custom cases have different resolutions across and down, so a swap of the two would show.
  // For the named levels the zeros mean that no resolution is checked.
  const Case cases[] = {
      {"DEFAULT", 0, 0, 0}, {"FINE", 1, 0, 0},           {"MEDIUM", 2, 0, 0},
      {"COARSE", 3, 0, 0},  {"CUSTOM 50 60", 4, 50, 60}, {"CUSTOM 10 12", 4, 10, 12},
  };
  const std::string image = file("linked.pgm");
  putBytes(image, "P5\n400 300\n255\n" + Bytes(400 * 300, '\x40'));
  FileInfo info{};
  ASSERT_TRUE(TV_GetExFileInfo(vlmApp, image.c_str(), &info));
  const TagItem grey[] = {
      {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, 300}, {BMATTR_YResolution, 300}, {TAG_END, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    ASSERT_NE(plainDocument(), nullptr);
    ASSERT_EQ(run("DrawPicture 1i 1i 2i 2i INTERNAL"), 1) << errorText();
    Object *picture = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(picture, nullptr);
    // The link carries the file's real date and time, so the file counts as unchanged when the
    // document is opened again.
    VLMFileLink link{1, 5, info.date, info.time, const_cast<char *>(image.c_str())};
    ASSERT_EQ(setAttr(picture, {{OBJATTR_FileInfo, reinterpret_cast<uintptr_t>(&link)}}), 1);
    ASSERT_EQ(run(std::string("EditPicture FPO ") + c.words + " OBJECTID " + std::to_string(picture->id)), 1)
        << errorText();
    // The proxy as the host makes it while the file is read: full-size rows
    // into a reduced copy.
    PictureBitmapHandle *proxy = Mnew_bm(picture, 400, 300, 8, grey);
    ASSERT_NE(proxy, nullptr);
    std::vector<uint32_t> row(400, 0x40);
    for (uint16_t y = 0; y < 300; ++y) TVD_WriteBitmapRow(proxy->bitmap, 0, y, 400, row.data());
    // Shows that the command set the level before anything is saved; a failure here is not the
    // filter's.
    ASSERT_EQ(reinterpret_cast<PictureObj *>(picture)->fpolevel, c.level);
    // The reduced width is kept for the comparison after reopening. It is the check for the named
    // levels, whose resolution the table does not give.
    uint32_t width = 0, xdpi = 0, ydpi = 0;
    TVD_GetBitmapAttr(proxy->bitmap, BMATTR_ReducedWidth, &width, BMATTR_ReducedXResolution, &xdpi,
                      BMATTR_ReducedYResolution, &ydpi, TAG_END);
    if (c.xdpi) {
      EXPECT_EQ(xdpi, c.xdpi);
      EXPECT_EQ(ydpi, c.ydpi);
    }

    // The same name is used in each round, so a save replaces the file of the round before.
    const std::string saved = file("fpo.vlm");
    ASSERT_EQ(save(saved), 1) << errorText();
    ASSERT_EQ(run("CloseDocument FORCE"), 1);
    ASSERT_EQ(open(saved), 1) << errorText();
    Page *page = static_cast<Page *>(TV_FirstNode(CurDocument->le.pages));
    ASSERT_NE(page, nullptr);
    auto *back = static_cast<Object *>(TV_FirstNode(page->objects));
    ASSERT_NE(back, nullptr);
    // The kind is asserted before the object is read as a picture, since the cast itself checks
    // nothing.
    ASSERT_EQ(back->kind, KIND_PICTURE);
    const PictureObj &p = *reinterpret_cast<PictureObj *>(back);
    EXPECT_EQ(p.link & PICTURE_LINKED, PICTURE_LINKED);
    ASSERT_NE(p.bitmap, nullptr) << "the file is unchanged, so the proxy stays";
    EXPECT_EQ(p.fpolevel, c.level);
    if (c.xdpi) {
      EXPECT_EQ(p.fpodpi[0], c.xdpi);
      EXPECT_EQ(p.fpodpi[1], c.ydpi);
    }
    uint32_t widthBack = 0, fullBack = 0;
    TVD_GetBitmapAttr(p.bitmap->bitmap, BMATTR_ReducedWidth, &widthBack, BMATTR_FullWidth, &fullBack, TAG_END);
    // The small copy must have its old width while the full width is still 400; a proxy saved as
    // if it were the whole picture would fail the second check.
    EXPECT_EQ(widthBack, width);
    EXPECT_EQ(fullBack, 400u);
    ASSERT_EQ(run("CloseDocument FORCE"), 1);
  }
}

}  // namespace
