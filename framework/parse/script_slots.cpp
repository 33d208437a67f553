/*
 * Decodes four-character keys, maps text key numbers to table slots and back, and reads a slot's
 * comma-terminated numbers. Parsing checks only the form of the numbers; ScriptSlotIsSound then
 * checks that a curve slot holds the points it announces.
 */
#include "framework/parse/ScriptSlots.h"

#include <algorithm>

namespace parse {

int32_t ScriptKeyNumber(uint32_t key, char first, bool firstIsDigit) {
  const char c[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
  if (firstIsDigit ? (c[0] < '0' || c[0] > '9') : c[0] != first) return -1;
  int32_t n = firstIsDigit ? c[0] - '0' : 0;
  for (int i = 1; i < 4; ++i) {
    if (c[i] < '0' || c[i] > '9') return -1;
    n = n * 10 + (c[i] - '0');
  }
  return n;
}

int32_t ScriptSlotOfTextKey(int32_t n) {
  if (n < 7) return n;
  // Each gap in the key numbers moves the slots down: key 10 is slot 7, key 20 is slot 16, key 30
  // is slot 25.
  if (n < 19) return n - 3;
  if (n < 29) return n - 4;
  return n - 5;
}

int32_t ScriptTextKeyOfSlot(int32_t slot) { return slot < 7 ? slot : slot < 16 ? slot + 3 : slot < 25 ? slot + 4 : slot + 5; }

int ParseScriptSlotNumbers(const uint8_t* slot, size_t slotBytes, int32_t* out, int max) {
  if (!slot || slotBytes < 2) return -1;
  const int length = int(std::min<size_t>(slot[0], slotBytes - 2));
  const char* p = reinterpret_cast<const char*>(slot + 1);
  const char* end = p + length;
  int count = 0;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int digits = 0;
    int32_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
      // A tenth digit is refused before it is added, which keeps v within 32 bits.
      if (digits == 9) return -1;
      v = v * 10 + (*p - '0');
    }
    if (digits == 0 || p == end || *p != ',') return -1;
    ++p;
    // No table needs more; what lies beyond is held there.
    v = std::min(v, 1000000);
    if (count < max) out[count] = negative ? -v : v;
    ++count;
  }
  return std::min(count, max);
}

bool ScriptSlotIsSound(int32_t slot, const int32_t* v, int n) {
  if (n < 0) return false;
  // A count of 3 needs 1 + 2 * 3 = 7 numbers.
  if (slot < 7) return n >= 1 && v[0] >= 0 && v[0] <= 16 && (v[0] < 2 || n >= 1 + 2 * v[0]);
  return true;
}

}  // namespace parse
