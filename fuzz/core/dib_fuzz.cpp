// Fuzz target: the packed-DIB readers over an arbitrary block, and the DIB
// resize over a block as long as its header claims. The output is
// sized from the header (as a caller would) and kept small; every read must stay
// inside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dib.h"
#include "core/platform.h"

using namespace Rastergem;

namespace Rastergem {
int32_t ResizeDIBImpl(uint32_t* code, const void* dib, uint32_t nw, uint32_t nh, void** result, uint32_t method,
                      uint32_t flags);
}

namespace {
// The resize reads a DIB whose length it is not told: the block is exactly as
// long as the header claims (64-bit arithmetic), the input's bytes then zeros.
void ResizeClaimedBlock(const uint8_t* data, size_t size)
{
    DibHeader h;
    std::memcpy(&h, data, sizeof h);
    const uint64_t w = h.biWidth < 0 ? 0 : uint64_t(h.biWidth);
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    const uint64_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (uint64_t(1) << h.biBitCount)) : 0;
    const uint64_t stride = (w * h.biBitCount + 31) / 32 * 4;
    const uint64_t claimed = 40 + colours * 4 + stride * rows;
    if (claimed > (uint64_t(1) << 22) || stride > (uint64_t(1) << 20)) return;
    std::vector<uint8_t> block(size_t(claimed), 0);
    std::memcpy(block.data(), data, size < claimed ? size : size_t(claimed));
    // The last bytes past the header choose the new size and the method.
    const uint8_t* tail = data + size - 4;
    const uint32_t nw = tail[0] % 48, nh = tail[1] % 48, method = tail[2] % 24;
    void* out = nullptr;
    uint32_t code = 0;
    ResizeDIBImpl(&code, block.data(), nw, nh, &out, method, 0x100000);
    if (!out) {
        if (code == 0) __builtin_trap();  // a refusal always has its code
        return;
    }
    DibHeader oh;
    std::memcpy(&oh, out, sizeof oh);
    if (oh.biSize != 40 || oh.biWidth != int32_t(nw) || oh.biHeight != int32_t(nh) || oh.biBitCount != h.biBitCount)
        __builtin_trap();
    plat::GlobalFreeBlock(out);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(DibHeader)) {
        uint32_t code = 0;
        std::vector<uint8_t> out(16);
        DIBToRGBImpl(code, data, size, out.data());
        return 0;
    }
    // A block of exactly the input's size, so that the sanitizer sees any overread.
    std::vector<uint8_t> block(data, data + size);
    DibHeader h;
    std::memcpy(&h, block.data(), sizeof h);
    const uint64_t w = h.biWidth < 0 ? 0 : uint64_t(h.biWidth);
    const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    if (w * rows > (1u << 20) || w > (1u << 16)) return 0;
    std::vector<uint8_t> out(size_t(w * rows * 4) + 1);
    uint32_t code = 0;
    DIBToRGBImpl(code, block.data(), block.size(), out.data());
    DIBToRGBAImpl(code, block.data(), block.size(), 7, out.data());
    RGBQuad table[256];
    uint32_t colours = 0;
    for (uint32_t depth : {1u, 8u}) DIBToColormappedImpl(code, block.data(), block.size(), depth, &colours, table, out.data());
    uint32_t count = 0;
    GetDIBPaletteImpl(code, block.data(), &count);
    ResizeClaimedBlock(data, size);
    return 0;
}
