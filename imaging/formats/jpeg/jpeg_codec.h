// JPEG reading and writing over CRGIO: the working records of the exports.
#pragma once

#include <cstdint>

#include "core/convert_rows.h"
#include "core/rgarray.h"
#include "core/thread_state.h"
#include "formats/jpeg/jpeg_common.h"

namespace Rastergem {

class CRGIO;

// Reader flags.
enum : uint32_t {
    kJpegReadKeepCmyk = 1,
    kJpegReadDib = 2,
    kJpegReadYCbCr = 4,
    kJpegReadPaddedBgr = 8,
    kJpegReadKeepPosition = 16,
    kJpegReadProgressive = 32,
    kJpegReadOrientation = 64,
};

// Writer flags.
enum : uint32_t {
    kJpegWriteProgressive = 1,
    kJpegWriteYcck = 2,
    kJpegWriteBottomUp = 4,
    kJpegWriteBgr = 8,
    kJpegWriteYCbCr = 16,
    kJpegWriteNoJfif = 32,
};

struct JpegLineReader {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    CRGIO* source = nullptr;
    RGArray<unsigned char> scratch;
    int32_t colourKind = 0;  // 0 other, 1 grey, 2 RGB, 3 CMYK, 4 YCCK, 5 YCbCr
    int32_t format = 0;      // 1 grey, 2 RGB, 3 CMYK, 4 CMYK from YCCK, 5 YCbCr
    uint32_t requestedDepth = 0;
    uint8_t progressive = 0;
    RGJpegProgressiveCallback callback = nullptr;
    RGUserValue callbackUser = 0;
};

struct JpegLineWriter {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    CRGIO* dest = nullptr;
    RGArray<unsigned char> scratch;
    uint8_t bottomUp = 0;
    uint8_t bgr = 0;
    uint32_t depth = 0;
};

JpegLineReader* OpenJpegReader(uint32_t& code, CRGIO* source, uint32_t& width, uint32_t& height, uint32_t depth,
                               uint32_t flags);
bool ReadJpegRow(uint32_t& code, JpegLineReader* reader, uint8_t* row, uint32_t* rowIndex);
// Finishes libjpeg and frees the reader; code 0, 5 or 3.
bool FinishJpegReader(uint32_t& code, JpegLineReader* reader);
uint32_t JpegFormatDepth(int32_t format);

bool GetJPGDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                    uint32_t* colourSpace, uint32_t* headerFlags, ResolutionInfo* resolution);
void* ReadJPGImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t depth, uint32_t flags);

JpegLineWriter* MakeJpegWriter(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height, uint32_t quality,
                               uint32_t depth, const ResolutionInfo* resolution, uint32_t flags);
bool WriteJpegRow(uint32_t& code, JpegLineWriter* writer, const uint8_t* row);
bool FinishJpegWriter(uint32_t& code, JpegLineWriter* writer);
uint32_t WriteJPGImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t depth, uint32_t rowStride, uint32_t quality, const ResolutionInfo* resolution,
                      uint32_t flags);

// The EXIF orientation (tag 274) of the source's JPEG, 0 when it has none.
// The source's position is kept.
uint32_t ReadJpegOrientation(CRGIO& source);
// Applies an orientation value to tightly packed rows (width x bpp bytes); width and height may swap.
void ApplyJpegOrientation(uint8_t* pixels, uint32_t& width, uint32_t& height, uint32_t bytesPerPixel,
                          uint32_t orientation);

}  // namespace Rastergem
