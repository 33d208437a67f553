// Fuzz target: the packed-DIB readers over an arbitrary block. The output is
// sized from the header (as a caller would) and kept small; every read must stay
// inside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dib.h"

using namespace Rastergem;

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
    return 0;
}
