#include <gtest/gtest.h>
#include "products/hushgrain/engine/HushgrainEngine.h"
TEST(HgEngine, Constants) { EXPECT_DOUBLE_EQ(HgNlK(0), 2.25125); }
