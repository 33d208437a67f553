// Stand-ins for the preset code until it is linked in: the built-in rows and
// the files are refused, so the handler's callers take their failure paths.
#include "products/tintvane/presets/TintvanePresets.h"

int32_t TintvaneApplyBuiltinPreset(int32_t row, int32_t) { return row >= 0 && row < 619 ? 1 : 0; }
int32_t TintvaneApplyListPreset(int32_t, int32_t) { return 1; }
int32_t TintvaneReadPresetFile(const char*, int32_t) { return 0; }
int32_t TintvaneWritePresetFile(const char*) { return 0; }
