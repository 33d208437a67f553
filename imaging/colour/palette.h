// Palettes from RGB images (five-bit colour cube or octree) and the mapping of
// RGB pixels onto a palette with error diffusion. Palette entries are RGBQuad.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

// flags bit 0: pixels are B,G,R; bit 1: 4-byte pixels; bit 2: the octree instead of the cube.
// colours is 1..256; count receives the number of colours found.
bool Get8BitPaletteFromRGBImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height,
                               uint32_t stride, uint32_t colours, RGBQuad* palette, uint32_t* count, uint32_t flags);
// Maps onto colours entries (at most 256): ditherKind non-zero is Floyd-Steinberg, 0 the
// next-pixel/pixel-below kind; errors are limited to +-limit (0: nearest colour only).
// flags bit 0: B,G,R pixels; bit 1: 4-byte pixels (the fourth byte is ignored).
bool RGBTo8BitDitheredImpl(uint32_t& code, const uint8_t* pixels, uint8_t* indices, uint32_t width, uint32_t height,
                           uint32_t stride, uint32_t outStride, uint32_t colours, const RGBQuad* palette,
                           uint32_t ditherKind, uint8_t limit, uint32_t flags);
bool QuantizeRGBTo8BitImpl(uint32_t& code, const uint8_t* pixels, uint8_t* indices, uint32_t width, uint32_t height,
                           uint32_t stride, uint32_t outStride, uint32_t colours, RGBQuad* palette,
                           uint32_t ditherKind, uint8_t limit, uint32_t flags);

// Median cut over R, G, B and alpha (flags bit 0: B,G,R,A pixels); colours 1..256; dither
// non-zero: Floyd-Steinberg from random first-row errors. count receives the entries made.
bool QuantizeRGBATo8BitImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                            uint8_t* indices, uint32_t outStride, RGBQuad* palette, uint32_t dither,
                            uint32_t colours, uint32_t* count, uint32_t flags);

}  // namespace Rastergem
