// The PostScript driver's option record: SETOUTPUT stored and read back,
// words that do not read, the PPD a record names, screen sets, and the page
// query.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorModule.h"
#include "options.h"
#include "ppd_fixture.h"

namespace {

using namespace talvenor::ps;

// An inch in the record's length units, 72 points of 25400 each. Halves are written as kInch / 2
// to stay in integers: 8.5 inches is 15544800.
constexpr int32_t kInch = 1828800;

// The NickName line is needed: a record does not keep a PPD without one.
const char *const kColorPPD =
    "*NickName: \"Colour Test Printer\"\n"
    "*ColorDevice: True\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n";

// The tests exchange settings through the application's arguments: setArgument() or SetPSPPData
// puts words there, and fromArguments() reads them into a new record. The fixture owns the
// records, so the tests never free one.
class OptionsTest : public PPDFixture {
 protected:
  void TearDown() override {
    // The records go before the base fixture is taken down, as they were made on its application.
    for (PSPPData *record : records_) FreePSPPData(record);
    PPDFixture::TearDown();
  }
  PSPPData *fresh() {
    PSPPData *record = NewPSPPData(app);
    records_.push_back(record);
    return record;
  }
  // A record made from the program arguments, as showgui action 4 makes it.
  PSPPData *fromArguments(const char *ppdpath = nullptr) {
    PSPPData *record = fresh();
    // The path given here is only second choice: a PPD named in the arguments comes before it.
    GetPSPPData(app, nullptr, record, ppdpath);
    return record;
  }
  void setArgument(std::vector<const char *> words) {
    // The first word is the key under which the argument is filed, and argument() returns it as
    // word 0 too.
    TV_SetAppArgCV(app, static_cast<int32_t>(words.size()), words.data());
  }
  // Returns copies of the words, or an empty list when the application has no such argument.
  std::vector<std::string> argument(const char *key) {
    int32_t count = 0;
    char **words = nullptr;
    std::vector<std::string> out;
    if (TV_GetAppArgCV(app, key, &count, &words))
      for (int32_t i = 0; i < count; ++i) out.emplace_back(words[i]);
    return out;
  }

