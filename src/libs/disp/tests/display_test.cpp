#include <gtest/gtest.h>
#include "TalvenorDisp.h"
TEST(Placeholder, Builds) { SUCCEED(); }
