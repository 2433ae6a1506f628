// Stored scripts: the stored-scripts file read at start-up, merged and
// loaded, with names kept whole and unique, and damaged files refused
// without losing the scripts already read.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/global.h"
#include "shell/shell.h"
#include "tests/program_fixture.h"

namespace scripts_test {
namespace {

using Bytes = std::string;

// Writes the most significant byte first; each cast keeps only the low eight bits of its shifted
// value, so 0x1000 becomes the bytes 0, 0, 16, 0.
Bytes be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// The id must be four characters long. The size field counts the data alone: "Three" is written
// with size 5 and then one zero byte, which keeps the next chunk at an even offset.
Bytes chunk(const char *id, const Bytes &data) {
  Bytes out = std::string(id, 4) + be32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() & 1) out += '\0';
  return out;
}

// The AMHD data is eight bytes: four of flags, two of key and two of qualifiers, the last fixed at
// 2. XTRA stands for a chunk the reader has no use for and must step over to reach BODY.
Bytes form(const std::string &name, const std::string &body, uint16_t key = 0, uint16_t flags = 0x1000) {
  const Bytes header = be32(flags) + Bytes{static_cast<char>(key >> 8), static_cast<char>(key)} + Bytes{'\0', '\2'};
  const Bytes chunks =
      chunk("AMHD", header) + chunk("NAME", name) + chunk("ANNO", "note") + chunk("XTRA", "skip") + chunk("BODY", body);
  // The extra 4 counts the type word APPM, which follows the size field; the eight bytes of FORM
  // and the size itself are not counted.
  return "FORM" + be32(static_cast<uint32_t>(chunks.size() + 4)) + "APPM" + chunks;
}

Bytes file(const std::vector<Bytes> &forms) {
  Bytes all;
  for (const Bytes &f : forms) all += f;
  return "LIST" + be32(static_cast<uint32_t>(all.size() + 4)) + "APPM" + all;
}

class Scripts : public ProgramTest {
 protected:
  // The temporary stream closes at the end of its statement, so the bytes are on disk before the
  // path is handed to a loader. Binary mode keeps line ends and zeros as given.
  std::string write(const std::string &name, const Bytes &bytes) {
    const std::string where = path(name);
    std::ofstream(where, std::ios::binary) << bytes;
    return where;
  }

  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto *s = static_cast<ScriptRecord *>(TV_FirstNode(gd->scripts)); s;
         s = static_cast<ScriptRecord *>(TV_NextNode(s)))
      out.emplace_back(reinterpret_cast<const char *>(s->name.text), s->name.length);
    return out;
  }

  // The block starts with a four-byte length in the machine's own byte order, then the text. The
  // text is copied while the handle is locked, as the pointer is not to be used after the unlock.
  static std::string body(const ScriptRecord *script) {
    const auto *data = static_cast<const uint8_t *>(TV_MHLock(script->body));
    uint32_t length = 0;
    std::memcpy(&length, data, sizeof length);
    std::string text(reinterpret_cast<const char *>(data + 4), length);
    TV_MHUnlock(script->body);
    return text;
  }
};

TEST_F(Scripts, StartUpReadsTheStoredScriptsFileOfThePreferences) {
  // The fixture's program is already running, so it is ended first; only a fresh start reads the
  // file written here.
  VLM_TestEndProgram();
  std::filesystem::create_directories(path("config/Vellumet5"));
  std::ofstream(path("config/Vellumet5/Vellumet5 Scripts.scr"), std::ios::binary)
      << file({form("Backup", "SaveDocument\r\n", 33)});
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(names(), std::vector<std::string>{"Backup"});
  const auto *script = static_cast<ScriptRecord *>(TV_FirstNode(gd->scripts));
  // The key 33 is 0x21 in the file; the loaded record carries it with the top bit set.
  EXPECT_EQ(script->key, 0x80000021u);
  EXPECT_EQ(script->qualifiers, 2);
  EXPECT_EQ(script->flags, 0x1000);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(script->annotation.text), script->annotation.length), "note");
  EXPECT_EQ(body(script), "SaveDocument\r\n");
  EXPECT_NE(gd->refreshflags & (REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE), 0u);
}

TEST_F(Scripts, MergedNamesStayUniqueAndLongOnesAreCutAtAWholeCharacter) {
  const std::string longName(100, 'n');
  // "Go" and "go" differ only in case, which is enough to clash. The result is 1 although a name
  // had to be changed.
  ASSERT_EQ(merge_scripts(write("a.scr", file({form("Go", "Beep"), form("go", "Beep"), form(longName, "")})).c_str()),
            1);
  const std::vector<std::string> got = names();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "Go");
  EXPECT_NE(got[1], "go") << "numbered to stay unique";
  EXPECT_EQ(got[2], std::string(64, 'n'));
}

TEST_F(Scripts, DamagedFilesAreRefusedAndLoadingKeepsTheOldList) {
  ASSERT_EQ(merge_scripts(write("ok.scr", file({form("One", "Beep")})).c_str()), 1);
  Bytes cut = file({form("Two", "Beep"), form("Three", "Beep")});
  // The last BODY chunk is 12 bytes, so cutting 10 leaves only "BO" of it: the form of Three is
  // broken while that of Two is still whole.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(load_scripts(write("cut.scr", cut).c_str()), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"One"}) << "a failed load keeps the old list";
  // Merging adds to the live list as it reads, so the same damage that left the list alone under
  // load_scripts now leaves Two behind, though the answer is still 0.
  EXPECT_EQ(merge_scripts(write("cut2.scr", cut).c_str()), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Two"})) << "scripts read before the fault stay";
  // The length 12 is passed because the literal holds zeros that would otherwise end it. The size
  // of 4 is right for the type word, so only the type NOPE is wrong.
  EXPECT_EQ(merge_scripts(write("bad.scr", Bytes("LIST\0\0\0\4NOPE", 12)).c_str()), 0);
  EXPECT_EQ(merge_scripts(path("missing.scr").c_str()), 0);
  Bytes huge = file({form("Four", "Beep")});
  // Four bytes replace four, so only the claimed size of BODY changes and the file keeps its
  // length.
  huge.replace(huge.find("BODY") + 4, 4, be32(0x7FFFFFFF));
  EXPECT_EQ(merge_scripts(write("huge.scr", huge).c_str()), 0) << "a chunk larger than its file";
  // A load that succeeds replaces the list: One and Two are gone afterwards.
  ASSERT_EQ(load_scripts(write("new.scr", file({form("Five", "Beep")})).c_str()), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"Five"});
}

}  // namespace
}  // namespace scripts_test
