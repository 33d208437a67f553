// Colour counting with presence bit maps, used palette indices, the first unused
// colour, the first N colours, nearest-colour palette fitting and index swaps.
#include <algorithm>
#include <new>
#include <vector>

#include "colour/colour_match.h"
#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

// A cleared presence map of n bits; empty when it cannot be had.
std::vector<uint8_t> BitMap(uint64_t bits)
{
    // The division drops a remainder, so bits must be a multiple of 8; the callers pass 2^22, 2^23
    // or 2^24.
    std::vector<uint8_t> map;
    // A failed allocation becomes an empty map here, which the callers turn into kRgOutOfMemory.
    try {
        map.assign(size_t(bits / 8), 0);
    } catch (const std::bad_alloc&) {
        map.clear();
    }
    return map;
}

// Marks each pixel whose key lies in [low, high) and adds one to newly for each bit that was still
// clear, so newly grows by the number of distinct keys in that range. It neither clears the map
// nor resets newly: both are up to the caller. The map needs at least (high - low) / 8 bytes.
template <class Key>
void MarkRange(const uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp, uint32_t stride, uint32_t low,
               uint32_t high, std::vector<uint8_t>& map, uint64_t& newly, Key key)
{
    for (uint32_t y = 0; y < height; ++y) {
        // The row offset is computed in 64 bits, as y * stride can pass 32 bits in a large image.
        const uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += bpp) {
            const uint32_t k = key(p);
            if (k < low || k >= high) continue;
            // The offset from low picks the byte by its upper bits and the bit by its lower three:
            // offset 13 is byte 1, bit 5.
            uint8_t& byte = map[(k - low) >> 3];
            const uint8_t bit = uint8_t(1u << ((k - low) & 7));
            if (!(byte & bit)) {
                byte |= bit;
                ++newly;
            }
        }
    }
}

// The checks and the map of the counting and the unused search: the range of one
// pass, or 0 with the code set.
uint32_t PassMap(uint32_t& code, const uint8_t* image, uint32_t bpp, bool largeMap, uint32_t& passes,
                 std::vector<uint8_t>& map)
{
    code = 0;
    if (!image || bpp < 3) {
        code = kRgBadParameter;
        return 0;
    }
    // The 2^24 possible keys are split evenly: two passes of 8388608 keys with a map of 1 MiB, or
    // four passes of 4194304 keys with 512 KiB. Fewer passes read the image fewer times but need
    // the larger map.
    passes = largeMap ? 2 : 4;
    const uint32_t range = (1u << 24) / passes;
    map = BitMap(range);
    if (map.empty()) {
        code = kRgOutOfMemory;
        return 0;
    }
    return range;
}

}  // namespace

// Scans the whole image once per pass, each pass counting the distinct colours of its own key
// range. The ranges don't overlap, so the sums add up with no colour counted twice. A result of 0
// means either a failure, with code set, or an image without pixels.
uint32_t CountImageColorsImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp,
                              uint32_t stride, bool largeMap)
{
    OperationScope scope;
    uint32_t passes = 0;
    std::vector<uint8_t> map;
    const uint32_t range = PassMap(code, image, bpp, largeMap, passes, map);
    if (!range) return 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < passes; ++i) {
        // Bits are offsets within the current range, so bits left from the last pass would hide
        // colours of this one.
        std::fill(map.begin(), map.end(), uint8_t(0));
        MarkRange(image, width, height, bpp, stride, i * range, (i + 1) * range, map, total,
                  [](const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; });
    }
    // At most 2^24 colours exist, so the narrowing loses nothing.
    return uint32_t(total);
}

// Gives the lowest key that no pixel has, with p[0] in the low byte: an image of only 0, 0, 0
// pixels gives 1. Because 0 is also a valid colour here, a caller must look at code to tell it
// from a failure.
uint32_t FindFirstUnusedRGBColorImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                                     uint32_t bpp, uint32_t stride, bool largeMap)
{
    OperationScope scope;
    uint32_t passes = 0;
    std::vector<uint8_t> map;
    const uint32_t range = PassMap(code, image, bpp, largeMap, passes, map);
    if (!range) return 0;
    for (uint32_t i = 0; i < passes; ++i) {
        std::fill(map.begin(), map.end(), uint8_t(0));
        // MarkRange needs a counter, but the search below reads only the map.
        uint64_t unused = 0;
        MarkRange(image, width, height, bpp, stride, i * range, (i + 1) * range, map, unused,
                  [](const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; });
        // Ranges, bytes and bits are walked upwards, so the first clear bit is the lowest free key
        // and later passes are not run. With four passes, i = 1, b = 2 and bit = 3 give 4194304 +
        // 16 + 3 = 4194323.
        for (uint32_t b = 0; b < map.size(); ++b)
            if (map[b] != 0xFF)
                for (uint32_t bit = 0; bit < 8; ++bit)
                    if (!(map[b] & (1u << bit))) return i * range + b * 8 + bit;
    }
    // Reached only when all 2^24 keys occur; the value lies outside the 24-bit range, so it can't
    // be mistaken for a colour.
    return 0xFFFFFFFFu;
}

