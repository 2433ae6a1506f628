// Style-tag files: the tags a document or chapter saves, appended to
// documents where an identical tag is found rather than copied, files of
// the first version converted as they are read, and files cut short or
// hostile refused with nothing lost; a save that fails keeps the old file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "styles/styles.h"
#include "tests/command_bytes.h"
#include "tests/program_fixture.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

// Stores the high byte first and keeps only the low 16 bits, so 0x5447 becomes 54 47 and anything
// above 65535 is cut.
Bytes be16(uint32_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
Bytes be32(uint32_t value) { return be16(value >> 16) + be16(value & 0xFFFF); }
// The size states the data alone, while a zero byte outside it pads odd data to an even length.
// Three bytes of data give a size of 3 in a chunk of 4 + 4 + 3 + 1 = 12 bytes.
Bytes chunk(const std::string &id, const Bytes &data) {
  Bytes out = raw(id) + be32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() & 1) out.push_back(0);
  return out;
}
// The size counts the four bytes of the type and the chunks, but not the word FORM or the size
// itself. A form without chunks therefore states 4.
Bytes form(const Bytes &chunks) {
  return raw("FORM") + be32(static_cast<uint32_t>(chunks.size() + 4)) + raw("CTAG") + chunks;
}
// A tag record of a kind, with a name, no next style, and command data.
Bytes record(uint32_t kind, const std::string &name, const Bytes &data) {
  // Name, next style and data are each preceded by a 16-bit length. For the name "Fine" and no
  // data the body is 2 + 2 + 2 + 4 + 2 + 2 = 14 bytes.
  const Bytes body = be16(kind) + be16(0) + be16(static_cast<uint32_t>(name.size())) + chars(name) + be16(0) +
                     be16(static_cast<uint32_t>(data.size())) + data;
  // As with chunks, the stated size leaves out the marker, the size field and the padding byte, so
  // a reader has to step over the padding itself.
  Bytes out = be16(0x5447) + be16(static_cast<uint32_t>(body.size())) + body;
  if (body.size() & 1) out.push_back(0);
  return out;
}
Bytes versionTwo() { return chunk("VERS", be32(2) + be32(1)); }

class TagFiles : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(run("NewDocument Book"), 1);
  }

  std::string file(const std::string &name, const Bytes &bytes) {
    const std::string at = path(name);
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before a command reads it. An existing file of that name is replaced.
    std::ofstream(at, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return at;
  }
  static Bytes contents(const std::string &at) {
    std::ifstream in(at, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names come in list order, so comparing two results also shows that no tag has moved. Each
  // is copied by its length and not up to a terminator.
  static std::vector<std::string> tagNames(LayoutElement *element) {
    std::vector<std::string> out;
    for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
      const VStr64 &name = static_cast<StyleTag *>(node)->name;
      out.emplace_back(name.text, name.text + name.length);
    }
    return out;
  }
  static std::vector<std::string> tagNames() { return tagNames(&CurDocument->le); }
  // Looks in the document alone and not in its chapters, since each test here is about the element
  // the tags were added to.
  static StyleTag *tag(const std::string &name) {
    VStr *wanted = NativeToVStr(name.c_str());
    StyleTag *found = VLM_SearchTagLevel(&CurDocument->le, wanted);
    VStrFree(wanted);
    return found;
  }
  static Bytes dataOf(const StyleTag *tag) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::tagStream(tag, &length);
    return Bytes(bytes, bytes + length);
  }
  // A null tag gives false, so a tag that was not made shows as a failed assertion and not as a
  // crash.
  static bool setData(StyleTag *tag, const Bytes &data) {
    return tag && VLM_SetTagData(tag, data.data(), static_cast<uint32_t>(data.size()));
  }
};

