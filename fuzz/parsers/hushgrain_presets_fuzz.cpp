// Fuzz target: Hushgrain's preset and settings file (both forms) and its
// dialog settings file over the whole input. A file taken holds every value
// its form asks for; the dialog block's tool is one of the five tools.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "products/hushgrain/parse/HgFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool settings : {false, true}) {
        static hgparse::HgpFile f;
        if (hgparse::ParseHgp(text, settings, &f) == hgparse::HgpError::kNone) {
            if (f.rows != (settings ? hgparse::kHgpSets : 1)) __builtin_trap();
            if (settings && (f.setIndex < 0 || f.setIndex >= hgparse::kHgpSets)) __builtin_trap();
        }
    }
    hgparse::HgDialogIni ini;
    hgparse::ParseHgDialogIni(text, &ini);
    if (ini.hasBlock && (ini.tool < 0 || ini.tool > 4 || ini.ownDefaults.size() > hgparse::kHgOwnDefaultsMax))
        __builtin_trap();
    if (ini.limitWidth < 0 || ini.limitHeight < 0) __builtin_trap();
    return 0;
}
