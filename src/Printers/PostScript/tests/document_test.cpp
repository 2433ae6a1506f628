// The shape of the driver's files: the header and its comments, the
// copied error handler and prolog, tiles, pages, transforms, embedded EPS
// data and the trailer; a file of the job's own put in place only at its end.
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

// The helpers drive one job through the driver's calls. walk also closes the job it is given, so a
// test must not touch the job afterwards.
class DocumentTest : public DriverTest {
 protected:
  // A whole job of `tiles` tiles on the options and answers its lines.
  std::vector<std::string> job(const Options &options, int tiles, List *pages = nullptr,
                               const std::vector<uint8_t> *title = nullptr) {
    return walk(open(&options), tiles, pages, title);
  }

  // The job's document of `tiles` tiles, the job closed, and its lines.
  std::vector<std::string> walk(Job *job, int tiles, List *pages = nullptr,
                                const std::vector<uint8_t> *title = nullptr) {
    // ASSERT macros return without a value and cannot be used in a function that returns lines,
    // hence the EXPECT followed by a plain check.
    EXPECT_NE(job, nullptr);
    if (!job) return {};
    EXPECT_EQ(call(ps::PS_BeginDocument, job,
                   {{DRVTAG_PageList, word(pages)}, {ps::kTagTitle, word(title ? title->data() : nullptr)}}),
              1u);
    for (int i = 0; i < tiles; ++i) {
      EXPECT_EQ(call(ps::PS_BeginTile, job), 1u);
      EXPECT_EQ(call(ps::PS_EndTile, job), 1u);
    }
    EXPECT_EQ(call(ps::PS_EndDocument, job), 1u);
    return crlfLines(close(job));
  }

  static std::string lineStarting(const std::vector<std::string> &lines, const std::string &start) {
    for (const std::string &line : lines)
      if (line.rfind(start, 0) == 0) return line;
    // A text in place of an empty string makes a failed comparison readable.
    return "(none)";
  }
};

// A side may differ from the paper's by up to 63 COORD. 15120063 and 21383937 are both 63 away
// from A4 and keep its name; 15120064 is 64 away and turns the sheet into Custom, which stands
// without brackets.
TEST_F(DocumentTest, TheMediaLineNamesThePaperWithinSixtyThreeUnits) {
  struct Case {
    int32_t width, height;
    const char *media;
  };
  // The numbers in the media line are the job's own size and not the named paper's. They also pin
  // the single-precision division of formatNumber: 15120063 / 25400 is 595.27807 exactly but is
  // expected as 595.27808.
  const Case cases[] = {
      {15544800, 20116800, "%%DocumentMedia: (US Letter) 612 792 0 ( ) ( )"},
      {20116800, 15544800, "%%DocumentMedia: (Landscape US Letter) 792 612 0 ( ) ( )"},
      {15120000, 21384000, "%%DocumentMedia: (A4) 595.27557 841.88977 0 ( ) ( )"},
      {15120063, 21383937, "%%DocumentMedia: (A4) 595.27808 841.88727 0 ( ) ( )"},
      {15120064, 21384000, "%%DocumentMedia: Custom 595.27814 841.88977 0 ( ) ( )"},
      {8686800, 8686800, "%%DocumentMedia: (Compact Disc) 342 342 0 ( ) ( )"},
  };
  for (const Case &c : cases) {
    Options options = letter();
    options.width = c.width;
    options.height = c.height;
    const std::vector<std::string> lines = job(options, 1);
    EXPECT_EQ(lineStarting(lines, "%%DocumentMedia:"), c.media);
    // The box holds whole points cut down by pscitoa, so A4 gives 595 841 beside the finer figures
    // of the media line.
    EXPECT_EQ(lineStarting(lines, "%%BoundingBox:"),
              "%%BoundingBox: 0 0 " + ps::pscitoa(c.width) + ' ' + ps::pscitoa(c.height));
  }
}

