// Fuzz target: Keenforge's preset and settings file (both forms) and its
// dialog settings file over the whole input. A file taken holds every value
// its form asks for; the dialog block's tool is one of the three tools.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "products/keenforge/shared/files/KfFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool settings : {false, true}) {
        static kfparse::KfpFile f;
        if (kfparse::ParseKfp(text, settings, &f) == kfparse::KfpError::kNone) {
            if (f.rows < 1 || f.rows > kfparse::kKfpSets) __builtin_trap();
            if (f.valueCount != (f.version1 ? kfparse::kKfpV1Controls : kfparse::kKfpControls)) __builtin_trap();
            if (settings && !f.version1 && (f.rows != 3 || f.setIndex < 0 || f.setIndex > 2)) __builtin_trap();
            if (f.text.size() > kfparse::kKfpTextMax) __builtin_trap();
        }
    }
    kfparse::KfDialogIni ini;
    kfparse::ParseKfDialogIni(text, true, &ini);
    if (ini.hasBlock && (ini.tool < 0 || ini.tool > 2)) __builtin_trap();
    return 0;
}