TEST_F(TagFiles, ASavedFileAppendedToItsDocumentAddsNothing) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH NEXTSTYLETAG Body"), 1);
  ASSERT_TRUE(setData(tag("Body"), cmd(27, V(12000))));
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1);
  const std::string saved = path("all.tag");
  ASSERT_EQ(run("SaveStyleTags FILE " + saved), 1) << errorText();
  const Bytes bytes = contents(saved);
  // The next checks read the first 36 bytes, so a shorter file must stop the test here.
  ASSERT_GE(bytes.size(), 36u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), raw("FORM"));
  // After FORM and its size come the type at byte 8, the 16-byte version chunk at 12, and the tag
  // chunk's id and size at 28 and 32. Its data starts at 36 and has to fill the rest of the file,
  // hence the size minus 36.
  EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 36),
            raw("CTAG") + versionTwo() + raw("CTAG") + be32(static_cast<uint32_t>(bytes.size() - 36)));
  const std::vector<std::string> before = tagNames();
  ASSERT_EQ(run("AppendStyleTags FILE " + saved), 1) << errorText();
  // Each tag must be recognised as already there, the locked colours and the tag that names itself
  // as next style included; otherwise numbered copies would appear.
  EXPECT_EQ(tagNames(), before);
}

TEST_F(TagFiles, ADifferingTagArrivesNumberedAndASecondAppendReusesIt) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  ASSERT_TRUE(setData(tag("Body"), cmd(27, V(12000))));
  const std::string saved = path("body.tag");
  ASSERT_EQ(run("SaveStyleTags FILE " + saved + " PARAGRAPH"), 1);
  // The document's Body now holds 9000 while the file still holds 12000, so they share a name but
  // not a definition.
  ASSERT_TRUE(setData(tag("Body"), cmd(27, V(9000))));
  const size_t count = tagNames().size();
  // The first round finds no match and adds "Body 1". The second finds that tag equal to the one
  // in the file and adds nothing, so the count stays one higher in both.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(run("AppendStyleTags FILE " + saved + " PARAGRAPH"), 1) << round;
    EXPECT_EQ(tagNames().size(), count + 1) << round;
    ASSERT_NE(tag("Body 1"), nullptr);
    EXPECT_EQ(dataOf(tag("Body 1")), cmd(27, V(12000)));
  }
}

TEST_F(TagFiles, AChaptersFileHoldsItsDocumentsTagsAfterItsOwn) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  ASSERT_EQ(run("NewStyleTag Note PARAGRAPH CHAPTER :Part"), 1);
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(CurDocument->le.chapters));
  const std::string saved = path("chapter.tag");
  ASSERT_EQ(run("SaveStyleTags FILE " + saved + " PARAGRAPH CHAPTER :Part"), 1);
  // Only the chapter's own tags count as already there. Note is found in it, while Body belongs to
  // the document and is copied, after Note as in the file.
  ASSERT_EQ(run("AppendStyleTags FILE " + saved + " PARAGRAPH CHAPTER :Part"), 1);
  EXPECT_EQ(tagNames(chapter), (std::vector<std::string>{"Note", "Body"})) << "the document's tag copied in";
}

TEST_F(TagFiles, KindsOutsideTheMaskAreSkippedWhole) {
  // The wanted object tag stands between two others, so it is found only if the record before it
  // is stepped over by its exact length, padding included.
  const Bytes tags = record(1, "Para", cmd(27, V(10))) + record(3, "Frame", cmd(100)) + record(2, "Char", {});
  const std::string at = file("mixed.tag", form(versionTwo() + chunk("CTAG", tags)));
  ASSERT_EQ(run("AppendStyleTags FILE " + at + " OBJECT"), 1) << errorText();
  ASSERT_NE(tag("Frame"), nullptr);
  EXPECT_EQ(tag("Frame")->kind, 3);
  EXPECT_EQ(dataOf(tag("Frame")), cmd(100));
  clearError();
  EXPECT_EQ(tag("Para"), nullptr);
  EXPECT_EQ(tag("Char"), nullptr);
}