TEST_F(DocumentTest, TheHeaderComesInItsOrderAndThePagesAreCountedWhenNotListed) {
  const std::vector<std::string> lines = job(letter(), 2);
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  // Just the start of this line and of the creation date is compared; the lines at 4 and 7 are not
  // checked here.
  EXPECT_EQ(lines[1].rfind("%%Copyright: ", 0), 0u);
  EXPECT_EQ(lines[2], "%%Creator: DriverTests (PostScript 1.2.0)");
  EXPECT_EQ(lines[3], "%%Title: ");
  EXPECT_EQ(lines[5].rfind("%%CreationDate: ", 0), 0u);
  EXPECT_EQ(lines[6], "%%For: ");
  EXPECT_EQ(lines[8], "%%BoundingBox: 0 0 612 792");
  EXPECT_EQ(lines[9], "%%HiResBoundingBox: 0 0 612 792");
  // With no page list the count is not known yet, so the header defers it and the trailer below
  // carries the number of tiles, 2.
  EXPECT_EQ(lines[10], "%%Pages: (atend)");
  EXPECT_EQ(lines[11], "%%EndComments");
  // The prolog follows, then the setup and the document.
  EXPECT_EQ(lines[12], "%%BeginResource: procset CobbleDict 1.0 0");
  // The setup is searched for, since the length of the prolog before it is not fixed by this test;
  // the lines after it are then checked relative to it.
  const int setup = indexOf(lines, "%%BeginSetup");
  ASSERT_GT(setup, 12);
  EXPECT_EQ(lines[setup + 1], "/endp{}def");
  EXPECT_EQ(lines[setup + 2], "CobbleDict begin");
  EXPECT_EQ(lines[setup + 3], "%%EndSetup");
  EXPECT_EQ(lines[setup + 4], "%Begin Document: ");
  EXPECT_EQ(lines[setup + 5], "1 BeginDocument");
  // The trailer is counted from the end for the same reason.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"%EndDocument: ", "%%Trailer", "%%Pages: 2", "end", "%%EOF"}));
}

TEST_F(DocumentTest, AListOfPagesGivesTheirCountInTheHeaderAndNoneInTheTrailer) {
  List *pages = TV_CreateListA(app, nullptr);
  // Three nodes against two tiles: a header that says 3 can have taken it from the list and not
  // from the tiles written.
  for (int i = 0; i < 3; ++i) TV_CreateNode(app, 0, NODEATTR_AddTail, pages, TAG_END);
  const std::vector<std::string> lines = job(letter(), 2, pages);
  // The job holds the list's address from PS_BeginDocument on, so the list is freed after the job
  // has been closed.
  TV_FreeList(pages);
  EXPECT_TRUE(hasLine(lines, "%%Pages: 3"));
  EXPECT_EQ(indexOf(lines, "%%Pages: 2"), -1);
  // These two lines standing next to each other show that no page count was put between them.
  EXPECT_EQ(lines[lines.size() - 3], "%%Trailer");
  EXPECT_EQ(lines[lines.size() - 2], "end");
}

TEST_F(DocumentTest, TheErrorHandlerComesBeforeTheHeaderWhenAsked) {
  Options options = letter();
  options.ehandler = 1;
  const std::string handler = readFile(root / "Printers" / "PostScript.ehandler");
  // With an empty handler file both comparisons below would pass without proving anything.
  ASSERT_FALSE(handler.empty());
  Job *j = open(&options);
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
  const std::string text = close(j);
  EXPECT_EQ(text.substr(0, handler.size()), handler);
  // 16 is the length of the header's first line with its CR LF, so nothing may stand between the
  // handler and the header.
  EXPECT_EQ(text.substr(handler.size(), 16), "%!PS-Adobe-3.0\r\n");
}

