// Typing into a long chain of frames composes again only the frame of the
// changed paragraph and those the change pushes text into: a word typed
// into frame 100 of 101 that moves no line composes one frame, one that
// pushes a line on composes two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_testing.h"

#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

namespace driver = talvenor::host::test;

class TypingComposes : public ComposeTest {
 protected:
  static constexpr int kShortFrames = 100;

  void SetUp() override {
    ComposeTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // Frames of two lines each, then a tall last frame with room left.
    for (int i = 0; i < kShortFrames; ++i) frames.push_back(frame("1 1 3 1.5"));
    frames.push_back(frame("4 1 6 9"));
    for (Object *f : frames) ASSERT_NE(f, nullptr);
    // Paragraphs of one short line each: two a frame, ten in the last.
    TextStream text;
    for (int p = 0; p < 2 * kShortFrames + 10; ++p) text.chars(U"boats drift along").paragraph();
    setText(text);
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    ASSERT_FALSE(overset());
    ASSERT_FALSE(lines(frames.back()).empty()) << "text reaches the last frame";
    window = VLM_TestOpenDWindow(document, 900, 700, 1000);
    ASSERT_NE(window, nullptr);
    host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
    if (!host) GTEST_SKIP() << "the test window has no host window";
    ASSERT_EQ(run("SetToolMode TEXT"), 1) << errorText();
    TV_RevealWindow(window->window);
    TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
    driver::RunUntilIdle();
  }

  // A caret at the end of the first paragraph of the hundredth frame.
  void caretInFrame100() {
    const Container *container = containerOf(frames[kShortFrames - 1]);
    ASSERT_NE(container, nullptr);
    const TextBytes bytes = textBytes(article->text);
    const uint8_t *cursor = bytes.items + container->textstart;
    auto remaining = static_cast<int32_t>(container->textend - container->textstart);
    TextItem item{};
    uint32_t at = 0;
    for (const uint8_t *before = cursor; nextTextItem(cursor, remaining, item); before = cursor) {
      if (!item.character && item.code == TEXT_NEWPARA) {
        at = static_cast<uint32_t>(before - bytes.items);
        break;
      }
    }
    ASSERT_GT(at, container->textstart);
    TextEdit *edit = createtextedit_ARTICLE(article);
    ASSERT_NE(edit, nullptr);
    VLM_ClearTextSelection(document);
    VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, at, TEETAG_End, at, TAG_END);
    TV_MFree(edit);
    VLM_GetTSPositions(document);
  }

  // Containers composed while the text is typed, sent at the tick and the
  // chain composed.
  uint64_t composedTyping(const char *typed) {
    const uint64_t before = containersComposed(article);
    driver::TypeText(host, typed, 0);
    driver::RunUntilIdle();
    driver::AdvanceClock(150);
    driver::RunUntilIdle();
    EXPECT_EQ(window->typingcount, 0u) << "the tick sent the typing";
    EXPECT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    return containersComposed(article) - before;
  }

  std::vector<Object *> frames;
  DWindow *window = nullptr;
  talvenor::host::Window *host = nullptr;
};

TEST_F(TypingComposes, OnlyTheFrameTypedIntoAndThoseItPushesInto) {
  caretInFrame100();
  const size_t lastLines = lines(frames.back()).size();
  EXPECT_EQ(composedTyping(" ab"), 1u) << "the line has room: no line moves";
  EXPECT_EQ(lines(frames.back()).size(), lastLines);
  EXPECT_EQ(composedTyping(" harbourkeepers quietly"), 2u) << "the paragraph grows a line into the last frame";
  EXPECT_EQ(lines(frames.back()).size(), lastLines + 1);
}

}  // namespace