// A file without a version chunk is of the first version: fonts came as a
// family and a style, a size without a width, paragraph spacing and
// indents as pairs, references as bare names.
TEST_F(TagFiles, FirstVersionDataIsConvertedAsItIsRead) {
  struct Case {
    const char *what;
    Bytes version1, converted;
  };
  // Some codes change their meaning: in the first version 26 is the font style, which is joined to
  // the family before it as Times-Bold, while afterwards 26 is the width. A size of 12000 alone
  // gets the width 10000; with 8000 as its second number, that number moves into a 26 of its own.
  // Further numbers of 60 and 64 move to 93 and 92. A reference gains a length around its name,
  // also inside a fill, and an outline that is off loses its fill and gets a flag.
  const Case cases[] = {
      {"family then style", cmd(25, raw("Times")) + cmd(26, raw("Bold")),
       cmd(25, raw("Times")) + cmd(25, raw("Times-Bold"))},
      {"a size without a width", cmd(27, V(12000)), cmd(27, V(12000)) + cmd(26, V(10000))},
      {"a size with a width", cmd(27, V(12000) + V(8000)), cmd(27, V(12000)) + cmd(26, V(8000))},
      {"spacing before and after", cmd(60, V(1) + V(300) + V(4)), cmd(60, V(1) + V(300)) + cmd(93, V(4))},
      {"indents", cmd(64, V(10) + V(20)), cmd(64, V(10)) + cmd(92, V(20))},
      {"a bare reference", chars("a") + cmd(4, chars("Red")), chars("a") + cmd(4, block(chars("Red")))},
      {"a reference in a fill", cmd(100, cmd(4, chars("Red"))), cmd(100, cmd(4, block(chars("Red"))))},
      {"an outline that is off", cmd(31, V(0) + cmd(100)), cmd(31, V(0), TEXTFLAG_STYLE)},
      {"another command", cmd(53, V(2)), cmd(53, V(2))},
  };
  for (const Case &c : cases) {
    talvenor::vlm::ItemBytes out;
    EXPECT_EQ(talvenor::vlm::ProcessCTXT(1, &out, c.version1.data(), static_cast<uint32_t>(c.version1.size())), 1);
    EXPECT_EQ(out, c.converted) << c.what;
  }
  // The same conversion is checked through a whole file, which counts as the first version because
  // it has no VERS chunk.
  const std::string at = file("old.tag", form(chunk("CTAG", record(2, "Heavy", cases[0].version1))));
  ASSERT_EQ(run("AppendStyleTags FILE " + at), 1) << errorText();
  EXPECT_EQ(dataOf(tag("Heavy")), cases[0].converted);

  std::string longName(70, 'f');
  talvenor::vlm::ItemBytes out;
  const Bytes family = cmd(25, raw(longName));
  // The 70 characters are more than the 63 a converted font name may have, so the rest is dropped
  // and the conversion goes on.
  talvenor::vlm::ProcessCTXT(1, &out, family.data(), static_cast<uint32_t>(family.size()));
  EXPECT_EQ(out, cmd(25, raw(std::string(63, 'f')))) << "cut to 63 bytes";

  // Later versions are copied as they stand; without a builder nothing is.
  out.clear();
  // With version 2 the same name keeps all its 70 characters, as the limit belongs to the
  // conversion only.
  EXPECT_EQ(talvenor::vlm::ProcessCTXT(2, &out, family.data(), static_cast<uint32_t>(family.size())), 1);
  EXPECT_EQ(out, family);
  EXPECT_EQ(talvenor::vlm::ProcessCTXT(1, nullptr, family.data(), static_cast<uint32_t>(family.size())), 0);
}

