// Byte-wise logic over whole buffers and the AND of 1-bit rows. The output of a
// two-input operation may be one of its inputs.
#pragma once

#include <cstdint>

namespace Rastergem {

bool IntersectBuffersImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count);
bool UnionBuffersImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count);
bool XORBuffersImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count);
// A null buffer is error 1.
bool InvertBufferImpl(uint32_t& code, uint8_t* buffer, uint32_t count);
// Valid buffers are the caller's precondition.
void CopyInvertedBufferImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t count);
// pixels bits, first pixel in the top bit; the last byte's bits past the count stay.
bool IntersectRow1BitImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t pixels);
// Selected channels (mask bit c) moved by (dx, dy); uncovered positions get the fill byte.
bool ShiftImageChannelsImpl(uint32_t& code, const uint8_t* src, int32_t width, int32_t height, uint32_t channels,
                            uint32_t srcStride, uint8_t* dst, uint32_t dstStride, int32_t dx, int32_t dy,
                            uint8_t fill, uint32_t mask);

}  // namespace Rastergem
