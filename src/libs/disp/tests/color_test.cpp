// Colour profiles and transforms: built-in names, sharing and use counts,
// ICC files and data (good, missing, truncated and garbage), cached
// transforms and known conversions.
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "disp_fixture.h"

namespace {

// The attribute goes straight into a std::string, which must not be given null, so the tests call
// this only on a profile they have already found to be open.
std::string nameOf(TVD_ColorProfile *profile) {
  return reinterpret_cast<const char *>(TV_GetNodeAttr(profile, NODEATTR_Name));
}

class ColorTest : public DisplayTest {
 protected:
  TVD_ColorProfile *open(const char *name) { return TVD_OpenColorProfile(display, name, 0); }
  // The counts come from the display's own lists, so a test can see whether an open added a node
  // or shared one, and whether a close removed it.
  int32_t profiles() { return TV_CountNodes(display->profiles); }
  int32_t transforms() { return TV_CountNodes(display->transforms); }
};

// Each name is new to the display, so each open must give a use count of 1.
TEST_F(ColorTest, BuiltInProfilesOpen) {
  const struct {
    const char *name;
    cmsColorSpaceSignature space;
    uint16_t channels;
  } cases[] = {{"*Lab", cmsSigLabData, 3},  {"*LabD65", cmsSigLabData, 3},  {"*XYZ", cmsSigXYZData, 3},
               {"*srgb", cmsSigRgbData, 3}, {"*Gray22", cmsSigGrayData, 1}, {"GenericCMYK.icm", cmsSigCmykData, 4}};
  for (const auto &c : cases) {
    TVD_ColorProfile *p = open(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->colorspace, uint32_t(c.space)) << c.name;
    EXPECT_EQ(p->channels, c.channels) << c.name;
    EXPECT_EQ(p->usecount, 1) << c.name;
    EXPECT_EQ(p->display, display);
    EXPECT_EQ(nameOf(p), c.name);
  }
  // None of the six was closed, so each still has its node. The two Lab profiles count separately,
  // since sharing goes by name and not by colour space.
  EXPECT_EQ(profiles(), 6);
}

// The colour engine keeps a Lab profile's white as the adaptation that
// carries it to D50.
TEST_F(ColorTest, LabProfilesCarryTheirWhitePoints) {
  // Turns the white from xyY to XYZ and multiplies it by the profile's 3 by 3 adaptation matrix. A
  // white that belongs to the profile must land on D50.
  auto adapted = [](TVD_ColorProfile *p, const cmsCIExyY &white) {
    cmsCIEXYZ xyz{};
    cmsxyY2XYZ(&xyz, &white);
    const auto *chad = static_cast<const cmsMAT3 *>(cmsReadTag(p->profile, cmsSigChromaticAdaptationTag));
    // Without the tag the white comes back unchanged. That still passes for "*Lab", whose white is
    // D50 already, but fails for "*LabD65", so the second case is the one that proves a matrix is
    // there.
    if (!chad) return xyz;
    const double in[3] = {xyz.X, xyz.Y, xyz.Z};
    double out[3] = {};
    // Row r of the matrix times the column (X, Y, Z) gives component r. The sums start from the
    // zeros that out was set to.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out[r] += chad->v[r].n[c] * in[c];
    return cmsCIEXYZ{out[0], out[1], out[2]};
  };
  cmsCIExyY d65{};
  ASSERT_TRUE(cmsWhitePointFromTemp(&d65, 6504));
  const cmsCIEXYZ *d50 = cmsD50_XYZ();
  const struct {
    const char *name;
    cmsCIExyY white;
  } cases[] = {{"*Lab", *cmsD50_xyY()}, {"*LabD65", d65}};
  for (const auto &c : cases) {
    TVD_ColorProfile *p = open(c.name);
    ASSERT_NE(p, nullptr);
    const cmsCIEXYZ to = adapted(p, c.white);
    EXPECT_NEAR(to.X, d50->X, 1e-3) << c.name;
    EXPECT_NEAR(to.Y, d50->Y, 1e-3) << c.name;
    EXPECT_NEAR(to.Z, d50->Z, 1e-3) << c.name;
  }
  // The check the other way round: the D65 matrix applied to the D50 white must miss D50. A
  // missing or identity matrix would give a difference of 0 and fail here.
  EXPECT_GT(std::abs(adapted(open("*LabD65"), *cmsD50_xyY()).Z - d50->Z), 0.01);
}

TEST_F(ColorTest, ProfilesAreSharedByNameWithoutCase) {
  // The use count goes 1, 2 with the second spelling and 3 with the clone. Two closes bring it to
  // 1 and the node stays; the third takes the node off the list, and a must not be read after
  // that.
  TVD_ColorProfile *a = open("*srgb");
  TVD_ColorProfile *b = open("*SRGB");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->usecount, 2);
  EXPECT_EQ(TVD_CloneColorProfile(a), a);
  EXPECT_EQ(a->usecount, 3);
  TVD_CloseColorProfile(a);
  TVD_CloseColorProfile(a);
  EXPECT_EQ(profiles(), 1);
  TVD_CloseColorProfile(a);
  EXPECT_EQ(profiles(), 0);
  TVD_CloseColorProfile(nullptr);
  EXPECT_EQ(TVD_CloneColorProfile(nullptr), nullptr);
}

