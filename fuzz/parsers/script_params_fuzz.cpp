// Fuzz target: what a replayed action's descriptor carries. The input is read
// as keys, each with a type byte: a value key gives its control, a text key
// its table slot and the slot's bytes (a length byte and up to 255 characters),
// then the slots are read as the host layer reads them, whole or not at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "framework/parse/ScriptSlots.h"

using fuzzinput::Reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    constexpr int kSlots = 26, kSlotBytes = 256, kMax = 40;
    std::vector<uint8_t> table(size_t(kSlots) * kSlotBytes, 0);
    while (r.n >= 5) {
        const uint32_t key = r.Get<uint32_t>();
        const uint8_t type = r.Get<uint8_t>();
        if (type & 1) {
            const int32_t n = parse::ScriptKeyNumber(key, 0, true);
            if (n < -1 || n > 9999) __builtin_trap();
            continue;
        }
        const int32_t n = parse::ScriptKeyNumber(key, 't', false);
        const int32_t slot = n < 0 ? -1 : parse::ScriptSlotOfTextKey(n);
        const size_t length = r.Get<uint8_t>();
        uint8_t* s = slot >= 0 && slot < kSlots ? &table[size_t(slot) * kSlotBytes] : nullptr;
        if (s) std::memset(s, 0, kSlotBytes), s[0] = uint8_t(length);
        for (size_t i = 0; i < length && r.n; ++i) {
            const uint8_t c = r.Get<uint8_t>();
            if (s && i + 1 < kSlotBytes) s[1 + i] = c;
        }
    }
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        const uint8_t* s = &table[size_t(slot) * kSlotBytes];
        int32_t numbers[kMax];
        const int n = parse::ParseScriptSlotNumbers(s, kSlotBytes, numbers, kMax);
        if (n > kMax || n < -1) __builtin_trap();
        if (parse::ScriptSlotIsSound(slot, numbers, n) && slot < 7 && n >= 1 && numbers[0] >= 2 &&
            n < 1 + 2 * numbers[0])
            __builtin_trap();
        for (int i = 0; i < n; ++i)
            if (numbers[i] > 1000000 || numbers[i] < -1000000) __builtin_trap();
    }
    return 0;
}