// A name is the document's own: a line end in it must not start a line of
// PostScript in the comments it stands in.
TEST_F(DocumentTest, ControlCharactersOfTitlesAreBlanksInComments) {
  // The characters are replaced one for one: CR LF becomes two blanks and the tab one.
  const std::vector<uint8_t> title = counted("Report\r\nquit\tfinal");
  const std::vector<std::string> lines = job(letter(), 1, nullptr, &title);
  EXPECT_TRUE(hasLine(lines, "%%Title: Report  quit final"));
  EXPECT_TRUE(hasLine(lines, "%Begin Document: Report  quit final"));
  EXPECT_TRUE(hasLine(lines, "%EndDocument: Report  quit final"));
  EXPECT_FALSE(hasLine(lines, "quit"));
}

TEST_F(DocumentTest, TilesPagesObjectsAndTransformsWriteTheirLines) {
  Job *j = open(nullptr);
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
  // Angles are in thousandths of a degree, so 45000 is written as 45. Positions are in COORD,
  // 25400 to the point.
  const int32_t angles[2] = {0, 0}, turned[2] = {45000, 30000}, centre[2] = {25400, 25400};
  // lscale counts in millionths and the 16-bit scale below in thousandths; both pairs stand for
  // 0.5 and 2.
  const int32_t offset[2] = {127000, 254000}, target[2] = {50800, 50800}, lscale[2] = {500000, 2000000};
  const int16_t scale[2] = {500, 2000};
  EXPECT_EQ(call(ps::PS_BeginTile, j), 1u);
  EXPECT_EQ(call(ps::PS_BeginPage, j, {{DRVTAG_PageX, 25400}, {DRVTAG_PageY, 50800}}), 1u);
  EXPECT_EQ(call(ps::PS_BeginObject, j), 1u);
  EXPECT_EQ(call(ps::PS_RotateTM, j, {{DRVTAG_Rotation, word(angles)}}), 1u);
  // A position makes it the form with a centre, r' instead of r. The centre's y is turned over
  // against the page height of 792 points: 25400 is one point, written as 791.
  EXPECT_EQ(call(ps::PS_RotateTM, j, {{DRVTAG_Rotation, word(turned)}, {DRVTAG_Position, word(centre)}}), 1u);
  // An offset has no origin to be measured from, so its y just changes sign: 127000 and 254000
  // become 5 -10.
  EXPECT_EQ(call(ps::PS_TranslateTM, j, {{DRVTAG_Position, word(offset)}}), 1u);
  EXPECT_EQ(call(ps::PS_ScaleTM, j, {{DRVTAG_Scale, word(scale)}}), 1u);
  // Scaling about a position also needs the target, here two points in and down, written as 2 790.
  EXPECT_EQ(call(ps::PS_ScaleTM, j,
                 {{DRVTAG_LScale, word(lscale)}, {DRVTAG_Position, word(centre)}, {DRVTAG_Target, word(target)}}),
            1u);
  // Missing required tags fail and write nothing.
  EXPECT_EQ(call(ps::PS_RotateTM, j), 0u);
  EXPECT_EQ(call(ps::PS_TranslateTM, j), 0u);
  EXPECT_EQ(call(ps::PS_ScaleTM, j), 0u);
  // A position without its target is refused as well; it does not fall back to the plain scale.
  EXPECT_EQ(call(ps::PS_ScaleTM, j, {{DRVTAG_LScale, word(lscale)}, {DRVTAG_Position, word(centre)}}), 0u);
  EXPECT_EQ(call(ps::PS_EndObject, j), 1u);
  EXPECT_EQ(call(ps::PS_EndPage, j), 1u);
  EXPECT_EQ(call(ps::PS_EndTile, j), 1u);
  EXPECT_EQ(call(ps::PS_BeginDocument, nullptr), 0u);
  // PS_EndDocument is not called, yet the expected lines end in the trailer: closing the job
  // writes it.
  const std::vector<std::string> lines = crlfLines(close(j));
  const int page = indexOf(lines, "%%Page: 1 1");
  ASSERT_GE(page, 0);
  // The list is compared without gaps, so a line written by one of the failed calls would show up
  // between the last s' and EO.
  const std::vector<std::string> expected = {
      "%%Page: 1 1",
      "%%PageMedia: Default",
      "%%BeginPageSetup",
      "K` grayP dfreq dangle /dspot setS 612 792 false 1 1 612 792 BeginTile",
      "%%EndPageSetup",
      "1 -2 BeginPage",
      "BO",
      "0 0 r",
      "1 791 45 30 r'",
      "5 -10 t",
      "0.5 2 s",
      "1 791 0.5 2 2 790 s'",
      "EO",
      "EndPage",
      "showpage",
      "EndTile",
      "%%PageTrailer",
      "%%Trailer",
  };
  // Checked first, because the range below would otherwise run past the end of a short file.
  ASSERT_GE(lines.size(), page + expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + page, lines.begin() + page + long(expected.size())), expected);
}

