// What a recorded action's descriptor carries: the keys of the control values
// and texts, and the curve and colour tables written as texts of numbers.
// Portable: the host layer reads the descriptor through the host's suites and
// hands the keys and slot bytes here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parse {

// n for a four-character key of the given first character (or, with
// firstIsDigit, a digit) and three decimal digits; -1 for any other key.
int32_t ScriptKeyNumber(uint32_t key, char first, bool firstIsDigit);

// The table slot of text key n ("t" and three digits); the key numbers skip
// 7..9, 19 and 29.
int32_t ScriptSlotOfTextKey(int32_t n);
// The key number of a slot (the inverse of the above).
int32_t ScriptTextKeyOfSlot(int32_t slot);

// A slot's numbers: a length byte, then numbers, each an optional sign and up
// to nine digits followed by its comma (at most 1000000 is kept). The length is
// held to slotBytes - 2. Returns how many were read, at most max (those beyond
// are read and dropped), or -1 for a damaged slot: a text cut inside a number
// or a field that is no number.
int ParseScriptSlotNumbers(const uint8_t* slot, size_t slotBytes, int32_t* out, int max);

// Whether a slot's numbers can be taken: a curve slot (below 7) names its point
// count (0..16) and holds that many points, a count below 2 naming no curve.
bool ScriptSlotIsSound(int32_t slot, const int32_t* values, int count);

}  // namespace parse
