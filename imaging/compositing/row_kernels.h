// Row kernels of the whole-image operations: byte and float conversions, a colour
// and an RGBA row blended into RGB rows. Each takes the caller's error code first;
// a clear instruction-set bit stores 71, writes nothing and returns false. Blocks
// of 16 elements go through vector code, the rest element by element.
#pragma once

#include <cstdint>

namespace Rastergem {

// dst[i] = float(src[i]) x scale (SSE2).
bool IntegerToFloatRowSSE(uint32_t& code, const uint8_t* src, uint64_t count, float* dst, float scale);
// p = src[i] x scale; blocks round to nearest even and saturate to 0..255, the
// remainder clamps to 0..255 and truncates; NaN gives 0 (SSE2).
bool FloatToIntegerRowSSE41(uint32_t& code, const float* src, uint64_t count, uint8_t* dst, float scale);
// Each RGB pixel moves to the colour (byte 0 first channel) by its mask byte:
// floor(((255 - a) p + a c) / 255) (SSE4.1). Null rows: 5.
bool BlendColorRowSSE41(uint32_t& code, uint8_t* rgb, const uint8_t* mask, uint32_t count, uint32_t colour);
// Each RGB pixel moves to the RGBA source pixel by the source's alpha (SSE4.1). Null rows: 5.
bool BlendRGBAOverRGBRowSSE41(uint32_t& code, const uint8_t* rgba, uint8_t* rgb, uint32_t count);

}  // namespace Rastergem
