#include "framework/tests/TestSupport.h"
TEST(TonarchDialog, Placeholder) {}
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
