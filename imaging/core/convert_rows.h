// Row converters shared by the DIB code and the file readers and writers:
// red/blue swaps, RGB rows into DIB order, DIB pixel rows of any common depth
// to RGB or RGBA, palette-index row expansion, 1-bit to RGB and the
// conversion of stored resolutions between the formats' unit conventions.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

// The resolution record of the dimension queries and the writers.
struct ResolutionInfo {
    double x;
    double y;
    uint32_t unit;
};

// One BI_BITFIELDS channel: (value AND mask) shifted right (direction +1) or left (-1).
struct BitFieldShift {
    uint32_t shift;
    int32_t direction;
    uint32_t width;
    uint32_t fill;
};

// In place over height packed rows of width 3-byte (or 4-byte) pixels.
void SwapRedBlue24(uint8_t* buffer, uint32_t width, uint32_t height);
void SwapRedBlue32(uint8_t* buffer, uint32_t width, uint32_t height);
// Vector kernels (16 pixels a step); 71 without SSE4.1 in the feature word, 5 for null rows.
bool SwapRedBlueRowSSSE3(uint32_t& code, uint8_t* row, uint32_t count);
bool CopySwapRedBlueRowSSSE3(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t count);

// Destination row i receives source row height - 1 - i (row i with rowsInOrder), R and B
// exchanged unless keepOrder. Answers 0 or an error code.
uint32_t CopyRGBToDIBBits(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t dstStride,
                          bool keepOrder, bool rowsInOrder, uint32_t srcStride);

bool GetBitFieldShifts(const uint32_t* masks, BitFieldShift out[3]);
// count pixels of bitsPerPixel (1, 4, 8, 16, 24, 32) to R,G,B (or R,G,B,A). The colour table
// must hold every index the depth can give (2, 16 or 256 entries).
void DIBBitsToRGB(const uint8_t* row, uint8_t* dst, uint32_t count, uint32_t bitsPerPixel, const RGBQuad* colorTable,
                  const uint32_t* masks, bool withAlpha, uint8_t alphaValue, bool keepOrder);
void ExpandDIBRowTo8Bit(const uint8_t* row, uint8_t* dst, uint32_t count, uint32_t bitsPerPixel);
void Convert2BitRowTo4Bit(const uint8_t* row, uint8_t* dst, uint32_t bitsPerPixel, uint32_t count);
// A 1-bit image to RGB rows through a two-entry colour table.
bool PalettedToRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                       const RGBQuad* colorTable, uint8_t* dst, uint32_t dstStride);
bool ConvertResolution(ResolutionInfo* record, uint32_t fromConvention, uint32_t toConvention);

}  // namespace Rastergem
