// Fuzz target: the blend-mode overlay of every element type, the 1-bit and the
// palette overlays on small buffers with fuzzed sizes, strides, positions, modes,
// opacities and flags. Every buffer holds exactly what its sizes describe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"

#include "rastergem_compositing.h"

namespace {

using fuzzinput::Reader;

// Positions mostly near the images, sometimes near the ends of the 32-bit range.
int32_t Position(int32_t v) { return (v & 0x40000000) ? v : v % 48; }

double Opacity(uint8_t v)
{
    switch (v % 8) {
    case 0: return 1.0;
    case 1: return 0.0;
    case 2: return __builtin_nan("");
    case 3: return 1e300;
    default: return v / 100.0 - 0.5;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    const uint32_t W = r.Get<uint8_t>() % 40, H = r.Get<uint8_t>() % 40, w = r.Get<uint8_t>() % 40,
                   h = r.Get<uint8_t>() % 40, c = r.Get<uint8_t>() % 9;
    // Strides from two below a row (refused) to five above it.
    auto near = [](uint32_t row, uint8_t v) {
        const int64_t s = int64_t(row) + v % 8 - 2;
        return uint32_t(s < 0 ? 0 : s);
    };
    const uint32_t stride = near(W * c, r.Get<uint8_t>()), topStride = near(w * c, r.Get<uint8_t>());
    const int32_t x = Position(r.Get<int32_t>()), y = Position(r.Get<int32_t>());
    const double opacity = Opacity(r.Get<uint8_t>()), param = r.Get<int8_t>() * 3.3;
    const uint32_t mode = r.Get<uint8_t>() % 50, type = (r.Get<uint8_t>() % 4) * 0x200;
    const uint32_t flags = type | (r.Get<uint8_t>() & 1 ? 0x4 : 0) | (r.Get<uint8_t>() & 1 ? 0x100000 : 0);
    const size_t elem = type == 0 ? 1 : type == 0x200 ? 2 : type == 0x400 ? 8 : 4;
    // Strides below a row are refused before any row is walked; the blocks hold the rows
    // as the strides lay them out.
    const size_t bottomElems = size_t(H) * (stride > W * c ? stride : W * c) + 8;
    const size_t topElems = size_t(h) * (topStride > w * c ? topStride : w * c) + 8;
    std::vector<uint8_t> bottom(bottomElems * elem), top(topElems * elem);
    for (size_t i = 0; i < top.size() && r.n; ++i) top[i] = r.Get<uint8_t>();
    _rg6_OverlayImage(bottom.data(), W, H, c, stride, top.data(), w, h, topStride, x, y, opacity, param, mode, flags);

    // 1-bit and palette overlays over the same bytes, as bits and as indices.
    const uint32_t bitStride = (W + 7) / 8, topBitStride = (w + 7) / 8;
    std::vector<uint8_t> bits(size_t(bitStride) * H + 1), topBits(size_t(topBitStride) * h + 1), mask(topBits);
    _rg6_Overlay1Bit(bits.data(), W, H, bitStride, topBits.data(), w, h, topBitStride, x, y, mode % 16, mode);
    _rg6_Overlay1BitMasked(bits.data(), W, H, bitStride, topBits.data(), w, h, topBitStride, mask.data(),
                           topBitStride, x, y, mode);
    std::vector<uint8_t> palette(1024), indices(size_t(W) * H + 1), topIndices(size_t(w) * h + 1);
    for (size_t i = 0; i < topIndices.size(); ++i) topIndices[i] = top[i % top.size()];
    const uint32_t count = 1 + mode * 5;
    _rg6_Overlay8Bit(indices.data(), W, H, W, count, palette.data(), topIndices.data(), w, h, w, nullptr, x, y,
                     opacity, mode, mode & 1);
    _rg6_OverlayImage8BitAlpha(indices.data(), W, H, W, topIndices.data(), w, h, w, x, y, count, palette.data());
    std::vector<uint8_t> rgba(size_t(W) * H * 4 + 1);
    _rg6_Overlay8BitOnImage(rgba.data(), W, H, 4, W * 4, topIndices.data(), w, h, w, palette.data(), x, y, opacity,
                            mode, mode);
    _rg6_Overlay8BitTransIdxOnRGBA(rgba.data(), W, H, W * 4, topIndices.data(), w, h, w, palette.data(), x, y, mode,
                                   mode);
    return 0;
}