TEST_F(TagFiles, AFormOfSizeFourSucceedsEmptyAndHostileFilesAreRefused) {
  const size_t count = tagNames().size();
  // A size of 4 covers just the type, so there are no chunks to read. This is a valid empty file
  // and not a failure.
  EXPECT_EQ(run("AppendStyleTags FILE " + file("four.tag", raw("FORM") + be32(4) + raw("CTAG"))), 1);
  EXPECT_EQ(tagNames().size(), count);
  const Bytes good = record(1, "Fine", {});
  // Each record takes 18 bytes, so the chunk states 36 but holds only 33, and the file ends inside
  // the second record.
  Bytes cutChunk = form(chunk("CTAG", good + good));
  cutChunk.resize(cutChunk.size() - 3);
  struct Case {
    const char *what;
    Bytes bytes;
    uint32_t error;  // 0: a plain failure
  };
  // The first three break the format and report ERR_INVALIDFILE: a wrong id, a record of 200 bytes
  // where 8 follow, and a name of 90 in a record of 8. The last two simply end too early, and only
  // the failure itself is checked.
  const Case cases[] = {
      {"not a FORM", raw("LIST") + be32(4) + raw("CTAG"), ERR_INVALIDFILE},
      {"a record past its chunk", form(chunk("CTAG", be16(0x5447) + be16(200) + Bytes(8, 0))), ERR_INVALIDFILE},
      {"a name past its record", form(chunk("CTAG", be16(0x5447) + be16(8) + be16(1) + be16(0) + be16(90) + be16(0))),
       ERR_INVALIDFILE},
      {"a header cut short", raw("FORM") + be16(0), 0},
      {"a chunk cut short", cutChunk, 0},
  };
  for (const Case &c : cases) {
    // Clears the code left by the case before, so that the one checked belongs to this file.
    clearError();
    EXPECT_EQ(run("AppendStyleTags FILE " + file("bad.tag", c.bytes)), 0) << c.what;
    if (c.error) {
      EXPECT_EQ(error(), c.error) << c.what;
    }
  }
  // Every cut of a good file is read up to the cut and no further.
  const std::vector<std::string> before = tagNames();
  const Bytes whole = form(versionTwo() + chunk("CTAG", record(1, "Cut", cmd(27, V(10))) + record(1, "Last", {})));
  // Each length from 0 up to one byte less than the whole is tried. The results are not looked at,
  // since only the tags left behind matter here.
  for (size_t size = 0; size < whole.size(); ++size)
    run("AppendStyleTags FILE " + file("cut.tag", Bytes(whole.begin(), whole.begin() + static_cast<long>(size))));
  std::vector<std::string> expected = before;
  // Cut is read whole by many of the longer cuts, yet it is added once, as later rounds find the
  // identical tag. Last ends with the file's final byte, so each cut damages it.
  expected.push_back("Cut");
  EXPECT_EQ(tagNames(), expected) << "the first record came in once, the last never whole";
}

TEST_F(TagFiles, ANewerVersionIsRefusedWithAnAlert) {
  int alerts = 0;
  // The alert is answered with 1 in place of a person, and the counter reached through the data
  // pointer shows how often it came up.
  TV_TestSetAlertAnswer(
      [](int32_t, const char *, const char *, void *data) {
        ++*static_cast<int *>(data);
        return 1;
      },
      &alerts);
  // The version chunk stands between two tag chunks. Early is taken in before the version is
  // known, and reading stops at version 3, before Late.
  const std::string at = file("new.tag", form(chunk("CTAG", record(1, "Early", {})) + chunk("VERS", be32(3) + be32(0)) +
                                              chunk("CTAG", record(1, "Late", {}))));
  EXPECT_EQ(run("AppendStyleTags FILE " + at), 0);
  EXPECT_EQ(alerts, 1);
  EXPECT_NE(tag("Early"), nullptr) << "tags before the version stay";
  clearError();
  EXPECT_EQ(tag("Late"), nullptr);
}

TEST_F(TagFiles, AFailedSaveKeepsTheOldFile) {
  const std::string saved = path("keep.tag");
  const Bytes old = raw("old contents");
  file("keep.tag", old);
  ASSERT_EQ(run("NewStyleTag Huge PARAGRAPH"), 1);
  // 70,000 bytes of data: more than a record's 16-bit size can state.
  ASSERT_TRUE(setData(tag("Huge"), Bytes(70000, 'a')));
  // The failure comes while the tags are being written, so the old file can survive only if the
  // save does not write straight over it.
  EXPECT_EQ(run("SaveStyleTags FILE " + saved + " PARAGRAPH"), 0);
  EXPECT_EQ(contents(saved), old);
  int files = 0;
  // Counting by the beginning of the name also catches a temporary file that adds an ending to
  // keep.tag, so a count of 1 means that only the old file is there.
  for (const auto &entry : fs::directory_iterator(fs::path(saved).parent_path()))
    files += entry.path().filename().string().rfind("keep.tag", 0) == 0 ? 1 : 0;
  EXPECT_EQ(files, 1) << "no half-written file is left beside it";
  // A folder that does not exist makes the save fail as well, where no file can be created at all.
  EXPECT_EQ(run("SaveStyleTags FILE " + path("missing/folder/x.tag")), 0);
}

}  // namespace