// A sheet that unloads its fonts saves the printer's state at its start;
// its end gives it back, so that sheets neither pile up save levels (a
// printer allows few) nor leave save objects on the operand stack. After
// three sheets Ghostscript finds the stack and the save level as a job
// that unloads nothing leaves them.
TEST_F(DocumentTest, EverySheetEndsAtTheStateItBegan) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  // One entry for each fontunload value, which serves as the index; entry 0 is the reference for
  // the other two.
  std::string states[3];
  for (uint16_t fontunload : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
    Options options = letter();
    options.fontunload = fontunload;
    Job *j = open(&options);
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
    // Several sheets are needed for leftovers to add up: one save level left open per sheet would
    // show as three.
    for (int sheet = 0; sheet < 3; ++sheet) {
      ASSERT_EQ(call(ps::PS_BeginTile, j), 1u);
      ASSERT_EQ(call(ps::PS_EndTile, j), 1u);
    }
    ASSERT_EQ(call(ps::PS_EndDocument, j), 1u);
    const fs::path file = root / "sheets.ps";
    writeFile(file, close(j));
    // The commands after -c run in the same interpreter once the file is done. count prints the
    // depth of the operand stack; vmstatus pushes the save level and two memory figures, and the
    // two pops leave the level to be printed. An error message would land in the same text and
    // spoil the comparison.
    ASSERT_EQ(
        run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file.string() + "' -c 'count = vmstatus pop pop ='",
            &states[fontunload]),
        0)
        << states[fontunload];
  }
  EXPECT_EQ(states[1], states[0]) << "unloaded after each page";
  EXPECT_EQ(states[2], states[0]) << "never unloaded";
}

TEST_F(DocumentTest, EpsOutputHasTheEpsHeaderAndTheLetterBoxByDefault) {
  Job *j = open(nullptr);
  ASSERT_NE(j, nullptr);
  // The document box holds its last COORD, one less than the width of 15544800 that the options
  // keep.
  EXPECT_EQ(j->doc[2], 15544799);
  EXPECT_EQ(j->doc[3], 20116799);
  EXPECT_EQ(j->options.width, 15544800);
  ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
  const std::vector<std::string> lines = crlfLines(close(j));
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  EXPECT_TRUE(hasLine(lines, "%%BoundingBox: 0 0 611 792"));
}

TEST_F(DocumentTest, EmbeddedEpsDataIsCopiedWholeBetweenItsBrackets) {
  // The sizes lie just below, on and just above 1000 bytes and at two and a half times that, where
  // a copy made in blocks is most likely to lose or repeat bytes.
  for (size_t size : {size_t(999), size_t(1000), size_t(1001), size_t(2500)}) {
    std::string data;
    // The pattern repeats after 23 letters, which does not divide 1000, so a lost or doubled block
    // of 1000 bytes shifts the text and is noticed.
    for (size_t i = 0; i < size; ++i) data += static_cast<char>('A' + i % 23);
    const int32_t box[4] = {0, 0, 254000, 127000}, position[2] = {25400, 50800};
    Job *j = open(nullptr);
    ASSERT_NE(j, nullptr);
    // No document or tile is begun here, so the origin is set by hand to 792 points; the
    // position's y of two points then comes out as 790.
    j->originy = 20116800;
    EXPECT_EQ(call(ps::PS_SendEps, j,
                   {{DRVTAG_Data, word(data.data())},
                    {DRVTAG_DataLength, size},
                    {DRVTAG_EPSBox, word(box)},
                    {DRVTAG_Position, word(position)}}),
              1u);
    // Without box and position the call fails. It must also write nothing, as the expected text
    // goes from the first call's end straight to the trailer.
    EXPECT_EQ(call(ps::PS_SendEps, j, {{DRVTAG_Data, word(data.data())}, {DRVTAG_DataLength, size}}), 0u);
    const std::string text = close(j);
    const std::string begin = "%%BeginDocument: <unknown EPS>\r\n0 -5 1 1 1 790 BeginEPS\r\n";
    const std::string expected = begin + data + "\r\nEndEPS\r\n%%EndDocument\r\n%%Trailer\r\n";
    // A plain truth check names the size on failure instead of printing thousands of bytes.
    EXPECT_TRUE(text.compare(0, expected.size(), expected) == 0) << size;
  }
}

