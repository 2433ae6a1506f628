// Colour editing for plug-ins (host function 335): the colour items a
// plug-in keeps read into a colour record, the dialog each kind of colour
// opens, the stream written back when the user accepts, and the plug-in's
// bytes left alone when the user cancels or the stream cannot be held.
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "VellumetHost.h"
#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

constexpr uint32_t kColorList = 102, kStyleReference = 4, kDefinition = 111, kTint = 112, kBlend = 119;

// A definition: overprint and spot bits, the process equivalent, the own
// tint, the model and its values.
Stream definition(uint32_t flags, std::vector<uint32_t> process, uint32_t tint, uint32_t model,
                  std::vector<uint32_t> values = {}) {
  Stream payload = V(flags);
  for (uint32_t value : process) payload.v(value);
  payload.v(tint).v(model);
  for (uint32_t value : values) payload.v(value);
  return Stream().cmd(kDefinition, payload);
}

Stream reference(const std::string &name) { return Stream().cmd(kStyleReference, Stream().block(Stream().text(name))); }

Stream colorList(std::initializer_list<Stream> colors) {
  Stream payload = V(static_cast<uint32_t>(colors.size()));
  for (const Stream &color : colors) payload.block(color);
  return Stream().cmd(kColorList, payload);
}

Stream joined(std::initializer_list<Stream> parts) {
  Stream all;
  for (const Stream &part : parts) all.bytes.insert(all.bytes.end(), part.bytes.begin(), part.bytes.end());
  return all;
}

// What the user does in the dialogs a call opens: which requesters opened,
// and the button pressed in each.
struct Dialogs {
  uint16_t press = 2;
  std::vector<uint16_t> opened;
};

// A press of 0 is the close box.
void answerDialog(WindowHandle *requester, void *data) {
  auto &dialogs = *static_cast<Dialogs *>(data);
  dialogs.opened.push_back(static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId)));
  if (dialogs.press)
    clickRequesterControl(requester, dialogs.press);
  else
    talvenor::host::test::RequestClose(static_cast<talvenor::host::Window *>(requester->hostwindow));
}

class ColorEditing : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
    for (const char *line : {"NewStyleTag Red COLOR", "BEGINSTYLETAG", "SetColor CMYK 0 100 100 0 STYLETAG",
                             "ENDSTYLETAG", "DrawBox 1 1 2 2"})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    box = static_cast<Object *>(TV_LastNode(VLM_FindPage(&document->le, 1)->objects));
    ASSERT_NE(box, nullptr);
  }

  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTest::TearDown();
  }

  // Medit_color on a handle holding the stream, the dialogs answered; the
  // answer, with the handle's bytes and the length afterwards.
  struct Edited {
    int32_t answer;
    std::vector<uint8_t> bytes;
    uint32_t length;
  };
  Edited edit(const Stream &stream, Dialogs &dialogs) {
    MHandle handle = TV_MHAlloc(vlmApp, stream.size(), 0);
    EXPECT_NE(handle, nullptr);
    if (stream.size()) std::memcpy(handle->data, stream.data(), stream.size());
    uint32_t length = stream.size();
    TV_TestSetRequesterHook(answerDialog, &dialogs);
    const int32_t answer = Medit_color(box, handle, &length);
    TV_TestSetRequesterHook(nullptr, nullptr);
    const auto *at = static_cast<const uint8_t *>(handle->data);
    Edited edited{answer, std::vector<uint8_t>(at, at + handle->size), length};
    TV_MHFree(handle);
    return edited;
  }

  ColorEdit parsed(const Stream &stream, int32_t *answer = nullptr) {
    ColorEdit color{};
    VLM_DefaultColorEdit(&color);
    const int32_t read = ParseColorEdit(&document->le, &color, stream.data(), stream.size());
    if (answer) *answer = read;
    return color;
  }

  DWindow *window = nullptr;
  Object *box = nullptr;
};

TEST_F(ColorEditing, TheHostTableServesEditColor) {
  EXPECT_NE(TV_FindModuleFunc(modfunctbl, VLMHOST_EditColor), nullptr);
}

