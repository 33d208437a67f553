// BMP reading and writing (40-byte info headers and 12-byte core headers;
// uncompressed, bit fields, RLE4 and RLE8 read; uncompressed and RLE8 written).
#pragma once

#include <cstdint>

#include "core/convert_rows.h"
#include "core/thread_state.h"

namespace Rastergem {

class CRGIO;

inline constexpr uint32_t kBmpReadDib = 2, kBmpReadPadded = 8;
inline constexpr uint32_t kBmpWriteRle8 = 1, kBmpWriteDib = 2, kBmpWriteBottomUp = 4, kBmpWriteBgr = 8,
                          kBmpWritePadded = 0x80000000u;

bool GetBMPDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                    ResolutionInfo* resolution);
bool GetBMPPaletteImpl(uint32_t& code, CRGIO* source, uint32_t* count, RGBQuad* palette);
void* ReadBMPImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t depth,
                  RGBQuad* palette, uint32_t flags);

struct BmpLineReader;
BmpLineReader* InitReadBMPLinesImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height,
                                    RGBQuad* palette);
bool ReadNextBMPLineImpl(uint32_t& code, BmpLineReader* reader, uint8_t* row, uint32_t* rowIndex);
// Frees the reader and leaves its source to the caller.
void FreeBMPLineReader(BmpLineReader* reader);
// Destroys the source manager the reader owns, then the reader.
void DestroyReadBMPLinesImpl(BmpLineReader* reader);

uint32_t WriteBMPImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t depth, uint32_t rowStride, uint32_t colours, const RGBQuad* palette,
                      const ResolutionInfo* resolution, uint32_t flags);
struct BmpLineWriter;
BmpLineWriter* InitWriteBMPLinesImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height, uint32_t depth,
                                     uint32_t colours, const RGBQuad* palette, const ResolutionInfo* resolution,
                                     uint32_t flags);
bool WriteNextBMPLineImpl(uint32_t& code, BmpLineWriter* writer, const uint8_t* row);
void DestroyWriteBMPLinesImpl(BmpLineWriter* writer);

}  // namespace Rastergem
