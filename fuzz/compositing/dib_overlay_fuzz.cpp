// Fuzz target: two packed DIBs from the input (a 2-byte split point, then the two
// blocks), each copied into a block of exactly the size its own header describes,
// laid one onto the other at a fuzzed position, flags and opacity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dib.h"
#include "rastergem_compositing.h"

using namespace Rastergem;

namespace {

// The block a caller would allocate for the header: header, table or masks, rows.
std::vector<uint8_t> Sized(const uint8_t* data, size_t size)
{
    DibHeader h{};
    std::memcpy(&h, data, std::min(size, sizeof h));
    const uint64_t w = h.biWidth < 0 ? 0 : uint64_t(h.biWidth);
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    uint64_t extra = h.biCompression == kBiBitfields ? 12 : 0;
    if (h.biBitCount >= 1 && h.biBitCount <= 8) extra = uint64_t(DIBColourCount(h)) * 4;
    const uint64_t total = 40 + extra + DibStride(w, h.biBitCount) * rows;
    if (total > (1u << 20)) return {};
    std::vector<uint8_t> block(size_t(total), 0);
    std::memcpy(block.data(), data, size_t(std::min<uint64_t>(size, total)));
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16) return 0;
    int32_t x, y;
    uint32_t flags;
    double opacity;
    std::memcpy(&x, data, 4);
    std::memcpy(&y, data + 4, 4);
    flags = data[8];
    opacity = data[9] / 128.0 - 0.5;
    const size_t split = 12 + std::min<size_t>(size - 12, size_t(data[10]) | size_t(data[11]) << 8);
    // Small positions mostly, so that the overlays overlap.
    x = (x & 0x100) ? x : x % 64;
    y = (y & 0x100) ? y : y % 64;
    std::vector<uint8_t> bottom = Sized(data + 12, split - 12), top = Sized(data + split, size - split);
    if (bottom.size() < 40 || top.size() < 40) return 0;
    _rg6_OverlayDIBOnDIB(bottom.data(), top.data(), x, y, flags, 0, opacity);
    return 0;
}
