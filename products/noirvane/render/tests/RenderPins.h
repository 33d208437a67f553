// Byte pins of a render's result: an FNV-1a hash of the result array per
// setting, depth, size and way of running (one thread, several by fork-join,
// the persistent pool), compared with a table made once from a known-good
// render. VM_PRINT_PINS=1 prints the table as the code in hand makes it.
#pragma once

#include "framework/Arrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace pins {

inline uint64_t ArrayHash(int32_t slot) {
  const uint8_t* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
  if (!p) return 0;
  const int64_t n = int64_t(GetArrayDim(slot, 0)) * GetArrayDim(slot, 1) * GetArrayDim(slot, 2) * GetArrayDim(slot, 3);
  uint64_t h = 1469598103934665603ull;
  for (int64_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

struct Pin {
  const char* key;
  uint64_t hash;
};

class Table {
 public:
  template <size_t N>
  explicit Table(const Pin (&pins)[N]) : print_(std::getenv("VM_PRINT_PINS") != nullptr) {
    for (const Pin& p : pins) known_[p.key] = p.hash;
  }
  // One result: equal to its pin (every key must have one).
  void Check(const std::string& key, uint64_t hash) {
    if (print_) std::printf("    {\"%s\", 0x%016llxull},\n", key.c_str(), (unsigned long long)hash);
    const auto it = known_.find(key);
    if (it == known_.end()) {
      ADD_FAILURE() << "no pin for " << key;
      return;
    }
    EXPECT_EQ(it->second, hash) << key;
  }

 private:
  bool print_;
  std::map<std::string, uint64_t> known_;
};

}  // namespace pins