TEST_F(ColorEditing, AStyleReferenceOpensTheStylesAndIsWrittenBackAsOneColour) {
  // A list of two colours, the first a reference; an item no reader knows.
  const Stream stream = joined({colorList({joined({reference("Red"), Stream().cmd(kTint, V(4000))}),
                                           definition(0, {0, 0, 0, 10000}, 10000, 7, {0, 0, 0, 10000})}),
                                Stream().cmd(90, V(7))});
  Dialogs dialogs{2, {}};
  const Edited edited = edit(stream, dialogs);
  EXPECT_EQ(edited.answer, 1);
  EXPECT_EQ(dialogs.opened, std::vector<uint16_t>{3086});
  const Stream expected =
      colorList({joined({reference("Red"), Stream().cmd(kTint, V(4000)), Stream().cmd(kBlend, V(1))})});
  EXPECT_EQ(edited.bytes, expected.bytes);
  EXPECT_EQ(edited.length, expected.size());
}

TEST_F(ColorEditing, ADefinitionOpensTheEditorAndOKWritesItBack) {
  const Stream stream = colorList({joined(
      {definition(3, {0, 5000, 0, 0}, 10000, 7, {0, 5000, 0, 0}), Stream().cmd(kBlend, Stream().v(2).v(2500))})});
  Dialogs dialogs{1, {}};
  const Edited edited = edit(stream, dialogs);
  EXPECT_EQ(edited.answer, 1);
  EXPECT_EQ(dialogs.opened, std::vector<uint16_t>{1074});
  const Stream expected = colorList({joined({definition(3, {0, 5000, 0, 0}, 10000, 7, {0, 5000, 0, 0}),
                                             Stream().cmd(kTint, V(10000)), Stream().cmd(kBlend, V(2).v(2500))})});
  EXPECT_EQ(edited.bytes, expected.bytes);
  EXPECT_EQ(edited.length, expected.size());
}