TEST_F(ColorTest, UnknownNamesOpenNothing) {
  // Failed opens print to stdout, so it is captured both to keep the test's output readable and to
  // check the message below.
  testing::internal::CaptureStdout();
  // Besides a missing file these are an empty name, paths that lead out of the Profiles folder,
  // the two dot folders and a starred name that is not built in. Each must give null and leave no
  // node behind.
  for (const char *name : {"nothere.icc", "", "../TalvenorDisp.rsc", "/etc/passwd", ".", "..", "*Unknown"})
    EXPECT_EQ(open(name), nullptr) << name;
  const std::string log = testing::internal::GetCapturedStdout();
  // The message holds the full path, which shows that a plain name is looked up in Profiles under
  // the resources folder.
  EXPECT_NE(log.find("[lcms] 1: File '" + std::string(app->resourcesfolder) + "/Profiles/nothere.icc' not found\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(profiles(), 0);
  EXPECT_EQ(TVD_OpenColorProfile(nullptr, "*srgb", 0), nullptr);
  EXPECT_EQ(open(nullptr), nullptr);
}

// Profile files of a Profiles folder of the test's own.
class ProfileFileTest : public ColorTest {
 protected:
  // The base fixture goes first because app is used here. Whatever is opened by file name after
  // this comes from the temporary folder.
  void SetUp() override {
    ColorTest::SetUp();
    // mkdtemp writes the final name over the X's, so this has to be an array that can be changed,
    // not a pointer to a literal.
    char pattern[] = "/tmp/talvenor-profiles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directory(root + "/Profiles");
    saved = app->resourcesfolder;
    // app only borrows root's buffer, so root must not be changed or destroyed until TearDown has
    // put the old pointer back.
    app->resourcesfolder = root.data();
  }
  void TearDown() override {
    // Restored before the base fixture shuts down, so that app does not go through its own
    // teardown with a pointer into this fixture's string.
    app->resourcesfolder = saved;
    std::filesystem::remove_all(root);
    ColorTest::TearDown();
  }
  // Writes just the first size bytes of data, which is how the truncated files are made. A size of
  // 0 still creates the file, but an empty one.
  void write(const std::string &name, const uint8_t *data, size_t size) {
    std::ofstream out(root + "/Profiles/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  std::string root;
  char *saved = nullptr;
};

TEST_F(ProfileFileTest, GoodTruncatedAndGarbageFiles) {
  TVD_ColorProfile *srgb = open("*srgb");
  uint32_t size = 0;
  const auto *icc = static_cast<const uint8_t *>(TVD_BuildColorProfileData(srgb, &size));
  ASSERT_NE(icc, nullptr);
  // An ICC header takes 128 bytes. With more than that here, the 100 bytes of header.icc are sure
  // to end inside the header.
  ASSERT_GT(size, 128u);
  write("good.icc", icc, size);
  write("empty.icc", icc, 0);
  write("header.icc", icc, 100);
  write("half.icc", icc, size / 2);
  std::vector<uint8_t> garbage(size);
  uint32_t seed = 7;
  // The assignment inside the cast moves seed on for each byte, and only the low 8 bits are kept.
  // The unsigned arithmetic wraps by definition, so the fixed seed gives the same bytes on each
  // run; the first is 52.
  for (uint8_t &b : garbage) b = static_cast<uint8_t>(seed = seed * 1103515245 + 12345);
  write("garbage.icc", garbage.data(), garbage.size());
  std::vector<uint8_t> lying(icc, icc + size);
  // Keeps the 128 header bytes and the 4-byte tag count after them, and overwrites the tag table
  // and all the tag data. The file thus begins like a real profile, but its table points nowhere
  // sensible.
  for (size_t i = 132; i < lying.size(); ++i) lying[i] = static_cast<uint8_t>(seed = seed * 1103515245 + 12345);
  write("lying.icc", lying.data(), lying.size());

  TVD_ColorProfile *good = open("good.icc");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->colorspace, uint32_t(cmsSigRgbData));
  TVD_ColorProfile *lab = open("*Lab");
  // Shows that an undamaged file does give a transform, so the nulls in the loop below come from
  // the damage and not from the way the files are written or opened.
  EXPECT_NE(TVD_OpenColorTransform(display, good, TYPE_RGB_8, lab, TYPE_Lab_DBL), nullptr);

  // A file that cannot be read whole gives no profile, or one from which no
  // transform can be made; nothing worse.
  for (const char *name : {"empty.icc", "header.icc", "half.icc", "garbage.icc", "lying.icc"}) {
    TVD_ColorProfile *p = open(name);
    if (p) {
      EXPECT_EQ(TVD_OpenColorTransform(display, p, TVD_FORMAT_CHANNELS, lab, TYPE_Lab_DBL), nullptr) << name;
      // This is the only use, so the close must take the profile off the list. The lookup after it
      // then holds for both outcomes, a failed open and a closed profile.
      TVD_CloseColorProfile(p);
    }
    EXPECT_EQ(TV_FindNodeName(display->profiles, name, 0, nullptr), nullptr) << name;
  }
  // The loop accepts either outcome, but these two have no usable header and must already fail at
  // the open.
  EXPECT_EQ(open("garbage.icc"), nullptr);
  EXPECT_EQ(open("header.icc"), nullptr);
}

TEST_F(ColorTest, ProfilesFromData) {
  TVD_ColorProfile *srgb = open("*srgb");
  uint32_t size = 0;
  void *icc = TVD_BuildColorProfileData(srgb, &size);
  ASSERT_NE(icc, nullptr);
  EXPECT_EQ(TVD_BuildColorProfileData(srgb, nullptr), icc);  // kept, not made again
  // The data is still srgb's: icc is read again below, so this call must leave it in place while
  // srgb is open.
  TVD_FreeColorProfileData(srgb, icc);
  TVD_ColorProfile *custom = TVD_OpenColorProfileData(display, icc, size);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(nameOf(custom), "Custom");
  EXPECT_EQ(custom->iccsize, size);
  EXPECT_EQ(std::memcmp(custom->iccdata, icc, size), 0);
  TVD_ColorProfile *second = TVD_OpenColorProfileData(display, icc, size);
  EXPECT_NE(second, custom);          // always a new one
  EXPECT_EQ(open("custom"), second);  // the newest of the name
  // One use from making it and one from the open by name just above. That open ignored case and
  // looked in the list, as there is no such file to load.
  EXPECT_EQ(second->usecount, 2);
  uint32_t again = 0;
  // A profile made from data hands back the data it holds and does not write a new version of it.
  EXPECT_EQ(TVD_BuildColorProfileData(custom, &again), custom->iccdata);
  EXPECT_EQ(again, size);

  const uint8_t garbage[200] = {1, 2, 3};
  testing::internal::CaptureStdout();
  EXPECT_EQ(TVD_OpenColorProfileData(display, garbage, sizeof garbage), nullptr);
  // Good data cut off at 100 bytes, short of the 128-byte header.
  EXPECT_EQ(TVD_OpenColorProfileData(display, icc, 100), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(TVD_OpenColorProfileData(display, nullptr, 10), nullptr);
  EXPECT_EQ(TVD_OpenColorProfileData(nullptr, icc, size), nullptr);
  EXPECT_EQ(TVD_BuildColorProfileData(nullptr, &again), nullptr);
}

TEST_F(ColorTest, TransformsAreCached) {
  TVD_ColorProfile *srgb = open("*srgb"), *lab = open("*Lab"), *xyz = open("*XYZ");
  TVD_ColorTransform *t = TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL), t);
  EXPECT_EQ(t->usecount, 2);
  EXPECT_EQ(TVD_CloneColorTransform(t), t);
  EXPECT_EQ(t->usecount, 3);
  // A different source profile, or a different source format on the next line, must miss the
  // cache. With t that makes three nodes, as the repeated open and the clone only raised t's use
  // count.
  EXPECT_NE(TVD_OpenColorTransform(display, xyz, TYPE_XYZ_DBL, lab, TYPE_Lab_DBL), t);
  EXPECT_NE(TVD_OpenColorTransform(display, srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL), t);
  EXPECT_EQ(transforms(), 3);
  // The library's own formats are kept substituted, so they never meet the cache.
  TVD_ColorTransform *a = TVD_OpenColorTransform(display, srgb, TVD_FORMAT_CHANNELS, lab, TVD_FORMAT_CHANNELS);
  TVD_ColorTransform *b = TVD_OpenColorTransform(display, srgb, TVD_FORMAT_CHANNELS, lab, TVD_FORMAT_CHANNELS);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  // In an lcms format word the channel count starts at bit 3 and the low bits give the bytes per
  // sample, so three channels of one byte are 3 * 8 + 1 = 25. The colour space bits stay 0.
  EXPECT_EQ(a->sourceformat, 3u * 8 + 1);
  TVD_ColorTransform *bgra = TVD_OpenColorTransform(display, srgb, TVD_FORMAT_CHANNELSEXTRA, lab, TYPE_Lab_DBL);
  ASSERT_NE(bgra, nullptr);
  // The mask clears the five colour space bits of TYPE_BGRA_8, leaving the layout: channels, extra
  // channel, sample size and order.
  EXPECT_EQ(bgra->sourceformat, uint32_t(TYPE_BGRA_8) & ~uint32_t(COLORSPACE_SH(31)));
  // Three closes answer the open, the repeated open and the clone. Of the six transforms, t, the
  // two other sources, a, b and bgra, five remain.
  for (int i = 0; i < 3; ++i) TVD_CloseColorTransform(t);
  EXPECT_EQ(transforms(), 5);
  TVD_CloseColorTransform(nullptr);
  EXPECT_EQ(TVD_CloneColorTransform(nullptr), nullptr);
  EXPECT_EQ(TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, nullptr, TYPE_Lab_DBL), nullptr);
  EXPECT_EQ(TVD_OpenColorTransform(nullptr, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL), nullptr);
}

// The same formats and destination from another source profile, even one
// of the same colour space, make another transform.
TEST_F(ColorTest, TheCacheTellsTransformsApartByTheirSource) {
  TVD_ColorProfile *srgb = open("*srgb"), *lab = open("*Lab");
  uint32_t size = 0;
  void *icc = TVD_BuildColorProfileData(srgb, &size);
  // The copy has the same bytes as srgb, so only the identity of the profile can tell the two
  // transforms apart.
  TVD_ColorProfile *copy = TVD_OpenColorProfileData(display, icc, size);
  ASSERT_NE(copy, nullptr);
  TVD_ColorTransform *fromSrgb = TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL);
  TVD_ColorTransform *fromCopy = TVD_OpenColorTransform(display, copy, TYPE_RGB_8, lab, TYPE_Lab_DBL);
  ASSERT_NE(fromSrgb, nullptr);
  ASSERT_NE(fromCopy, nullptr);
  EXPECT_NE(fromCopy, fromSrgb);
  EXPECT_EQ(fromCopy->source, copy);
  // Still 1, so the second open was not counted as another use of the first transform.
  EXPECT_EQ(fromSrgb->usecount, 1);
}

