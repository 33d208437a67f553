// Fuzz target: language text files. Every entry's text lies inside the input,
// holds no line break and keeps to the length asked for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/parse/LanguageEntries.h"

namespace {
// Carries the input's extent and the current length limit to Check through the scanner's context
// pointer.
struct Bounds {
    const uint8_t* begin;
    size_t size, maxLength;
};

// The text pointer is compared with the input's own range, so an entry must point into the data
// and not at a copy of it.
void Check(void* context, int32_t id, const char* text, size_t length)
{
    const auto* b = static_cast<const Bounds*>(context);
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    if (t < b->begin || t + length > b->begin + b->size || length > b->maxLength) __builtin_trap();
    for (size_t i = 0; i < length; ++i)
        if (t[i] == '\r' || t[i] == '\n') __builtin_trap();
    // The upper bound works out at 999 + 3 * 310 = 1929.
    if (id < 0 || id > 999 + 3 * 310) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With a limit of 0 only empty texts can pass Check; the limit of 79 is paired with 200
    // instead of 310.
    for (const size_t maxLength : {size_t(1023), size_t(511), size_t(79), size_t(0)}) {
        Bounds b{data, size, maxLength};
        parse::ScanLanguageEntries(data, size, maxLength, maxLength == 79 ? 200 : 310, Check, &b);
    }
    const auto last = parse::LastLanguageEntries(data, size, 511, 310, 700);
    for (size_t id = 0; id < last.size(); ++id)
        if (last[id].data()) {
            const std::string shown = parse::LanguageEntryText(last[id], id >= 257);
            if (shown.size() > last[id].size()) __builtin_trap();
        }
    return 0;
}
