// Fuzz target: Noirvane's preset files (.nvp against the product's group table,
// .nvx, .acv) and the own-preset folder's names, over the whole input. Every
// record taken holds exactly the values its group's form asks for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "products/noirvane/parse/PresetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<nvparse::NvpRecord> records;
    if (nvparse::ParseNvp(text, kNvEffectGroups, kNvEffectGroupCount, &records)) {
        if (records.size() > size_t(nvparse::kMaxGroupRecords)) __builtin_trap();
        for (const auto& rec : records) {
            if (rec.group < 0 || rec.group >= kNvEffectGroupCount) __builtin_trap();
            if (int64_t(rec.values.size()) != nvparse::NvpExpectedLines(kNvEffectGroups, rec.group, rec.count))
                __builtin_trap();
            if (rec.values.size() < size_t(kNvEffectGroups[rec.group].parameterCount)) __builtin_trap();
            if (nvparse::IsCurveGroup(rec.group)) {
                const size_t points = (rec.values.size() - size_t(kNvEffectGroups[rec.group].parameterCount)) / 2;
                if (points < 2 || points > size_t(nvparse::kCurvePoints)) __builtin_trap();
            }
        }
    }
    static nvparse::NvxFile nvx;
    if (nvparse::ParseNvx(text, &nvx) && (nvx.count < 0 || nvx.count > nvparse::kNvxValues)) __builtin_trap();
    nvparse::AcvCurve curves[4];
    if (nvparse::ParseAcv(text, curves))
        for (const auto& c : curves)
            for (int32_t i = 0; i < 2 * c.count; ++i)
                if (c.pairs[i] < 0 || c.pairs[i] > nvparse::kCurveMax) __builtin_trap();
    // The input as a folder entry's name.
    const std::string name(text.substr(0, text.find('\0')));
    std::string path;
    if (nvparse::OwnPresetPath("C:\\Presets\\", name.c_str(), false, 512, &path) && path.size() >= 512)
        __builtin_trap();
    nvparse::PresetTitle(name);
    return 0;
}
