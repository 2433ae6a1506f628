// The options panel: tests join it with the panel.
#include <gtest/gtest.h>
