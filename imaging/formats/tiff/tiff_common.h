// What the TIFF reader, writer, objects and tag services share: libtiff opened
// on a CRGIO manager through client procedures, libtiff's messages routed into
// the thread's error log, the library's extra tags, and the values every
// handle of the library carries beside libtiff's own state.
#pragma once

#include <cstdint>

#include <tiffio.h>

#include "core/convert_rows.h"
#include "core/thread_state.h"

namespace Rastergem {

class CRGIO;

// Called after each band of rows of the RGBA decoder: (first row, height).
// False asks the decoder to stop.
typedef bool (*TiffProgressHook)(uint32_t row, uint32_t height, void* user);

// The client data of every handle the library opens: the manager and the
// values the decoders honour. Owned by the handle: CloseTIFF frees it.
struct TiffStream {
    CRGIO* io = nullptr;
    TiffProgressHook progress = nullptr;
    void* progressUser = nullptr;
    uint32_t stopCode = 0;       // 14 once the hook asked to stop
    int32_t alphaOverride = -1;  // -1 none, 1 associated, 2 unassociated
    bool rawCmyk = false;
    // Set while a page with an IPTC payload is written: its tag 33723 entry is stored as LONG.
    bool iptcAsLong = false;
    bool bigEndian = false;
};

// IPTC in tag 33723 as TIFF files keep it: LONG values over the dataset bytes in file order.
// libtiff reads such an entry of a big-endian file as swapped LONGs; this puts the bytes back.
void RestoreIptcTagBytes(TIFF* tif, uint8_t* data, uint64_t size);

// No decoder or codec buffer libtiff allocates for one of our handles may be
// larger than this; bigger strips, tiles or tables fail as out of memory.
inline constexpr uint64_t kTiffMaxSingleAlloc = 1ull << 30;

// libtiff's client open over the manager (mode "r", "w" or "a"). Null when
// libtiff refuses the stream (its message is in the error log).
TIFF* OpenTIFFOnManager(CRGIO* io, const char* mode);
// TIFFClose and the handle's client record; the manager stays open.
void CloseTIFF(TIFF* tif);
TiffStream* StreamOf(TIFF* tif);

// Fields every reader reads with the directory's defaults.
struct TiffPageInfo {
    uint32_t width = 0, height = 0;
    uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0, planar = 1, compression = 1;
    uint16_t orientation = 1, sampleFormat = 1, extraCount = 0;
    const uint16_t* extra = nullptr;
    bool hasPhotometric = false, tiled = false;
    uint32_t tileWidth = 0, tileLength = 0, rowsPerStrip = 0;
};
TiffPageInfo GetPageInfo(TIFF* tif);

// The page's resolution as whole numbers (0 when absent) and its unit.
void GetTiffResolution(TIFF* tif, ResolutionInfo& res);

// Reads exactly n bytes at a position of the source; false (code 3) for a
// short read or a failed seek. Sizes and positions are checked in 64 bits.
bool ReadSourceAt(uint32_t& code, CRGIO& source, uint64_t position, void* buffer, uint64_t n);

}  // namespace Rastergem
