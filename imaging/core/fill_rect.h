// Solid rectangles in caller images and the pixel-run fills of the drawing
// primitives. Packed colours put their lowest byte in a pixel's first byte; 1-bit
// rows hold pixel x in bit 7 - x mod 8 of byte x / 8; 16-bit strides count samples.
#pragma once

#include <cstdint>

namespace Rastergem {

template <class T>
class CRGImgBufBase;

bool FillSolidRect8Impl(uint32_t& code, uint8_t* buffer, uint32_t width, uint32_t height, uint32_t stride, uint32_t x,
                        uint32_t y, uint32_t rw, uint32_t rh, uint8_t value);
// flags bit 0 exchanges the colour's first and third bytes.
bool FillSolidRectRGBImpl(uint32_t& code, uint8_t* buffer, uint32_t width, uint32_t height, uint32_t stride,
                          uint32_t x, uint32_t y, uint32_t rw, uint32_t rh, uint32_t colour, uint32_t channels,
                          uint32_t flags);
bool FillSolidRect16Impl(uint32_t& code, uint16_t* buffer, uint32_t width, uint32_t height, uint32_t stride,
                         uint32_t x, uint32_t y, uint32_t rw, uint32_t rh, const uint16_t* colour, uint32_t channels,
                         uint32_t flags);
bool FillSolidRect1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride, uint32_t x,
                           uint32_t y, uint32_t rw, uint32_t rh, uint32_t value);
bool FillSolidRectSingleChannelImpl(uint32_t& code, uint8_t* buffer, uint32_t width, uint32_t height,
                                    uint32_t channels, uint32_t stride, uint32_t x, uint32_t y, uint32_t rw,
                                    uint32_t rh, uint8_t value, uint32_t channelMask);

// rect {left, top, right, bottom}, right and bottom exclusive; by the buffer's channels.
bool FillSolidRectOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buffer, const uint32_t* rect,
                             uint32_t colour, uint32_t flags);

// Columns x1 up to x2 (exclusive) of one row set (value non-zero) or cleared.
void FillBitRun(uint8_t* bits, uint32_t stride, uint32_t row, uint32_t x1, uint32_t x2, uint32_t value);
void FillRGBRun(uint8_t* pos, uint32_t n, uint8_t c0, uint8_t c1, uint8_t c2);

}  // namespace Rastergem
