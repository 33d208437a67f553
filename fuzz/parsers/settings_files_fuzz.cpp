// Fuzz target: the settings and dialog files (the dialog settings file in both
// forms, the settings store of three sets and of one, the skin file) over the
// whole input. A file the completeness check passes must read every stored value.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/parse/SettingsFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parse::DialogSettingsValues full;
    parse::ParseDialogSettings(text, true, 4, 22, &full);
    if (full.check.size() > 22 || full.hasCheck.size() != full.check.size()) __builtin_trap();
    for (int32_t c : full.check)
        if (c != 0 && c != 1) __builtin_trap();
    if (parse::DialogSettingsComplete(text))
        for (bool has : full.hasControl)
            if (!has) __builtin_trap();
    parse::DialogSettingsValues small;
    parse::ParseDialogSettings(text, false, 1, 0, &small);

    for (const bool threeSets : {true, false}) {
        const int32_t rows = threeSets ? kStoreSets : 1;
        std::vector<int32_t> store(size_t(kStoreColumns) * size_t(rows), 0);
        int32_t selector = -7;
        const bool ok = parse::ParseSettingsStore(text, threeSets, rows, &selector, store.data());
        if (ok && threeSets && (selector < 0 || selector >= kStoreSets)) __builtin_trap();
        if (!ok && selector != -7) __builtin_trap();
        if (ok)
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t k = 0; k < kStoreCurveCount; ++k) {
                    const int32_t count = store[size_t(r) * kStoreColumns + 311 + 33 * size_t(k)];
                    if (count < 0 || count > kStoreCurvePoints) __builtin_trap();
                }
    }

    parse::SkinFileValues skin;
    if (parse::ParseSkinFile(text, 17, &skin)) {
        if (skin.hasSkin && (skin.skin < 0 || skin.skin > 16)) __builtin_trap();
        if (skin.hasColour && (skin.colour < 0 || skin.colour > 0xFFFFFF)) __builtin_trap();
    }
    return 0;
}
