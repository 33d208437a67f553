/*
 * Finds an Easy Mode value by turning list and item into a table column.
 */
#include "products/hushgrain/parse/HgTables.h"

namespace hgparse {

int32_t EasyLevelValue(int32_t list, int32_t level, int32_t item) {
  if (level < 0 || level > 4) return 0;
  // First column and column count per list: list 84, item 2 reads column 4 + 2 = 6.
  static constexpr int32_t kFirst[4] = {0, 1, 4, 7}, kItems[4] = {1, 3, 3, 3};
  const int32_t k = list - 82;
  if (k < 0 || k > 3 || item < 0 || item >= kItems[k]) return 0;
  return kHgEasyLevels[level][kFirst[k] + item];
}

}  // namespace hgparse