TEST_F(ColorTest, ATransformThatCannotBeMadeIsReported) {
  TVD_ColorProfile *srgb = open("*srgb"), *gray = open("*Gray22");
  testing::internal::CaptureStdout();
  // A four-channel CMYK input format does not fit an RGB source profile, so lcms refuses to make
  // the transform.
  EXPECT_EQ(TVD_OpenColorTransform(display, srgb, TYPE_CMYK_8, gray, TYPE_GRAY_8), nullptr);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("failed creating ctm *srgb -> *Gray22\n"), std::string::npos) << log;
  EXPECT_EQ(transforms(), 0);
}

TEST_F(ColorTest, ConvertsKnownColoursFromSRGBToLab) {
  TVD_ColorProfile *srgb = open("*srgb"), *lab = open("*Lab");
  TVD_ColorTransform *t = TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL);
  ASSERT_NE(t, nullptr);
  const struct {
    uint8_t rgb[3];
    double L, a, b;
  } cases[] = {
      {{255, 255, 255}, 100, 0, 0},         {{0, 0, 0}, 0, 0, 0},
      {{255, 0, 0}, 54.29, 80.80, 69.89},   {{0, 255, 0}, 87.82, -79.27, 80.99},
      {{0, 0, 255}, 29.57, 68.29, -112.03}, {{128, 128, 128}, 53.59, 0, 0},
  };
  // TYPE_RGB_8 is three bytes a pixel with no padding, so pixel i starts at byte 3 * i, and the
  // six colours take 18 bytes. TYPE_Lab_DBL writes three doubles a pixel, the layout of cmsCIELab.
  uint8_t input[std::size(cases) * 3];
  cmsCIELab output[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) std::memcpy(input + 3 * i, cases[i].rgb, 3);
  // The last argument counts pixels, not bytes or samples.
  EXPECT_EQ(TVD_DoColorTransform(t, input, output, std::size(cases)), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(output[i].L, cases[i].L, 1.0) << i;
    EXPECT_NEAR(output[i].a, cases[i].a, 1.0) << i;
    EXPECT_NEAR(output[i].b, cases[i].b, 1.0) << i;
  }
  // No L is negative, so a -1 that survives shows that nothing was written.
  cmsCIELab untouched{-1, -1, -1};
  EXPECT_EQ(TVD_DoColorTransform(nullptr, input, &untouched, 1), 0);
  EXPECT_EQ(untouched.L, -1);
}

