// PSD reading (the composite image, palette, resolution, thumbnail) and writing
// (flat files with the thread's image-resource block).
#pragma once

#include <cstdint>
#include <vector>

#include "core/convert_rows.h"

namespace Rastergem {

class CRGIO;

inline constexpr uint32_t kPsdReadDib = 2, kPsdReadKeepCmyk = 4;
inline constexpr uint32_t kPsdWriteBottomUp = 4, kPsdWriteBgr = 8;

// What one PSD call keeps: its code and the image-resource section it read.
struct PsdOperation {
    uint32_t code = 0;
    std::vector<uint8_t> resources;
};

struct PsdThumbnailInfo {
    uint32_t resourceKind, format, width, height, widthBytes, totalSize, compressedSize;
    uint16_t bitsPerPixel, planes;
};

bool GetPSDDimsImpl(PsdOperation& op, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                    uint32_t* colourMode, ResolutionInfo* resolution);
bool GetPSDPaletteImpl(PsdOperation& op, CRGIO* source, uint32_t* count, uint8_t* palette);
void* ReadPSDImpl(PsdOperation& op, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                  uint8_t* palette, uint32_t flags);
void* GetPSDThumbnailImpl(PsdOperation& op, CRGIO* source, PsdThumbnailInfo* info, uint32_t flags);

uint32_t WritePSDImpl(uint32_t& code, CRGIO* dest, const void* pixels, uint32_t width, uint32_t height,
                      uint32_t bitDepth, uint32_t rowStride, const uint8_t* palette, uint32_t flags);
bool CopyPSDWithNewResourcesImpl(uint32_t* error, CRGIO* source, CRGIO* dest, uint32_t flags);

}  // namespace Rastergem