// Cancel, and a style name the record cannot hold, leave the plug-in's
// bytes and length as they were: nothing of a list's second colour or of
// an unknown item may be lost.
TEST_F(ColorEditing, CancelAndARefusedNameLeaveTheHandleByteForByte) {
  const std::string longName(65, 'n');
  const struct {
    const char *what;
    Stream stream;
    uint16_t press;
    std::vector<uint16_t> opened;
  } rows[] = {
      {"definition, cancelled",
       joined({colorList({definition(0, {0, 0, 0, 10000}, 10000, 7, {0, 0, 0, 10000}), reference("Red")}),
               Stream().cmd(90, V(7))}),
       2,
       {1074}},
      {"definition, closed", colorList({definition(0, {0, 0, 0, 10000}, 10000, 7, {0, 0, 0, 10000})}), 0, {1074}},
      {"reference, closed", joined({colorList({reference("Red")}), Stream().cmd(kTint, V(9))}), 0, {3086}},
      {"name over 64 bytes", colorList({reference(longName)}), 2, {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    Dialogs dialogs{row.press, {}};
    const Edited edited = edit(row.stream, dialogs);
    EXPECT_EQ(edited.answer, 0);
    EXPECT_EQ(dialogs.opened, row.opened);
    EXPECT_EQ(edited.bytes, row.stream.bytes);
    EXPECT_EQ(edited.length, row.stream.size());
  }
}

TEST_F(ColorEditing, AReferenceReadsTheStylesPresentValuesAndStaysNamed) {
  int32_t answer = 0;
  const ColorEdit color = parsed(joined({reference("Red"), Stream().cmd(kTint, V(2500))}), &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(color.flags, FSCOLOR_NAMED);
  EXPECT_EQ(nameOf(color.name), "Red");
  EXPECT_EQ(color.model, FSMODEL_CMYK);
  EXPECT_EQ(color.values.components[1], 10000);
  EXPECT_EQ(color.values.components[2], 10000);
  EXPECT_EQ(color.tint, 2500);
}

// Whatever a plug-in hands over is read within its length, and models,
// lists and references that go too far read nothing more.
TEST_F(ColorEditing, BadStreamsAreReadWithinTheirLength) {
  for (const char *line : {"NewStyleTag Ping COLOR", "NewStyleTag Pong COLOR"}) ASSERT_EQ(run(line), 1) << errorText();
  // Two styles that name each other.
  for (const auto &[name, other] : {std::pair{"Ping", "Pong"}, std::pair{"Pong", "Ping"}}) {
    VStr *text = NativeToVStr(name);
    StyleTag *tag = VLM_SearchTag(&document->le, nullptr, nullptr, text);
    VStrFree(text);
    ASSERT_NE(tag, nullptr);
    const Stream data = joined({reference(other), Stream().cmd(kTint, V(1234))});
    ASSERT_EQ(VLM_SetTagData(tag, data.data(), data.size()), 1);
  }
  Stream nested = definition(0, {0, 0, 0, 7000}, 10000, 7, {0, 0, 0, 7000});
  for (int i = 0; i < 40; ++i) nested = colorList({nested});
  Stream cut = colorList({definition(0, {1, 2, 3, 4}, 10000, 7, {1, 2, 3, 4})});
  cut.bytes.resize(cut.bytes.size() - 3);
  const struct {
    const char *what;
    Stream stream;
    uint16_t model;
    int32_t black;
    uint16_t tint;
  } rows[] = {
      {"a model out of range reads no values",
       joined({definition(0, {0, 0, 0, 0}, 10000, 99, {5000, 6000}), Stream().cmd(kTint, V(3000))}), 99, 10000, 3000},
      {"lists nested past the depth are not read", nested, FSMODEL_CMYK, 10000, 10000},
      {"styles that name each other end", reference("Ping"), FSMODEL_CMYK, 10000, 1234},
      {"a block longer than the stream is cut", cut, FSMODEL_CMYK, 0, 10000},
      {"a length past the end", Stream().raw({0, 102, 0, 0x7F}), FSMODEL_CMYK, 10000, 10000},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // Read from a copy of exactly the stream's size, so that a read past
    // it is caught.
    std::vector<uint8_t> exact(row.stream.bytes);
    ColorEdit color{};
    VLM_DefaultColorEdit(&color);
    EXPECT_EQ(ParseColorEdit(&document->le, &color, exact.data(), static_cast<uint32_t>(exact.size())), 1);
    EXPECT_EQ(color.model, row.model);
    EXPECT_EQ(color.values.components[3], row.black);
    EXPECT_EQ(color.tint, row.tint);
  }
}

// The stream written back reads as the same colour, and writing that again
// gives the same bytes.
TEST_F(ColorEditing, WrittenColoursReadBackTheSame) {
  const Stream rows[] = {
      reference("Red"),
      definition(2, {100, 200, 300, 400}, 5000, 3, {7000}),
      definition(1, {0, 0, 0, 0}, 10000, 4, {1000, 2000, 3000}),
      joined({Stream().cmd(kDefinition, V(0).v(1).v(2).v(3).v(4).v(10000).v(5).s(-120000).v(300).v(400)),
              Stream().cmd(kBlend, V(2).v(700))}),
      definition(0, {0, 0, 0, 10000}, 10000, 1),
  };
  for (const Stream &row : rows) {
    const ColorEdit first = parsed(row);
    uint32_t length = 0;
    uint8_t *written = talvenor::vlm::colorEditStream(first, &length);
    ASSERT_NE(written, nullptr);
    const Stream once{std::vector<uint8_t>(written, written + length)};
    TV_MFree(written);
    const ColorEdit second = parsed(once);
    EXPECT_EQ(second.flags, first.flags);
    EXPECT_EQ(second.model, first.model);
    EXPECT_EQ(std::memcmp(&second.values, &first.values, sizeof first.values), 0);
    EXPECT_EQ(std::memcmp(second.process, first.process, sizeof first.process), 0);
    EXPECT_EQ(second.tint, first.tint);
    EXPECT_EQ(second.blendamount, first.blendamount);
    written = talvenor::vlm::colorEditStream(second, &length);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(written, written + length), once.bytes);
    TV_MFree(written);
  }
}

}  // namespace