TEST_F(ColorTest, ATransformOutlivesItsProfiles) {
  TVD_ColorProfile *srgb = open("*srgb"), *lab = open("*Lab");
  TVD_ColorTransform *t = TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL);
  ASSERT_NE(t, nullptr);
  TVD_CloseColorProfile(srgb);
  TVD_CloseColorProfile(lab);
  EXPECT_EQ(profiles(), 0);
  // Closing the profiles clears these pointers in the transform, which itself holds no use of
  // them, as the empty list shows. The conversion below still works because an lcms transform does
  // not need its profiles once it is made.
  EXPECT_EQ(t->source, nullptr);
  EXPECT_EQ(t->destination, nullptr);
  const uint8_t white[3] = {255, 255, 255};
  cmsCIELab out{};
  EXPECT_EQ(TVD_DoColorTransform(t, white, &out, 1), 1);
  EXPECT_NEAR(out.L, 100, 0.5);
  // A new profile at the old one's address is never taken for the one that ended.
  TVD_ColorProfile *again = open("*srgb"), *lab2 = open("*Lab");
  TVD_ColorTransform *fresh = TVD_OpenColorTransform(display, again, TYPE_RGB_8, lab2, TYPE_Lab_DBL);
  EXPECT_NE(fresh, t);
  EXPECT_EQ(transforms(), 2);
}

