// Tintvane's presets as the event handling calls them: the built-in rows, the
// Color Grad list with its directions, the Photography-mode lists and the
// preset files.
#pragma once

#include <cstdint>

// Applies built-in preset row (0..618) over the current settings (keepOthers 1)
// or after a reset (Mask presets always go on top). 0 for a row outside the table.
int32_t TintvaneApplyBuiltinPreset(int32_t row, int32_t keepOthers);
// A colour of the Color Grad list (0 "None", -1 keeps the current colour) with
// a direction of the direction list (-1 none). 1.
int32_t TintvaneApplyListPreset(int32_t colour, int32_t direction);
// The twelve Photography-mode lists from first and the direction list.
void TintvaneFillCategoryLists(int32_t first, int32_t directions);
// A ".tnp" preset (or a ".acv" curves file): 1 read, 0 refused with the
// settings untouched. keepOthers 0 resets every control first.
int32_t TintvaneReadPresetFile(const char* path, int32_t keepOthers);
// The active groups' settings as a ".tnp" file (temporary file and rename): 1 written.
int32_t TintvaneWritePresetFile(const char* path);
