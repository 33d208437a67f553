// Fuzz target: Huelave's preset format (presets, the settings file, logged
// settings) and the script text row over the whole input. A file taken holds
// byte colours, a sample mode of the list and an own-defaults line that fits
// its slot; a row taken never yields more than three fields.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "products/huelave/parse/HlFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hlparse::HvpFile f;
    if (hlparse::ParseHvp(text, &f) == hlparse::HvpError::kNone) {
        for (int i = 0; i < 3; ++i)
            if (f.source[i] < 0 || f.source[i] > 255 || f.target[i] < 0 || f.target[i] > 255) __builtin_trap();
        if (f.sampleMode > hlparse::kHvpLargestSampleMode) __builtin_trap();
        if (f.lastLine.size() > hlparse::kHvpPathMax || (!f.hasValues && f.hasLastLine)) __builtin_trap();
    }
    std::vector<uint8_t> row(hlparse::kScriptRowBytes, 0);
    for (size_t i = 0; i < size && i < row.size(); ++i) row[i] = data[i];
    int32_t out[3] = {0, 0, 0};
    const int32_t n = hlparse::ParseScriptText(row.data(), row.size(), out);
    if (n < -1 || n > 3) __builtin_trap();
    if (n > 0 && (out[0] < 0 || out[0] > hlparse::kScriptLevelMax)) __builtin_trap();
    int32_t tool = -1;
    if (hlparse::ParseDialogTool(text, &tool) && (tool < 0 || tool > 3)) __builtin_trap();
    return 0;
}
