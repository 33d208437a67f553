// Packed DIBs: a 40-byte BITMAPINFOHEADER, the colour table (or three masks),
// then bottom-up rows padded to 4 bytes, all in one global memory block.
// The builders allocate zero-filled fixed blocks (or fill the caller's block); the
// readers check the header and keep every read inside the bytes they were given.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

#pragma pack(push, 1)
struct DibHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(DibHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

inline constexpr uint32_t kDibHeaderSize = 40;
inline constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;
// The size of a DIB whose block size the caller did not give: the header's extents are
// then all there is to go by.
inline constexpr uint64_t kDibSizeUnknown = ~uint64_t(0);

// ((width x bpp + 31) / 32) x 4, in 64 bits.
inline uint64_t DibStride(uint64_t width, uint32_t bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// ---- Builders: the new block (or dibBuffer), null on failure with code set ----
// flags bit 0: rows already B,G,R; bit 1: source rows already bottom-up.
void* RGBToDIBImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                   void* dibBuffer, uint32_t flags);
void* RGBAToDIBImpl(uint32_t& code, const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                    void* dibBuffer);
void* RGB16ToDIBImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                     void* dibBuffer);
void* Convert8BitToDIBImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                           uint32_t colours, uint32_t bitsPerPixel, const RGBQuad* colorTable, void* dibBuffer);
void* Convert1BitToDIBImpl(uint32_t& code, const uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                           const RGBQuad* colorTable, void* dibBuffer);
void* CreatePackedDIB(uint32_t& code, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                      const RGBQuad* colorTable, uint32_t colours);
// The 40-byte header of a bottom-up uncompressed DIB at block (image size = stride x height).
void WritePackedDibHeader(uint8_t* block, uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint64_t stride,
                          uint32_t colours);
// 0 with code 5 for an unsupported depth, code 1 when the size does not fit 32 bits.
uint32_t GetRGDIBSizeImpl(uint32_t& code, uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t colours);

// ---- Readers; dibSize bounds every read (kDibSizeUnknown: the header's extents) ----
// out: width x abs(height) x 3 (or 4) bytes, top row first.
bool DIBToRGBImpl(uint32_t& code, const void* dib, uint64_t dibSize, uint8_t* out);
bool DIBToRGBAImpl(uint32_t& code, const void* dib, uint64_t dibSize, uint8_t alpha, uint8_t* out);
// The same for a DIB whose header, colour table and rows lie apart.
bool DIBPartsToRGBImpl(uint32_t& code, const void* bits, uint64_t bitsSize, const DibHeader* header,
                       const RGBQuad* colorTable, uint8_t* out);
// bitDepth 1: rows of (width + 7) / 8 bytes; 8: width bytes. colorTableOut holds 256 entries.
bool DIBToColormappedImpl(uint32_t& code, const void* dib, uint64_t dibSize, uint32_t bitDepth, uint32_t* colours,
                          RGBQuad* colorTableOut, uint8_t* pixelsOut);
// Run-length-encoded rows (RLE8, RLE4) to packed output rows of depth 8, 24 or 32, top row first.
// bitsSize bounds the stream; colourCount bounds the indices (others read as entry 0's zero).
// complete (optional) tells whether the stream reached its end-of-bitmap code or the top row.
bool DecodeDIBRLE(uint32_t& code, const uint8_t* bits, uint64_t bitsSize, uint32_t outDepth, const DibHeader* header,
                  const RGBQuad* colorTable, uint32_t colourCount, uint8_t* out, bool* complete = nullptr);

// ---- Header accessors ----
uint32_t DIBColourCount(const DibHeader& h);
// Null for a null DIB or a header size other than 40 (code 5).
const uint8_t* DIBPixelStartImpl(uint32_t& code, const void* dib);
// Null with 5 (bad header) or 28 (no palette at this depth; also depth 0); count = biClrUsed.
const RGBQuad* GetDIBPaletteImpl(uint32_t& code, const void* dib, uint32_t* count);

}  // namespace Rastergem
