// Fuzz target: Tintvane's preset files (.tnp against the product's group table)
// and curves files (.acv) over the whole input. Every record taken holds
// exactly the values its group's form asks for, and applying it keeps every
// value inside its control, the curve array and the tables.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "products/tintvane/presets/parse/TnpFiles.h"
#include "products/tintvane/dialog/TintvaneTables.h"

// Parses the input as group records, checks each record's shape, applies them all to one state and
// then checks the curves and control values that result. Separately, the same text goes through
// the curves parser, whether or not the first parse succeeded. A broken expectation ends in a
// trap, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<nvparse::NvpRecord> records;
    if (tvparse::ParseTnp(text, &records)) {
        for (const auto& rec : records) {
            if (rec.group < 0 || rec.group >= tvparse::kGroupCount) __builtin_trap();
            if (int64_t(rec.values.size()) != rec.count) __builtin_trap();
            const int32_t list = kTvEffectGroups[rec.group].parameterCount;
            if (tvparse::IsCurveGroup(rec.group)) {
                // The values after the group's own parameters are pairs, so a parameter count of 5
                // with 9 values gives (9 - 5) / 2 = 2 points; a record with no points is accepted
                // too.
                const size_t points = (rec.values.size() - size_t(list)) / 2;
                if (points != 0 && (points < 2 || points > size_t(tvparse::kCurvePoints))) __builtin_trap();
            } else if (tvparse::IsSelectiveGroup(rec.group)) {
                if (rec.values.size() != 81 && rec.values.size() != 83) __builtin_trap();
            } else if (rec.values.size() != size_t(list)) {
                __builtin_trap();
            }
        }
        static tvparse::TnpState state;
        state = {};
        // The state is static and so is cleared for each input; the counts then start at 2 because
        // a curve no record touches must still pass the minimum below.
        for (auto& c : state.curveCount) c = 2;
        tvparse::ApplyTnpRecords(records, &state);
        for (int32_t k = 0; k < tvparse::kCurves; ++k) {
            if (state.curveCount[k] < 2 || state.curveCount[k] > tvparse::kCurvePoints) __builtin_trap();
            for (const auto& p : state.curves[k])
                if (p[0] < 0 || p[0] > tvparse::kCurveMax || p[1] < 0 || p[1] > tvparse::kCurveMax) __builtin_trap();
        }
        for (const auto& rec : records) {
            const NvEffectGroup& g = kTvEffectGroups[rec.group];
            for (int32_t i = 0; i < g.parameterCount; ++i) {
                const int32_t c = g.parameters[i];
                // Bounding a stored value again must change nothing, which shows it was already
                // inside its control's range.
                if (tvparse::BoundedControlValue(c, state.values[c]) != state.values[c]) __builtin_trap();
            }
        }
    }
    nvparse::AcvCurve curves[4];
    if (tvparse::ParseTnpAcv(text, curves))
        for (const auto& c : curves) {
            if (c.count < 2 || c.count > tvparse::kCurvePoints) __builtin_trap();
            for (int32_t i = 0; i < 2 * c.count; ++i)
                if (c.pairs[i] < 0 || c.pairs[i] > tvparse::kCurveMax) __builtin_trap();
        }
    return 0;
}
