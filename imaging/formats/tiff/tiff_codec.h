// TIFF reading and writing over CRGIO: the page reader and page writer records
// and the operations the exports, the objects and the tag services share.
#pragma once

#include <cstdint>

#include "core/convert_rows.h"
#include "core/rgarray.h"
#include "core/thread_state.h"
#include "formats/tiff/tiff_common.h"

namespace Rastergem {

class CRGIO;

// Reader flags.
enum : uint32_t {
    kTiffReadNoOrientation = 0x01,
    kTiffReadDib = 0x02,
    kTiffReadRawCmyk = 0x04,
    kTiffReadReverse1Bit = 0x08,
    kTiffReadBottomUp16 = 0x10,
    kTiffReadPadded = 0x20,
    kTiffReadBgr = 0x40,
};

// Writer flags.
enum : uint32_t {
    kTiffWriteAppend = 0x01,
    kTiffWriteGrey = 0x02,
    kTiffWriteBottomUp = 0x04,
    kTiffWriteBgr = 0x08,
    kTiffWriteCmyk = 0x10,
    kTiffWriteMinIsBlack = 0x20,
    kTiffWritePredictor = 0x40,
    kTiffWriteTiles = 0x80,
};

struct TIFFPageReader {
    uint32_t requestedDepth = 0;
    uint32_t flags = 0;
    TIFF* tif = nullptr;
    CRGIO* source = nullptr;
};

struct TIFFPageWriter {
    TIFF* tif = nullptr;
    CRGIO* dest = nullptr;
    uint32_t rowsWritten = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t rowStride = 0;
    uint32_t bitDepth = 0;
    bool tiled = false;
    uint32_t flags = 0;
};

// ---- Reading ----
TIFFPageReader* OpenTIFFPage(uint32_t& code, CRGIO* source, uint32_t page, uint32_t flags);
bool CloseTIFFPage(TIFFPageReader* reader);
void* ReadTIFFPage(uint32_t& code, TIFFPageReader* reader, uint32_t* width, uint32_t* height, uint32_t depth,
                   RGBQuad* palette, uint32_t flags);
// The page's resolution as the DIB header's pixels per metre.
void FillDibResolution(TIFF* tif, void* dib);
// The depth a packed DIB of this page is read at (flag 0x02).
uint32_t ChooseDibDepth(TIFF* tif);
// The palette rule of the 8-bit reader: false (code 20) for a ColorMap without its arrays.
bool BuildTiffPalette(uint32_t& code, TIFF* tif, const TiffPageInfo& page, RGBQuad palette[256]);

bool GetTIFFDimsImpl(uint32_t& code, CRGIO* source, uint32_t page, uint32_t* width, uint32_t* height,
                     uint32_t* bitDepth, ResolutionInfo* resolution);
uint32_t GetTIFFPageCountImpl(uint32_t& code, CRGIO* source);
void* ReadTIFFImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t depth,
                   RGBQuad* palette, uint32_t page, uint32_t flags);

// ---- The RGBA decoder with the handle's additions ----
// Decodes the rectangle (x, y, w, h) into w x h RGBA pixels (R in the lowest
// byte). stored: rows in stored order top-down; otherwise libtiff's own view
// (mirrors by the orientation, no turns). Reports bands through the stream's hook.
bool DecodeRGBA(uint32_t& code, TIFF* tif, uint32_t* raster, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                bool stored);
// The 24- and 32-bit page readers.
void* ReadTiffRGBA(uint32_t& code, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth, uint32_t flags);
// The thread's progress callback as the decoder's hook.
bool ThreadProgressHook(uint32_t row, uint32_t height, void* user);

// ---- Orientation ----
// Turns and mirrors packed rows of bytesPerPixel bytes (1-bit rows when bitsPerPixel is 1)
// so that the stored image becomes upright. Width and height may exchange. elementSize
// selects the sample type the rotation works on (1, 2 or 4 bytes).
bool OrientImage(uint32_t& code, RGArray<unsigned char>& pixels, uint32_t& width, uint32_t& height,
                 uint32_t bitsPerPixel, uint32_t elementSize, uint32_t orientation);

// ---- Writing ----
TIFFPageWriter* OpenTIFFWriter(uint32_t& code, CRGIO* dest, uint32_t flags);
bool SetUpTIFFPage(uint32_t& code, TIFFPageWriter* writer, uint32_t width, uint32_t height, uint32_t depth,
                   const RGBQuad* palette, uint32_t compression, const ResolutionInfo* resolution, uint32_t flags);
bool WriteTIFFPixels8(uint32_t& code, TIFFPageWriter* writer, const uint8_t* pixels, uint32_t rowStride,
                      uint32_t flags);
bool WriteTIFFPixels16(uint32_t& code, TIFFPageWriter* writer, const uint16_t* pixels, uint32_t rowStride,
                       uint32_t flags);
void CloseTIFFWriter(TIFFPageWriter* writer);
// Flushes, closes and frees; code 4 (unless one is set) when data or directory could not be written.
bool CloseTIFFWriterChecked(uint32_t& code, TIFFPageWriter* writer);
uint32_t DestinationSize(CRGIO* dest);
uint32_t DestinationPosition(CRGIO* dest);

uint32_t WriteTIFFImpl(uint32_t& code, CRGIO* dest, const void* pixels, uint32_t width, uint32_t height,
                       uint32_t depth, uint32_t rowStride, const RGBQuad* palette, uint32_t compression,
                       const ResolutionInfo* resolution, uint32_t flags);
TIFFPageWriter* InitWriteTIFFLinesImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height, uint32_t depth,
                                       const RGBQuad* palette, uint32_t compression, const ResolutionInfo* resolution,
                                       uint32_t flags);
bool WriteNextTIFFLineImpl(uint32_t& code, TIFFPageWriter* writer, const void* row);

// callback(&pixels, &width, &height, &palette, &bitDepth, &compression, resolution, user) -> 0: no more pages.
typedef int32_t(RG_CALL* RGTiffPageCallback)(void** pixels, uint32_t* width, uint32_t* height, RGBQuad** palette,
                                             uint32_t* bitDepth, uint32_t* compression, ResolutionInfo* resolution,
                                             RGUserValue user);
uint32_t WriteTiffMultiImpl(uint32_t& code, CRGIO* dest, RGTiffPageCallback callback, RGUserValue user,
                            uint32_t flags);

// ---- Reader objects: tiles and strips ----
void* ReadTIFFTileOrStripImpl(uint32_t& code, TIFFPageReader* reader, uint32_t* width, uint32_t* height,
                              uint32_t depth, RGBQuad* palette, uint32_t x, uint32_t y, uint32_t flags);

// ---- Tag services ----
bool ReadTIFFBinaryTag(uint32_t& code, CRGIO* source, uint32_t tag, uint32_t page, RGArray<unsigned char>& out);
bool GetTIFFBinaryTagImpl(uint32_t& code, CRGIO* source, uint32_t tag, uint32_t page, void** handle,
                          uint32_t* size);
// variant: a VARIANT of the platform's layout.
bool GetTIFFTagImpl(uint32_t& code, CRGIO* source, uint32_t page, uint32_t tag, void* variant);

}  // namespace Rastergem
