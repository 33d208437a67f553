// Helpers of the TIFF tests: in-memory writes and reads through the exports,
// test images, and files made or judged by independent tools.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "formats/jpeg/tests/jpeg_test_util.h"
#include "rastergem.h"

namespace tifftest {

using jpegtest::Bytes;
using jpegtest::HaveTool;
using jpegtest::Load;
using jpegtest::Save;
using jpegtest::Shell;

inline std::string Temp(const std::string& name) { return jpegtest::TempPath("tiff_" + name); }

// A pattern whose every sample differs from its neighbours (so that flips, turns and
// channel swaps show); samples of bytesPerSample bytes.
inline Bytes Pattern(uint32_t w, uint32_t h, uint32_t samples, uint32_t bytesPerSample = 1)
{
    Bytes p(size_t(w) * h * samples * bytesPerSample);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 37 + i / 7 * 11 + (i >> 10)) & 0xFF);
    return p;
}

inline std::vector<RGPaletteEntry> GreyRampPalette()
{
    std::vector<RGPaletteEntry> pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return pal;
}

// _rg6_WriteTIFF into memory; empty on failure.
inline Bytes Write(const Bytes& px, uint32_t w, uint32_t h, uint32_t depth, uint32_t compression = 1,
                   uint32_t flags = 0, const RGPaletteEntry* palette = nullptr, const RGResolution* res = nullptr,
                   uint32_t stride = 0)
{
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    if (!stride) stride = depth == 1 ? (w + 7) / 8 : depth == 4 ? (w + 1) / 2 : w * (depth / 8);
    if (depth == 16 || depth == 48 || depth == 64) stride /= 2;  // counted in 16-bit samples
    const uint32_t size = _rg6_WriteTIFF(&d, px.data(), w, h, depth, stride, palette, compression, res, flags);
    if (!size) return {};
    return jpegtest::Contents(d);
}

struct Image {
    Bytes pixels;
    uint32_t width = 0, height = 0;
    std::vector<RGPaletteEntry> palette = std::vector<RGPaletteEntry>(256);
};

// Bytes of a result: rows of rowBytes (computed by the caller's rule).
inline Image Read(const Bytes& file, uint32_t depth, uint32_t flags = 0, uint32_t page = 0, uint64_t rowBytes = 0)
{
    Image out;
    Rastergem::CRGIO_Memory src;
    if (file.empty() || !src.OpenSource(file.data(), uint32_t(file.size()))) return out;
    void* buf = _rg6_ReadTIFF(&src, &out.width, &out.height, depth, out.palette.data(), page, flags);
    if (!buf) return out;
    uint64_t size = Rastergem::plat::GlobalBlockSize(buf);
    if (!rowBytes) rowBytes = depth == 1 ? (uint64_t(out.width) + 7) / 8 : uint64_t(out.width) * (depth / 8);
    if (!(flags & 2)) size = std::min<uint64_t>(size, rowBytes * out.height);
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    out.pixels.assign(b, b + size);
    Rastergem::plat::GlobalFreeBlock(buf);
    return out;
}

inline Image ReadFile(const std::string& path, uint32_t depth, uint32_t flags = 0, uint32_t page = 0)
{
    return Read(Load(path), depth, flags, page);
}

}  // namespace tifftest
