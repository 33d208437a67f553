// Fuzz target: Tonarch's preset and settings file (both kinds) over the whole
// input. A file taken holds every value of its kind, a current set of 0..2
// and an Own Defaults line that fits its slot; writing it again and reading
// that back gives the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "products/tonarch/parse/TrFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool settings : {false, true}) {
        static trparse::TrpFile f, g;
        if (trparse::ParseTrp(text, settings, &f) != trparse::TrpError::kNone) continue;
        if (f.sets != (settings ? trparse::kTrpSets : 1)) __builtin_trap();
        if (f.setIndex < 0 || f.setIndex >= trparse::kTrpSets) __builtin_trap();
        if (f.ownDefaults.size() > trparse::kTrpOwnDefaultsMax) __builtin_trap();
        const int32_t* sets[trparse::kTrpSets] = {f.values[0], f.values[settings ? 1 : 0], f.values[settings ? 2 : 0]};
        if (!settings) sets[f.setIndex] = f.values[0];
        const std::string again = trparse::FormatTrp(sets, f.setIndex, settings, f.ownDefaults);
        if (trparse::ParseTrp(again, settings, &g) != trparse::TrpError::kNone) __builtin_trap();
        for (int32_t s = 0; s < f.sets; ++s)
            for (int32_t r = 0; r < trparse::kTrpRows; ++r)
                if (f.values[s][r] != g.values[s][r]) __builtin_trap();
    }
    return 0;
}
