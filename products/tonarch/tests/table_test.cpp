#include "framework/tests/TestSupport.h"
TEST(TonarchTable, Placeholder) {}
