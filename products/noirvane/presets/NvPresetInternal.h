// What the built-in presets and the preset files share.
#pragma once

#include <cstdint>

namespace nvpresets {

// Which controls get a change event after a preset sets them.
enum PresetEvents : int32_t { NoEvents = 0, BuiltinEvents = 1, FileEvents = 2 };

// Sets one control as a preset does: straight into the value cache while
// thumbnails render, else the control (colour boxes also as background) and
// the change events the control's dependants need.
void SetPresetControl(int32_t ctl, int32_t value, PresetEvents events);
// Point count and points (input, output pairs) of a curve; coordinates are
// limited to 0..159, the count to 2..16 (fewer than 2 leaves the curve).
void SetCurvePoints(int32_t curve, const int32_t* pairs, int32_t count);
void SetLastPresetTitle(const char* name);

}  // namespace nvpresets