 private:
  std::vector<PSPPData *> records_;
};

TEST_F(OptionsTest, DefaultsWithoutArgumentsOrPPD) {
  const PSPPData *r = fromArguments();
  EXPECT_EQ(r->ppd, nullptr);
  // Without a PPD the record shows the driver's own text in place of a printer name.
  EXPECT_STREQ(r->printername, psString(nullptr, kStrNoPPD));
  EXPECT_EQ(r->colordevice, 1) << "without a PPD";
  EXPECT_EQ(r->width, 8 * kInch + kInch / 2);
  EXPECT_EQ(r->height, 11 * kInch);
  EXPECT_EQ(r->fontunload, kUnloadPage);
  // Both are in tenths of a percent: 80 and 100 percent.
  EXPECT_EQ(r->ucr, 800);
  EXPECT_EQ(r->gcr, 1000);
  EXPECT_EQ(r->sendto, kSendPrinter);
  for (const PSScreen &s : r->screens) EXPECT_EQ(s.frequencygiven + s.anglegiven, 0);
}

// What a record stored with action 5 reads back as with action 4.
TEST_F(OptionsTest, StoredRecordsReadBackTheSame) {
  const std::string ppd = write("colour.ppd", kColorPPD).string();
  struct Case {
    const char *name;
    // A plain function pointer, so the changes below are lambdas that capture nothing.
    void (*change)(PSPPData &);
  };
  const Case cases[] = {
      {"disk file, custom 6 x 9 in landscape, fonts unloaded by page",
       [](PSPPData &r) {
         r.sendto = kSendDiskFile, r.tofile = 1;
         std::strcpy(r.paper, "Custom");
         r.width = 6 * kInch, r.height = 9 * kInch, r.widthoffset = kInch / 4, r.heightoffset = kInch / 2;
         r.orientation = 1;
         r.fontunload = kUnloadPage;
       }},
      {"EPS file, unlimited fonts, UCR and GCR in tenths",
       [](PSPPData &r) {
         r.sendto = kSendEPSFile, r.tofile = 1, r.eps = 1;
         r.fontunload = kUnloadUnlimited;
         // 12.5 and 99.9 percent: values with an odd tenth show that the stored text keeps its
         // decimal.
         r.ucr = 125, r.gcr = 999;
         r.errorhandler = 1;
         std::strcpy(r.inputslot, "Tray2");
         std::strcpy(r.duplex, "DuplexTumble");
       }},
      {"screens given and not",
       [](PSPPData &r) {
         // The fields are the two given flags, the frequency in hundredths of a line per inch and
         // the angle in thousandths of a degree: 85 lpi at 15 degrees. Magenta has only a
         // frequency, 133.25 lpi, and the spot ink only a negative angle, -45.125 degrees.
         r.screens[InkCyan] = {1, 1, 8500, 15000};
         r.screens[InkMagenta] = {1, 0, 13325, 0};
         r.screens[InkSpot] = {0, 1, 0, -45125};
         r.fontunload = kUnloadDocument;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PSPPData *stored = fresh();
    // The defaults come first, so that the fields a case does not change have known values to
    // compare.
    DefaultPSPPData(app, nullptr, stored);
    std::strcpy(stored->ppdpath, ppd.c_str());
    c.change(*stored);
    // The arguments of the case before are not deleted, so a word that storing fails to replace
    // would show up as a difference below.
    SetPSPPData(app, nullptr, stored);
    const PSPPData *back = fromArguments();
    EXPECT_STREQ(back->paper, stored->paper);
    EXPECT_EQ(back->width, stored->width);
    EXPECT_EQ(back->height, stored->height);
    EXPECT_EQ(back->widthoffset, stored->widthoffset);
    EXPECT_EQ(back->heightoffset, stored->heightoffset);
    EXPECT_EQ(back->orientation, stored->orientation);
    EXPECT_STREQ(back->inputslot, stored->inputslot);
    EXPECT_STREQ(back->duplex, stored->duplex);
    EXPECT_EQ(back->sendto, stored->sendto);
    EXPECT_EQ(back->tofile, stored->tofile);
    // Compared with the destination because eps follows from it: reading SENDTO EPSFILE sets both.
    EXPECT_EQ(back->eps, stored->sendto == kSendEPSFile);
    EXPECT_EQ(back->errorhandler, stored->errorhandler);
    EXPECT_EQ(back->fontunload, stored->fontunload);
    EXPECT_EQ(back->ucr, stored->ucr);
    EXPECT_EQ(back->gcr, stored->gcr);
    EXPECT_STREQ(back->ppdpath, ppd.c_str());
    // The name was never copied into the stored record; it is read from the PPD's NickName through
    // the path.
    EXPECT_STREQ(back->printername, "Colour Test Printer");
    for (int ink = 0; ink < InkCount; ++ink) {
      SCOPED_TRACE(ink);
      EXPECT_EQ(back->screens[ink].frequencygiven, stored->screens[ink].frequencygiven);
      EXPECT_EQ(back->screens[ink].anglegiven, stored->screens[ink].anglegiven);
      // A value that is not given is stored as DEFAULT, so only its flag can come back, not its
      // number.
      if (stored->screens[ink].frequencygiven) {
        EXPECT_EQ(back->screens[ink].frequency, stored->screens[ink].frequency);
      }
      if (stored->screens[ink].anglegiven) {
        EXPECT_EQ(back->screens[ink].angle, stored->screens[ink].angle);
      }
    }
  }
  // The screen values carry their unit texts and SETOUTPUT6 to 9 go.
  EXPECT_EQ(argument("SETOUTPUT3")[2], "85lpi");
  // These words are what the last case stored. Word 0 is the key and word 1 the ink's keyword, so
  // cyan has its frequency at 2 and its angle at 3. Magenta follows at 4, and its angle, at 6, was
  // not given.
  EXPECT_EQ(argument("SETOUTPUT3")[3], "15.000deg");
  EXPECT_EQ(argument("SETOUTPUT3")[6], "DEFAULT");
  // Through a settings file, where empty words (no input slot, no duplex)
  // must keep their places.
  PSPPData *plain = fresh();
  DefaultPSPPData(app, nullptr, plain);
  std::strcpy(plain->paper, "Custom");
  SetPSPPData(app, nullptr, plain);
  const std::string file = (folder() / "settings").string();
  ASSERT_EQ(TV_SaveSettings(app, file.c_str()), 1);
  // With the arguments deleted, what the next record reads can only come from the file.
  for (int n = 1; n <= 9; ++n) TV_DeleteAppArg(app, ("SETOUTPUT" + std::to_string(n)).c_str());
  ASSERT_EQ(TV_LoadSettings(app, file.c_str()), 1);
  const PSPPData *loaded = fromArguments();
  EXPECT_STREQ(loaded->inputslot, "");
  EXPECT_STREQ(loaded->paper, "Custom");
  EXPECT_EQ(loaded->width, plain->width);
  EXPECT_STREQ(loaded->duplex, "");
  EXPECT_EQ(loaded->ucr, plain->ucr);

  setArgument({"SETOUTPUT7", "UCR", "5"});
  // Reading and storing any record is enough to remove an argument that is no longer written.
  SetPSPPData(app, nullptr, fromArguments());
  EXPECT_TRUE(argument("SETOUTPUT7").empty());
}

// Words as a user or an old settings file may leave them.
TEST_F(OptionsTest, ArgumentWordsAsTheyCome) {
  struct Case {
    const char *name;
    std::vector<const char *> words;
    bool (*holds)(const PSPPData &);
  };
  // Several cases hang on how much of an argument is dropped. PAPER with too few words is ignored
  // whole, even its readable name. An unreadable number loses only itself: "fine" leaves the
  // frequency not given, while the 45deg after it still becomes 45000.
  const Case cases[] = {
      {"cyan 85 then DEFAULT",
       {"SETOUTPUT3", "CYANSCREEN", "85", "DEFAULT"},
       [](const PSPPData &r) {
         return r.screens[InkCyan].frequency == 8500 && r.screens[InkCyan].frequencygiven == 1 &&
                r.screens[InkCyan].anglegiven == 0;
       }},
      {"FONTUNLOAD UNLIMITED",
       {"SETOUTPUT5", "FONTUNLOAD", "UNLIMITED"},
       [](const PSPPData &r) { return r.fontunload == kUnloadUnlimited; }},
      {"FONTUNLOAD ALL is DOCUMENT",
       {"SETOUTPUT5", "FONTUNLOAD", "ALL"},
       [](const PSPPData &r) { return r.fontunload == kUnloadDocument; }},
      {"keywords and values without case",
       {"SETOUTPUT2", "sendto", "epsfile"},
       [](const PSPPData &r) { return r.sendto == kSendEPSFile && r.eps == 1 && r.tofile == 1; }},
      {"an unknown destination changes nothing",
       {"SETOUTPUT2", "SENDTO", "FAX"},
       [](const PSPPData &r) { return r.sendto == kSendPrinter && r.tofile == 0; }},
      {"too few words after PAPER",
       {"SETOUTPUT1", "PAPER", "Custom", "6", "9"},
       [](const PSPPData &r) { return r.paper[0] == 0 && r.width == 8 * kInch + kInch / 2; }},
      {"a missing value", {"SETOUTPUT5", "UCR"}, [](const PSPPData &r) { return r.ucr == 800; }},
      {"non-numeric values keep the defaults",
       {"SETOUTPUT5", "UCR", "lots", "GCR", "50%"},
       [](const PSPPData &r) { return r.ucr == 800 && r.gcr == 500; }},
      {"non-numeric screen words keep them",
       {"SETOUTPUT3", "BLACKSCREEN", "fine", "45deg"},
       [](const PSPPData &r) {
         return r.screens[InkBlack].frequencygiven == 0 && r.screens[InkBlack].anglegiven == 1 &&
                r.screens[InkBlack].angle == 45000;
       }},
      {"UCR beyond 100 percent", {"SETOUTPUT5", "UCR", "250%"}, [](const PSPPData &r) { return r.ucr == 1000; }},
      {"the first occurrence counts",
       {"SETOUTPUT4", "INCLUDEERRORHANDLER", "yes", "INCLUDEERRORHANDLER", "FALSE"},
       [](const PSPPData &r) { return r.errorhandler == 1; }},
      {"a long paper keyword is cut",
       {"SETOUTPUT1", "PAPER", "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", "1", "1", "0", "0",
        "PORTRAIT"},
       [](const PSPPData &r) { return std::strlen(r.paper) == 47 && r.width == 1828800; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases use different keys, so a word left by an earlier one would otherwise still be
    // read.
    for (int n = 1; n <= 9; ++n) TV_DeleteAppArg(app, ("SETOUTPUT" + std::to_string(n)).c_str());
    setArgument(c.words);
    EXPECT_TRUE(c.holds(*fromArguments()));
  }
}

// The PPD a record names: its NickName and ColorDevice, or none at all.
TEST_F(OptionsTest, ThePPDGivesNameAndColour) {
  struct Case {
    const char *name;
    const char *ppd;  // NULL: no file
    const char *printername;
    uint16_t colordevice;
    // Whether the record holds on to the PPD. A file that is missing, does not parse or has no
    // NickName leaves the record as if no PPD were named, with colour on. A PPD that is kept but
    // has no ColorDevice line turns colour off.
    bool keeps;
  };
  const Case cases[] = {
      {"colour", kColorPPD, "Colour Test Printer", 1, true},
      {"ColorDevice False", "*NickName: \"Grey\"\n*ColorDevice: False\n", "Grey", 0, true},
      {"no ColorDevice line", "*NickName: \"Plain\"\n", "Plain", 0, true},
      {"no NickName", "*ColorDevice: True\n", nullptr, 1, false},
      {"does not parse", "*OpenUI *A: PickOne\n*OpenUI *B: PickOne\n", nullptr, 1, false},
      {"missing file", nullptr, nullptr, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.ppd ? write("p.ppd", c.ppd).string() : (folder() / "none.ppd").string();
    const PSPPData *r = fromArguments(path.c_str());
    EXPECT_STREQ(r->printername, c.printername ? c.printername : psString(nullptr, kStrNoPPD));
    EXPECT_EQ(r->colordevice, c.colordevice);
    // The description and its path go together: a PPD that is turned down also leaves an empty
    // ppdpath.
    EXPECT_EQ(r->ppd != nullptr, c.keeps);
    EXPECT_EQ(r->ppdpath[0] != 0, c.keeps);
  }
  // The arguments' PPD comes before the one the call gives.
  const std::string named = write("named.ppd", "*NickName: \"Named\"\n").string();
  // Both files are good PPDs with different names, so the printer name tells which one was taken.
  setArgument({"SETOUTPUT2", "PPD", named.c_str()});
  EXPECT_STREQ(fromArguments(write("other.ppd", kColorPPD).c_str())->printername, "Named");
}

TEST_F(OptionsTest, ScreenSetsFollowTheTranslations) {
  std::string ppd = "*NickName: \"Screens\"\n";
  // In the order of the record's inks, so the position in this list is also the index into a set's
  // screens below.
  const char *inks[] = {"ProcessCyan", "ProcessMagenta", "ProcessYellow", "ProcessBlack", "CustomColor"};
  for (const char *set : {"85 lpi", "133 lpi"})
    for (int i = 0; i < 5; ++i)
      ppd += std::string("*ColorSepScreenFreq ") + inks[i] + "/" + set + ": \"" + (set[0] == '8' ? "85" : "133") + "." +
             std::to_string(i) + "\"\n";
  for (const char *set : {"85 lpi", "133 lpi"})
    for (int i = 0; i < 5; ++i)
      ppd += std::string("*ColorSepScreenAngle ") + inks[i] + "/" + set + ": \"" + std::to_string(15 * i) + ".5\"\n";
  PSPPData *r = fromArguments(write("screens.ppd", ppd).c_str());
  ASSERT_NE(r->ppd, nullptr);
  ASSERT_TRUE(buildScreenSets(app, r));
  // Twenty entries become two sets: frequencies and angles with the same translation text belong
  // together, and the sets keep the order of the file.
  ASSERT_EQ(r->screensetcount, 2);
  EXPECT_STREQ(r->screensets[0].name, "85 lpi");
  EXPECT_STREQ(r->screensets[1].name, "133 lpi");
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < 5; ++i) {
      const PSScreen &s = r->screensets[set].screens[i];
      EXPECT_EQ(s.frequencygiven, 1);
      // The last digit tells the inks apart: ink 3 of the first set has "85.3", which reads as
      // 8530, and the angle "45.5", which reads as 45500.
      EXPECT_EQ(s.frequency, (set ? 13300 : 8500) + 10 * i);
      EXPECT_EQ(s.anglegiven, 1);
      EXPECT_EQ(s.angle, 15000 * i + 500);
    }
  // A copy shares the description and has sets of its own.
  PSPPData *copy = fresh();
  ASSERT_TRUE(CopyPSPPData(app, copy, r));
  EXPECT_EQ(copy->ppd, r->ppd);
  // The copy adds a use instead of parsing again, and the fixture frees both records, so the count
  // has to be right.
  EXPECT_EQ(r->ppd->uses, 2);
  EXPECT_NE(copy->screensets, r->screensets);
  // Compares the sets byte for byte, including what lies behind the end of their names.
  EXPECT_EQ(std::memcmp(copy->screensets, r->screensets, sizeof(PSScreenSet) * 2), 0);
}

// Texts longer than their fields are cut at a whole character: plate
// names at 73 bytes, keywords at 47, printer names at 63.
TEST_F(OptionsTest, FieldsCutAtAWholeCharacter) {
  struct Case {
    const char *name;
    std::string text;
    size_t size;
    size_t kept;
  };
  // The limit is in bytes and a character is kept whole or not at all. 72 letters and a two-byte
  // e-acute need 74 bytes, so 72 are kept; with 71 letters the 73 just fit. After 45 letters two
  // bytes of the euro sign would still fit, but all three go.
  const Case cases[] = {
      {"plate name of 80 letters", std::string(80, 'P'), kPSPlateNameSize, 73},
      {"plate name whose 73rd byte starts an e-acute", std::string(72, 'P') + "\xC3\xA9", kPSPlateNameSize, 72},
      {"plate name that fits", std::string(71, 'P') + "\xC3\xA9", kPSPlateNameSize, 73},
      {"keyword cut inside a euro sign", std::string(45, 'k') + "\xE2\x82\xAC", kPSKeywordSize, 45},
      {"printer name of 63 bytes", std::string(63, 'n'), kPSNameSize, 63},
      {"none", "", kPSNameSize, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char field[kPSPlateNameSize + 8];
    // Filled with a letter, so that the length cannot come out right through zeros that were there
    // before; psCopyField has to write the end itself.
    std::memset(field, 'x', sizeof field);
    psCopyField(field, c.size, c.text.c_str());
    EXPECT_EQ(std::strlen(field), c.kept);
    EXPECT_EQ(std::string(field), c.text.substr(0, c.kept));
  }
}

// The page query: landscape turns the paper, the fixed answers stand
// whatever the options, and NULL pointers are passed over.
TEST_F(OptionsTest, PageQueryAnswers) {
  PSPPData *r = fromArguments();
  r->width = 6 * kInch, r->height = 9 * kInch, r->tofile = 1, r->colordevice = 0;
  r->screens[InkYellow] = {1, 1, 8500, 0};
  struct Case {
    uint16_t orientation;
    int32_t width, height;
  };
  // Both cases ask the same record and its width and height are not set again, so the turning may
  // only show in the answers.
  for (const Case &c : {Case{0, 6 * kInch, 9 * kInch}, Case{1, 9 * kInch, 6 * kInch}}) {
    SCOPED_TRACE(c.orientation);
    r->orientation = c.orientation;
    // 9 is none of the expected answers, so a variable the query leaves alone is noticed.
    uint16_t color = 9, copies = 9, tofile = 9, kind = 9, landscape = 9;
    int32_t width = 0, height = 0;
    TVD_ScreenRequest screens[5] = {};
    char name[64] = {};
    // DRVTAG_Copies comes a second time with a null pointer, and the tag near the end is one the
    // query does not know. It points at kind, so the check for 4 below also shows that an unknown
    // tag writes nothing.
    const TagItem questions[] = {{DRVTAG_Setting, uintptr_t(&color)},       {DRVTAG_Copies, uintptr_t(&copies)},
                                 {DRVTAG_OwnFile, uintptr_t(&tofile)},      {DRVTAG_PaperWidth, uintptr_t(&width)},
                                 {DRVTAG_PaperHeight, uintptr_t(&height)},  {DRVTAG_Screens, uintptr_t(screens)},
                                 {MODTAG_SubTypes, uintptr_t(&kind)},       {DRVTAG_Title, uintptr_t(name)},
                                 {DRVTAG_Landscape, uintptr_t(&landscape)}, {DRVTAG_Copies, 0},
                                 {TAG_USER + 0x7777, uintptr_t(&kind)},     {TAG_END, 0}};
    ASSERT_EQ(answerQuery(r, questions), 1u);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(tofile, 1);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(screens[InkYellow].frequency, 8500);
    EXPECT_EQ(screens[InkYellow].frequencygiven, 1);
    EXPECT_EQ(kind, 4);
    EXPECT_STREQ(name, r->printername);
    // Stays 0 even for the landscape record, because the width and height answered above are
    // already exchanged.
    EXPECT_EQ(landscape, 0);
  }
  const TagItem none[] = {{TAG_END, 0}};
  // A missing record or a missing list of questions is answered with 0, where an answered query
  // gives 1.
  EXPECT_EQ(answerQuery(nullptr, none), 0u);
  EXPECT_EQ(answerQuery(r, nullptr), 0u);
}

}  // namespace
