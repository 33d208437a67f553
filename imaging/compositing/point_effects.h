// Point, palette and cell effects on 8-bit images (in place unless named otherwise).
#pragma once

#include <cstdint>

namespace Rastergem {

// Every colour sample below 128 becomes 0, any other 255 (nearest corner of the RGB
// cube by the palette mapper); a fourth channel is kept.
bool PosterizeImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride);
// 0..126 kept, 127..255 folded to 255 - v; options bit 0 keeps a fourth channel.
bool SolarizeImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, uint32_t options);
bool DuotoneImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, uint32_t colour, uint32_t options);
bool TintGrayscaleImpl(uint32_t& code, const uint8_t* grey, uint32_t width, uint32_t height, uint32_t greyStride,
                       uint8_t* out, uint32_t outBytesPerPixel, uint32_t outStride, uint32_t colour,
                       uint32_t options);
extern const char kDefaultAsciiRamp[];
// text holds (columns + 1) x rows + 1 bytes; ramp null: the default ramp.
bool ASCIIizeGrayscaleImageImpl(uint32_t& code, const uint8_t* grey, uint32_t width, uint32_t height,
                                uint32_t stride, char* text, uint32_t columns, uint32_t rows, const char* ramp);
bool MosaicImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t cell);
bool HalftoneImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, uint32_t cell, uint32_t smooth);

}  // namespace Rastergem
