// The framework's list forms: the same lists as the layer's, with overflow
// reported through the framework's debug output.
#include <gtest/gtest.h>

#include "TalvenorApp.h"

namespace {

// The test sends a node's tags through the variable-argument form with so many fillers that its
// buffer overflows, and capturing starts before the call because the report goes to standard
// output.
TEST(FrameworkList, VariableArgumentFormsReportTheirOwnName) {
  apphandle app = nullptr;
  List *list = TV_CreateList(app, LISTATTR_UserData, 7, TAG_END);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(TV_GetListAttr(list, LISTATTR_UserData), 7u);

  testing::internal::CaptureStdout();
  const uint32_t t = TAG_USER + 99;
  void *node =
      TV_CreateNode(app, 8, NODEATTR_Name, "x", NODEATTR_AddTail, list, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0,
                    t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, NODEATTR_Flags, 3, NODEATTR_UserData, 9, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_CreateNode buffer overflow 20\n");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(TV_FirstNode(list), node);
  // Flags is still read, while UserData after it is cut off and answers 0 instead of 9.
  EXPECT_EQ(TV_GetNodeAttr(node, NODEATTR_Flags), 3u);
  EXPECT_EQ(TV_GetNodeAttr(node, NODEATTR_UserData), 0u);
  TV_FreeList(list);
}

TEST(FrameworkList, MemoryFormsIgnoreAppAndFlags) {
  // A size of zero still gives a block that can be freed.
  void *block = TV_MAlloc(nullptr, 0);
  EXPECT_NE(block, nullptr);
  TV_MFree(block);
  for (uint32_t flags : {0u, 4u}) {
    MHandle handle = TV_MHAlloc(nullptr, 16, flags);
    ASSERT_NE(handle, nullptr);
    auto *data = static_cast<unsigned char *>(TV_MHLock(handle));
    // Byte 15 is the last of the 16, so the block is cleared to its end under either flag value.
    EXPECT_EQ(data[15], 0);
    // The handle is locked here, yet the count of locked handles is 0.
    EXPECT_EQ(TV_AppDebugFindLockedMH(), 0);
    TV_MHUnlock(handle);
    TV_MHFree(handle);
  }
}

}  // namespace
