// What the built-in presets and the preset files share: setting one control
// as a preset does.
#pragma once

#include <cstdint>

namespace tvpresets {

// Which dependants follow a value: the built-in presets' and the files' combo lists.
enum class ValueEvents { Builtin, File };

// Straight into the value cache while thumbnails render; else the control
// (colour boxes also as their background, the frame seed as its text) and a
// change event on the combo boxes whose dependants follow them.
void ApplyValue(int32_t ctl, int32_t value, ValueEvents events);

}  // namespace tvpresets