// Collects distinct colours in the order they first appear, row by row, and stops once n are
// found. The palette must have room for n entries; only red, green and blue are written in each.
// Pixels are 3 bytes.
uint32_t GetFirstNColorsInRGBImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                                  uint32_t stride, uint32_t n, RGBQuad* palette, uint32_t flags)
{
    code = 0;
    OperationScope scope;
    if (!image || !palette) {
        code = kRgBadParameter;
        return 0;
    }
    // One 2 MiB map covers all keys, since splitting them into passes would lose the order of
    // first appearance.
    std::vector<uint8_t> map = BitMap(1u << 24);
    if (map.empty()) {
        code = kRgOutOfMemory;
        return 0;
    }
    uint32_t count = 0;
    for (uint32_t y = 0; y < height && count < n; ++y) {
        const uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width && count < n; ++x, p += 3) {
            // Flag 1 swaps the first and third bytes, for both the key and the palette entry.
            const uint8_t p0 = (flags & 1) ? p[2] : p[0], p1 = p[1], p2 = (flags & 1) ? p[0] : p[2];
            const uint32_t k = uint32_t(p0) << 16 | uint32_t(p1) << 8 | p2;
            if (map[k >> 3] & (1u << (k & 7))) continue;
            map[k >> 3] |= uint8_t(1u << (k & 7));
            palette[count].red = p0;
            palette[count].green = p1;
            palette[count].blue = p2;
            ++count;
        }
        // Stopping here returns 0, though the entries found so far are already in the palette.
        if (!ReportProgress(code, y, height)) return 0;
    }
    return count;
}

// Writes one palette index per pixel, which is why more than 256 colours are refused.
bool RGBTo8BitBestFitImpl(uint32_t& code, const uint8_t* image, uint8_t* out, uint32_t width, uint32_t height,
                          uint32_t bpp, uint32_t stride, uint32_t outStride, uint32_t colours, const RGBQuad* palette,
                          uint32_t flags)
{
    code = 0;
    OperationScope scope;
    // Error 5 also for an empty palette: there would be no index to give.
    if (!image || !palette || !out || colours == 0 || colours > 256) {
        code = kRgBadParameter;
        return false;
    }
    // The palette is set once, before the loop, and serves every pixel.
    CRGImgColorMatch match;
    match.SetPalette(palette, colours);
    const uint32_t step = bpp == 4 ? 4 : 3;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = image + uint64_t(y) * stride;
        uint8_t* d = out + uint64_t(y) * outStride;
        for (uint32_t x = 0; x < width; ++x, p += step) {
            d[x] = (flags & 1) ? match.FindClosestColor(p[2], p[1], p[0]) : match.FindClosestColor(p[0], p[1], p[2]);
            if (!ReportProgress(code, y, height)) return false;
        }
    }
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT uint32_t RG_CALL _rg6_CountImageColors(const uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t bytesPerPixel, uint32_t rowStride, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_CountImageColors", [&](Frame& f) {
        return CountImageColorsImpl(f.code, image, width, height, bytesPerPixel, rowStride, flags & 1);
    });
}

// Adds to the counters without clearing them, so the caller must zero them first, or can sum
// several images. There must be 256 of them, as a pixel may hold any byte value.
RG_EXPORT RGBOOL RG_CALL _rg6_FindColorsUsedIn8BitImage(const uint8_t* image, uint32_t width, uint32_t height,
                                                        uint32_t rowStride, uint32_t* counters)
{
    return RunExportBool("rg6_FindColorsUsedIn8BitImage", [&](Frame& f) {
        if (!f.Require(image) || !f.Require(counters)) return;
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = image + uint64_t(y) * rowStride;
            for (uint32_t x = 0; x < width; ++x) ++counters[row[x]];
        }
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_FindFirstUnusedRGBColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                        uint32_t bytesPerPixel, uint32_t rowStride, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_FindFirstUnusedRGBColor", [&](Frame& f) {
        return FindFirstUnusedRGBColorImpl(f.code, image, width, height, bytesPerPixel, rowStride, flags & 1);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetFirstNColorsInRGB(const uint8_t* image, uint32_t width, uint32_t height,
                                                     uint32_t rowStride, uint32_t n, void* palette, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_GetFirstNColorsInRGB", [&](Frame& f) {
        return GetFirstNColorsInRGBImpl(f.code, image, width, height, rowStride, n, static_cast<RGBQuad*>(palette),
                                        flags);
    });
}

// Pixels are fixed at 3 bytes here; null pointers and the palette size are checked in the function
// called.
RG_EXPORT RGBOOL RG_CALL _rg6_RGBTo8BitBestFit(const uint8_t* image, uint32_t width, uint32_t height,
                                              uint32_t rowStride, uint8_t* out, uint32_t outRowStride,
                                              uint32_t colours, const void* palette, uint32_t flags)
{
    return RunExportBool("rg6_RGBTo8BitBestFit", [&](Frame& f) {
        RGBTo8BitBestFitImpl(f.code, image, out, width, height, 3, rowStride, outRowStride, colours,
                             static_cast<const RGBQuad*>(palette), flags);
    });
}

// Exchanges two indices in the pixels and the same two palette entries, so each pixel still leads
// to the same colour. There is no row stride: rows must follow each other without padding.
RG_EXPORT RGBOOL RG_CALL _rg6_SwapPaletteEntriesIn8Bit(uint8_t* image, uint32_t width, uint32_t height,
                                                       void* palette, uint8_t a, uint8_t b)
{
    return RunExportBool("rg6_SwapPaletteEntriesIn8Bit", [&](Frame& f) {
        if (!f.Require(image) || !f.Require(palette)) return;
        const uint64_t n = uint64_t(width) * height;
        // The else keeps a pixel just changed from a to b from being changed back.
        for (uint64_t i = 0; i < n; ++i) {
            if (image[i] == a) image[i] = b;
            else if (image[i] == b) image[i] = a;
        }
        // Entries are swapped whole as 4-byte values, so the fourth byte moves along with the
        // colour.
        uint32_t* entries = static_cast<uint32_t*>(palette);
        std::swap(entries[a], entries[b]);
    });
}