// Freeing outright leaves the display's lists whole: a profile or transform
// in use by others stays, one used once goes as its last close would.
TEST_F(ColorTest, FreeingOutrightIsClosingTheLastUse) {
  TVD_ColorProfile *srgb = open("*srgb"), *lab = open("*Lab"), *xyz = open("*XYZ");
  TVD_ColorTransform *t = TVD_OpenColorTransform(display, srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TVD_CloneColorTransform(t), t);
  ASSERT_EQ(TVD_CloneColorProfile(srgb), srgb);

  testing::internal::CaptureStdout();
  // Both have a use count of 2 after the clones, so each call must only log and change nothing.
  FreeColorTransform(t);
  FreeColorProfile(srgb);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("FreeColorTransform: still in use 2 times"), std::string::npos) << log;
  EXPECT_NE(log.find("FreeColorProfile: still in use 2 times"), std::string::npos) << log;
  EXPECT_EQ(t->usecount, 2);
  EXPECT_EQ(srgb->usecount, 2);
  EXPECT_EQ(profiles(), 3);
  EXPECT_EQ(transforms(), 1);

  // Takes t from 2 uses to 1, so the outright free on the next line is now the last use and
  // removes it.
  TVD_CloseColorTransform(t);
  FreeColorTransform(t);
  EXPECT_EQ(transforms(), 0);
  FreeColorProfile(lab);
  EXPECT_EQ(profiles(), 2);
  // The list still links the others, and opening by name finds them.
  EXPECT_EQ(open("*XYZ"), xyz);
  EXPECT_EQ(open("*srgb"), srgb);
  // The two uses that the refused free left, plus the open just above.
  EXPECT_EQ(srgb->usecount, 3);
  FreeColorProfile(nullptr);
  FreeColorTransform(nullptr);
}

