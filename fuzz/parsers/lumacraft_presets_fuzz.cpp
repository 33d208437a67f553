// Fuzz target: Lumacraft's preset and settings file and the dialog settings
// file's tool over the whole input. A file taken holds the block its mode
// asks for, within the bounds the dialog allocates.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "products/lumacraft/parse/LcFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static lcparse::LcpFile f;
    if (lcparse::ParseLcp(text, &f) == lcparse::LcpError::kNone) {
        const int32_t mode = f.values[0];
        if (f.hasSpots != lcparse::IsSpotMode(mode)) __builtin_trap();
        if (f.hasColours != lcparse::IsColourMode(mode)) __builtin_trap();
        if (f.hasSpots && (f.SpotCount() < 1 || f.SpotCount() > lcparse::kLcpMaxSpots)) __builtin_trap();
        if (f.spots.size() % lcparse::kLcpSpotColumns != 0) __builtin_trap();
        if (f.text.size() > lcparse::kLcpTextMax) __builtin_trap();
        for (const int32_t v : f.spots) {
            (void)lcparse::PositionFromFile(v, 0);
            (void)lcparse::LegacySizeFromFile(v, 1);
        }
    }
    int32_t tool = -1;
    if (lcparse::ParseDialogTool(text, &tool) && (tool < 0 || tool > 3)) __builtin_trap();
    return 0;
}
