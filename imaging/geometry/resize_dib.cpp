// Resize of a packed DIB into a new packed DIB of the same depth and colour
// table: 1-bit and palette paths up to 8 bits, the resize engines above.
#include <cstring>
#include <memory>
#include <new>

#include "colour/colour_ops.h"
#include "core/dib.h"
#include "geometry/geo_common.h"
#include "geometry/resize.h"
#include "rastergem_geometry.h"

namespace Rastergem {

namespace {

template <class E>
uint32_t Run(E&& engine, const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, uint32_t flags)
{
    engine.Resize(in, out, flags);
    return engine.error;
}

uint32_t ResizeRgbRows(const uint8_t* in, uint32_t w, uint32_t h, uint32_t inStride, uint8_t* out, uint32_t nw,
                       uint32_t nh, uint32_t outStride, uint32_t channels, uint32_t method, bool shrinking,
                       uint32_t flags)
{
    const CRGImgBufExternConst<uint8_t> src(w, h, channels, inStride, in);
    CRGImgBufExtern<uint8_t> dst(nw, nh, channels, outStride, out);
    if (method <= 13) return Run(CRGImgResizeFilter(method), src, dst, flags);
    if (method == 14 && shrinking) return Run(CRGImgResizeAreaAverageT<uint8_t>(), src, dst, flags);
    if (method == 15 && shrinking) return Run(CRGImgDecimateExT<uint8_t>(), src, dst, flags);
    if (method == 17) return Run(CRGImgResizeBicubicT<uint8_t>(), src, dst, flags);  // never the SIMD kernels
    if (method == 18) return Run(CRGSimpleResize<uint8_t>(), src, dst, flags);
    return Run(CRGImgResizeBilinearT<uint8_t>(), src, dst, flags);
}

}  // namespace

// Negative heights (top-down rows) are refused with 5, as are colour counts
// above what the depth can index and inputs whose size does not fit 32 bits.
// A single-entry table is padded with black to the two entries the result keeps.
int32_t ResizeDIBImpl(uint32_t* code, const void* dib, uint32_t nw, uint32_t nh, void** result, uint32_t method,
                      uint32_t flags)
{
    *code = 0;
    *result = nullptr;
    if (!dib) return (*code = kRgBadParameter), 0;
    DibHeader hd;
    std::memcpy(&hd, dib, sizeof hd);
    const uint32_t bpp = hd.biBitCount;
    if (hd.biSize != kDibHeaderSize || hd.biCompression != 0 || hd.biWidth <= 0 || hd.biHeight <= 0 || nw == 0 ||
        nh == 0)
        return (*code = kRgBadParameter), 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return (*code = kRgBadParameter), 0;
    const uint32_t w = uint32_t(hd.biWidth), h = uint32_t(hd.biHeight);
    const uint32_t colours = bpp <= 8 ? DIBColourCount(hd) : 0;
    if (bpp <= 8 && colours > (1u << bpp)) return (*code = kRgBadParameter), 0;
    uint32_t c = 0;
    if (!GetRGDIBSizeImpl(c, w, h, bpp, bpp <= 8 ? std::max(colours, 2u) : 0)) return (*code = kRgBadParameter), 0;
    const uint8_t* in = DIBPixelStartImpl(c, dib);
    if (!in) return (*code = c ? c : kRgBadParameter), 0;
    // The table as the header says, padded with black to the two entries a 1-bit DIB always has.
    RGBQuad table[256] = {};
    if (bpp <= 8) std::memcpy(table, static_cast<const uint8_t*>(dib) + kDibHeaderSize, size_t(colours) * 4);
    const uint32_t outColours = bpp == 1 ? 2 : (bpp <= 8 ? std::max(colours, 2u) : 0);
    void* block = CreatePackedDIB(c, nw, nh, bpp, bpp <= 8 ? table : nullptr, outColours);
    if (!block) return (*code = c ? c : kRgOutOfMemory), 0;
    uint8_t* out = const_cast<uint8_t*>(DIBPixelStartImpl(c, block));
    if (!out) {
        plat::GlobalFreeBlock(block);
        return (*code = kRgOutOfMemory), 0;
    }
    const uint32_t inStride = uint32_t((uint64_t(w) * bpp + 31) / 32 * 4);
    const uint32_t outStride = uint32_t((uint64_t(nw) * bpp + 31) / 32 * 4);
    const bool shrinking = hd.biWidth > int64_t(nw) && hd.biHeight > int64_t(nh);
    const bool area = (method == 14 || method == 15) && shrinking;
    const uint32_t paletteMethod = area ? 14 : (method == 18 ? 18 : 16);
    uint32_t rc = 0;
    switch (bpp) {
    case 1:
        ResizeImage1Impl(&rc, in, w, h, inStride, out, nw, nh, outStride, 128, area ? 14 : 16, flags);
        break;
    case 8:
        ResizeImage8Impl(&rc, in, w, h, inStride, out, nw, nh, outStride, table, colours, paletteMethod, flags);
        break;
    case 4: {
        std::unique_ptr<uint8_t[]> a(geo::NewArray<uint8_t>(uint64_t(w) * h));
        std::unique_ptr<uint8_t[]> b(geo::NewArray<uint8_t>(uint64_t(nw) * nh));
        if (!a || !b) {
            plat::GlobalFreeBlock(block);
            return (*code = kRgOutOfMemory), 0;
        }
        for (uint32_t y = 0; y < h; ++y) UnpackRowTo8Bit(c, in + uint64_t(y) * inStride, w, 0, 4, a.get() + uint64_t(y) * w);
        ResizeImage8Impl(&rc, a.get(), w, h, w, b.get(), nw, nh, nw, table, colours, paletteMethod, flags);
        Pack8BitBufferImpl(c, b.get(), nw, nh, nw, out, 4, 1, outStride);
        break;
    }
    default:
        rc = ResizeRgbRows(in, w, h, inStride, out, nw, nh, outStride, bpp / 8, method, shrinking, flags);
        break;
    }
    // The new DIB goes out even when the path reported a failure.
    *code = rc;
    *result = block;
    return rc == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT uint32_t RG_CALL _rg6_ResizeDIB(const void* dib, uint32_t newWidth, uint32_t newHeight, RGHGLOBAL* result,
                                          uint32_t method, uint32_t flags)
{
    if (!GetThreadState()) return 0;
    geo::PlainExport("rg6_ResizeDIB", [&](uint32_t& code) -> uint32_t {
        void* block = nullptr;
        if (!result) {
            code = kRgBadParameter;
            return 0;
        }
        ResizeDIBImpl(&code, dib, newWidth, newHeight, &block, method, flags);
        *result = block;
        return 1;
    });
    return 1;
}
