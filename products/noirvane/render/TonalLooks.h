// The tonal looks of control 208 from item 6 on: reference tone distributions.
#pragma once

#include <cstdint>

constexpr int32_t kTonalLookCount = 16;
extern const uint8_t kTonalLookTemplates[kTonalLookCount][256];
