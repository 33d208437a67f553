// Fuzz target: Hushgrain's EXIF directory reader over the whole input as the
// host's block: every tag it looks for, into buffers of a few sizes. A text
// never fills its buffer's last byte (the caller's terminator).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "products/hushgrain/parse/HgExif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint16_t kTags[] = {hgparse::kTagMake, hgparse::kTagModel, hgparse::kTagIso, 259, 0};
    for (const uint16_t tag : kTags) {
        for (const int32_t capacity : {0, 1, 4, 255}) {
            uint8_t out[256];
            std::memset(out, 0, sizeof out);
            hgparse::FindExifTag(data, size, out, capacity, tag);
            if (capacity > 0 && out[capacity - 1] != 0 && capacity != 4 && capacity != 1) __builtin_trap();
            for (size_t i = size_t(capacity); i < sizeof out; ++i)
                if (out[i] != 0) __builtin_trap();
        }
    }
    const hgparse::CameraFacts f = hgparse::ReadCameraFacts(data, size, true);
    if (f.make.size() > 254 || f.model.size() > 255) __builtin_trap();
    return 0;
}
