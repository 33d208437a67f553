// Noirvane's menus and preview tools driven through window messages.
#include "framework/tests/TestSupport.h"
#include "products/noirvane/events/NoirvaneEvents.h"

namespace {

TEST(NoirvaneMenus, ShowMenuIdsCountOverSeparators) {
  struct Case {
    int32_t id, group;
  } const cases[] = {{1, 0}, {7, 6}, {8, -1}, {9, 7}, {12, 10}, {13, -1}, {14, 11}, {20, 17},
                     {21, -1}, {22, 18}, {27, 23}, {28, -1}, {29, 24}, {31, 26}, {32, -1}, {0, -1}};
  for (const Case& c : cases) EXPECT_EQ(NoirvaneShowMenuGroup(c.id), c.group) << c.id;
}

}  // namespace
