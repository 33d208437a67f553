// Fuzz target: the painterly effect with the 68-byte record and the flags taken
// from the input, on a small image whose size and pixels follow; the stroke order's
// generator is set to one state per input, so every run of an input is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rastergem_core.h"
#include "rastergem_effects.h"
#include "core/rand15.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t record[68] = {};
    std::memcpy(record, data, size < 68 ? size : 68);
    size_t at = size < 68 ? size : 68;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const uint32_t flags = byte();
    const bool withRecord = !(flags & 0x80);
    const uint32_t W = byte() % 33, H = byte() % 33, channels = (byte() & 7) == 7 ? 4 : 3;
    const uint32_t stride = W * channels + byte() % 4;
    std::vector<uint8_t> src(size_t(stride) * H), out(size_t(stride) * H);
    for (size_t i = 0; i < src.size(); ++i) src[i] = at < size ? data[at + i % (size - at)] : uint8_t(i * 29);
    // Strokes are bounded by the effect itself; keep the brush within the image's scale.
    int32_t brush;
    std::memcpy(&brush, record + 36, 4);
    if (brush > 64 || brush < -64) {
        brush %= 64;
        std::memcpy(record + 36, &brush, 4);
    }
    Rastergem::SeedRand15(57);
    _rg6_Painterly(src.empty() ? nullptr : src.data(), W, H, channels, stride, out.empty() ? nullptr : out.data(), 0,
                   withRecord ? record : nullptr, flags & 0x7F);
    return 0;
}