// A file the job writes itself stands beside the target until the trailer
// is written, so that a failed or cancelled job leaves the old file.
TEST_F(DocumentTest, ADiskFileTakesTheTargetsPlaceOnlyAtTheEnd) {
  const fs::path target = root / "out.ps";
  writeFile(target, "old");
  Options options = letter();
  options.sendto = ps::kSendToDiskFile;
  const ps::PSPPData held = record(options);
  const std::string path = target.string();
  // The file name travels as the third argument word, after DISKFILE, so no requester is needed.
  const char *words[] = {"PrintDocument", "DISKFILE", path.c_str()};
  const TagItem tags[] = {{MODTAG_Instance, word(&instance)},
                          {DRVTAG_Settings, word(&held)},
                          {DRVTAG_NoChoice, 1},
                          {DRVTAG_ArgCount, 3},
                          {DRVTAG_ArgWords, word(words)},
                          {TAG_END, 0}};
  auto *j = reinterpret_cast<Job *>(ps::PS_OpenOutput(app, tags));
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
  // The header has been asked for by now, and the target still holds its old text.
  EXPECT_EQ(readFile(target), "old");
  // This job writes a file of its own and not the fixture's, so it is closed by the driver's call
  // directly and the target is read back from disk.
  EXPECT_EQ(call(ps::PS_CloseOutput, j), 1u);
  EXPECT_EQ(readFile(target).substr(0, 16), "%!PS-Adobe-3.0\r\n");
  EXPECT_FALSE(fs::exists(path + ".part"));
  // A file that cannot be written fails the job before anything is written.
  fs::create_directory(path + ".part");
  // A directory in the place of the .part file keeps it from being created, which must fail the
  // opening and leave the previous job's output alone.
  EXPECT_EQ(ps::PS_OpenOutput(app, tags), 0u);
  EXPECT_EQ(readFile(target).substr(0, 16), "%!PS-Adobe-3.0\r\n");
  // Without a name and without requesters there is no file to write.
  const TagItem unnamed[] = {
      {MODTAG_Instance, word(&instance)}, {DRVTAG_Settings, word(&held)}, {DRVTAG_NoChoice, 1}, {TAG_END, 0}};
  EXPECT_EQ(ps::PS_OpenOutput(app, unnamed), 0u);
}

