// The marker reader, the marker copy in both modes, the MCU size and a
// lossless transform chosen from the input's size.
#include <cstdint>

#include "core/io.h"
#include "jpeg_fuzz_limits.h"
#include "rastergem_metadata.h"

// Runs the metadata calls on any input within the size limit, but the two transforms only on
// images small enough to decode, with output going to a null sink.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) return 0;
    {
        Rastergem::CRGIO_Memory src;
        src.OpenSource(data, uint32_t(size));
        _rg6_ReadJPGMarkers(&src, 0);
        _rg6_CopyJPGInputMetadataToOutputMetadata();
    }
    for (uint32_t flags : {0x97u, 0x40u, 0x4u}) {
        Rastergem::CRGIO_Memory src;
        src.OpenSource(data, uint32_t(size));
        Rastergem::CRGIO_Null dst;
        dst.Open(0);
        _rg6_CopyJPGWithNewMarkers(&src, &dst, flags);
    }
    Rastergem::CRGIO_Memory src;
    src.OpenSource(data, uint32_t(size));
    uint32_t mw = 0, mh = 0;
    _rg6_GetJPGMCUSize(&src, &mw, &mh);
    if (SmallEnoughToDecode(data, size)) {
        // The MCU query has already read from src, so it must go back to the start.
        src.Rewind();
        Rastergem::CRGIO_Null dst;
        dst.Open(0);
        // A size of 7 gives 7 | 0x200 | 0x100 = 0x307.
        const uint32_t code = uint32_t(size % 9) | (size & 1 ? 0x200 : 0) | (size & 2 ? 0x100 : 0);
        _rg6_JPGTransform(&src, &dst, code);
        src.Rewind();
        // A size of 100 gives {26, 8, 66, 60}; the third entry stays 40 above the first.
        const uint32_t rect[4] = {uint32_t(size % 37), uint32_t(size % 23), uint32_t(size % 37) + 40, 60};
        _rg6_JPGTransformCrop(&src, &dst, rect, 0);
    }
    // Output metadata outlives the calls that set it, so it is cleared before the next run.
    _rg6_ClearJPGOutputMarkers();
    _rg6_ClearJPGOutputText();
    return 0;
}
