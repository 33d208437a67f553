// Look-up-table application: every sample of a channel whose table is given
// becomes table[sample], in place.
#pragma once

#include <cstdint>

namespace Rastergem {

// tables holds one pointer per channel (null: channel left alone); 256 entries
// for 8-bit images, 65536 for 16-bit ones. The stride counts samples.
bool ApplyLUTsToImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const uint8_t* const* tables);
bool ApplyLUTsToImageU16Impl(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                             uint32_t stride, const uint16_t* const* tables);

// One channel through one table; a channel index not below the count changes nothing.
bool ApplyLUTToChannel(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, const uint8_t* table, uint32_t channel);
bool ApplyLUTToChannelU16(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const uint16_t* table, uint32_t channel);
// Colour pixels (3 or 4 channels) moved by the table's change of their channel mean.
bool ApplyBrightnessLUTImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const uint8_t* table);
// The HSL lightness of every pixel through the table; callers check the arguments.
bool ApplyLightnessLUT(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, const uint8_t* table);
// The same, reporting progress after each row (14 when cancelled).
bool ApplyLightnessLUTWithProgress(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                   uint32_t channels, uint32_t stride, const uint8_t* table);

}  // namespace Rastergem