// The option record a print setup holds reaches the job as the driver's
// own copy: its words as fields, its description shared until the job ends.
TEST_F(DocumentTest, TheJobTakesItsOptionsFromThePrintSetupsRecord) {
  const fs::path ppd = root / "printer.ppd";
  writeFile(ppd,
            "*PPD-Adobe: \"4.3\"\n*NickName: \"Record printer\"\n*ColorDevice: False\n"
            "*CustomPageSize True: \"pop pop pop pop pop\"\n");
  const TagItem make[] = {{MODTAG_Instance, word(&instance)},
                          {DRVTAG_Action, TVD_SHOWGUI_NEW},
                          {DRVTAG_PrinterFile, word(ppd.c_str())},
                          {TAG_END, 0}};
  const TagItem orphan[] = {{DRVTAG_Action, TVD_SHOWGUI_NEW}, {TAG_END, 0}};
  EXPECT_EQ(ps::showgui(app, orphan), 0u) << "without the driver's instance there is no record";
  auto *record = reinterpret_cast<ps::PSPPData *>(ps::showgui(app, make));
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->ppd, nullptr);
  EXPECT_STREQ(record->printername, "Record printer");
  EXPECT_EQ(record->colordevice, 0);
  record->orientation = 1;
  record->errorhandler = 1;
  record->fontunload = ps::kUnloadUnlimited;
  // The flags say that frequency and angle are given. The cyan entry below sets them too but with
  // negative values, and the job is expected to clear both flags.
  record->screens[ps::InkBlack] = {1, 1, 13300, 45000};
  record->screens[ps::InkCyan] = {1, 1, -100, -5};
  ps::psCopyField(record->paper, sizeof record->paper, "Custom");
  // 1828800 COORD are 72 points, one inch, so the sheet is 7 by 9 inches: the 504 and 648 expected
  // in the custom size's code.
  record->width = 7 * 1828800;
  record->height = 9 * 1828800;
  record->widthoffset = 25400;
  // Noted before the job opens, so that the share it takes and gives back can be measured against
  // it.
  const uint16_t uses = record->ppd->uses;
  out = root / "record.ps";
  file = TV_OpenFile(app, out.c_str(), OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(file, nullptr);
  const TagItem tags[] = {
      {MODTAG_Instance, word(&instance)}, {DRVTAG_File, word(file)}, {DRVTAG_Settings, word(record)}, {TAG_END, 0}};
  auto *j = reinterpret_cast<Job *>(ps::PS_OpenOutput(app, tags));
  ASSERT_NE(j, nullptr);
  // The same address, not an equal copy: the job shares the description and adds one to its use
  // count.
  EXPECT_EQ(j->options.ppd, record->ppd);
  EXPECT_EQ(record->ppd->uses, uses + 1);
  EXPECT_EQ(j->options.landscape, 1);
  EXPECT_EQ(j->options.ehandler, 1);
  EXPECT_EQ(j->options.fontunload, ps::kUnloadUnlimited);
  EXPECT_EQ(j->options.colordevice, 0);
  EXPECT_STREQ(j->options.paper, "Custom");
  EXPECT_EQ(j->doc[2], 7 * 1828800);
  EXPECT_EQ(j->options.widthoffset, 25400);
  const ps::ScreenSet &black = j->options.screens[ps::InkBlack];
  EXPECT_EQ(std::vector<uint32_t>({black.frequencygiven, black.anglegiven, black.frequency, black.angle}),
            std::vector<uint32_t>({1, 1, 13300, 45000}));
  const ps::ScreenSet &cyan = j->options.screens[ps::InkCyan];
  EXPECT_EQ(cyan.frequencygiven + cyan.anglegiven, 0) << "a value below zero is no screen";
  // walk closes j, so everything read from the job's options has to come before this line.
  const std::vector<std::string> lines = walk(j, 1);
  // The code line holds five values, 504 648 1 0 1, ahead of the PPD's own text, whose five pops
  // take them off again. The third is the width offset of 25400, one point.
  const int custom = indexOf(lines, "%%BeginFeature: *CustomPageSize");
  // The line after the feature is read below, so both the match and its successor must exist.
  if (custom < 0 || size_t(custom + 1) >= lines.size())
    ADD_FAILURE() << "the custom size's code comes from a key with an option";
  else
    EXPECT_EQ(lines[custom + 1], "504 648 1 0 1 pop pop pop pop pop");
  EXPECT_EQ(record->ppd->uses, uses) << "the job gave its share back";
  const TagItem release[] = {{MODTAG_Instance, word(&instance)},
                             {DRVTAG_Action, TVD_SHOWGUI_FREE},
                             {DRVTAG_Settings, word(record)},
                             {TAG_END, 0}};
  // The record is released last, because the use count above is read through it.
  EXPECT_EQ(ps::showgui(app, release), 1u);
}

}  // namespace