TEST_F(ColorTest, TheFileHandlerReadsWritesAndRefuses) {
  char folder[] = "/tmp/talvenor-handler-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/data.bin";
  cmsContext context = static_cast<cmsContext>(display->cmscontext);
  auto *w = static_cast<cmsIOHANDLER *>(tvd_cmsOpenIOhandlerFromFile(context, path.c_str(), "wb"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ReportedSize, 0u);
  EXPECT_EQ(std::string(w->PhysicalFile), path);
  // A write of no bytes succeeds and adds nothing, so UsedSpace is 6 after both writes.
  EXPECT_EQ(w->Write(w, 0, "x"), TRUE);
  EXPECT_EQ(w->Write(w, 6, "abcdef"), TRUE);
  EXPECT_EQ(w->UsedSpace, 6u);
  EXPECT_EQ(tvd_cmsCloseIOhandler(w), 1);

  auto *r = static_cast<cmsIOHANDLER *>(tvd_cmsOpenIOhandlerFromFile(context, path.c_str(), "r"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReportedSize, 6u);
  char buffer[8] = {};
  // Read takes a block size and a block count and returns whole blocks: two of 2 bytes, which
  // leaves the position at 4.
  EXPECT_EQ(r->Read(r, buffer, 2, 2), 2u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(r->Tell(r), 4u);
  testing::internal::CaptureStdout();
  // Only 2 of the 6 bytes are left, so one block of 4 cannot be filled and the result is 0 blocks,
  // not 2 bytes.
  EXPECT_EQ(r->Read(r, buffer, 4, 1), 0u);
  // One past the largest signed 32-bit offset, 2,147,483,647.
  EXPECT_EQ(r->Seek(r, 0x80000000u), FALSE);
  EXPECT_EQ(tvd_cmsOpenIOhandlerFromFile(context, path.c_str(), "a"), nullptr);
  EXPECT_EQ(tvd_cmsOpenIOhandlerFromFile(context, (path + "x").c_str(), "r"), nullptr);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Read error. Got 2 bytes, block should be of 4 bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("Seek error; probably corrupted file"), std::string::npos) << log;
  EXPECT_NE(log.find("Unknown access mode 'a'"), std::string::npos) << log;
  EXPECT_NE(log.find("not found"), std::string::npos) << log;
  // Offsets count from the start of the file, so 1 is the 'b'. The failed read and seek must not
  // have spoiled the handler.
  EXPECT_EQ(r->Seek(r, 1), TRUE);
  EXPECT_EQ(r->Read(r, buffer, 1, 1), 1u);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(tvd_cmsCloseIOhandler(r), 1);

  auto *s = static_cast<cmsIOHANDLER *>(
      tvd_cmsOpenIOhandlerFromStream(context, TV_OpenFileA(app, path.c_str(), OSFILE_MODE_READ, nullptr)));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ReportedSize, 6u);
  // A stream brings no path with it, so the name is an empty string and not a file name.
  EXPECT_STREQ(s->PhysicalFile, "");
  tvd_cmsCloseIOhandler(s);
  EXPECT_EQ(tvd_cmsOpenIOhandlerFromStream(context, nullptr), nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
