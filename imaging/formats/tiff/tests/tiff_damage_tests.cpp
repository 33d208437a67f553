// Damaged TIFF files: every reader answers with a code or a consistent block,
// never a crash, a hang or an allocation out of proportion to the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>

#include "formats/tiff/tests/tiff_test_util.h"
#include "rastergem.h"

using namespace tifftest;

namespace {

// A classic little-endian TIFF of one directory built entry by entry.
struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint32_t value;  // the value itself or an offset, as stored
};

// Writes the 8-byte header, zero padding up to ifdOffset, the entry count, the entries, the link
// to the next directory and then the tail. Nothing is sorted or corrected, so callers give tags in
// ascending order and work out offsets themselves.
Bytes BuildTiff(std::vector<Entry> entries, const Bytes& tail, uint32_t nextIfd = 0, uint32_t ifdOffset = 8)
{
    Bytes f = {'I', 'I', 42, 0};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        f.push_back(uint8_t(v));
        f.push_back(uint8_t(v >> 8));
    };
    put32(ifdOffset);
    while (f.size() < ifdOffset) f.push_back(0);
    put16(uint16_t(entries.size()));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        put32(e.value);
    }
    // Zero ends the chain of directories; any other value is the file offset of the next one.
    put32(nextIfd);
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}

// A 64 x 32 RGB page, one strip, pixel data right after the directory.
std::vector<Entry> RgbEntries(uint32_t w, uint32_t h, uint32_t dataOffset)
{
    // The strip byte count is computed in 32 bits and wraps: 65536 x 65536 x 3 is stored as 0.
    return {{256, 4, 1, w},          {257, 4, 1, h},          {258, 3, 1, 8},       {259, 3, 1, 1},
            {262, 3, 1, 2},          {273, 4, 1, dataOffset}, {277, 3, 1, 3},       {278, 4, 1, h},
            {279, 4, 1, w * h * 3},  {284, 3, 1, 1}};
}

// A valid page has 2048 pixels, or 6144 bytes of RGB. The pixel count is also the upper bound for
// every successful read below.
constexpr uint32_t kW = 64, kH = 32;
// Header, entry count, 12 bytes per entry and the next link: ten entries put the pixels at 134,
// eleven at 146.
uint32_t DataOffset(size_t entries) { return uint32_t(8 + 2 + entries * 12 + 4); }

Bytes ValidRgb()
{
    const auto e = RgbEntries(kW, kH, DataOffset(10));
    return BuildTiff(e, Pattern(kW, kH, 3));
}

// Replaces an entry in place, so the directory keeps its size and the data offset stays right. A
// tag that is not among the ten would leave the file undamaged.
Bytes WithEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    auto e = RgbEntries(kW, kH, DataOffset(10));
    for (Entry& x : e)
        if (x.tag == tag) x = {tag, type, count, value};
    return BuildTiff(e, Pattern(kW, kH, 3));
}

// The largest single request since the last reset, not a sum. It is set to 0 before each file.
uint64_t gLargest = 0;
void* RG_CALL TrackAlloc(uint32_t size, RGUserValue)
{
    gLargest = std::max<uint64_t>(gLargest, size);
    return Rastergem::plat::GlobalAllocZeroed(size ? size : 1);
}
void* RG_CALL TrackRealloc(void* b, uint32_t size, RGUserValue)
{
    gLargest = std::max<uint64_t>(gLargest, size);
    return Rastergem::plat::GlobalReAllocBlock(b, size);
}
RGBOOL RG_CALL TrackFree(void* b, RGUserValue)
{
    Rastergem::plat::GlobalFreeBlock(b);
    return 1;
}

}  // namespace

TEST(TiffDamage, EveryReaderRefusesOrStaysInBounds)
{
    _rg6_ThreadExit();
    _rg6_SetFileReadAllocCallbacks(TrackAlloc, TrackRealloc, TrackFree, 0);
    const Bytes valid = ValidRgb();
    // Proves that the undamaged file reads correctly; otherwise a refusal below might be due to
    // the builder and not to the damage.
    ASSERT_EQ(Read(valid, 24).pixels, Pattern(kW, kH, 3));

    std::map<std::string, Bytes> files;
    // Half of 6278 bytes is 3139, so the directory is whole and the strip ends after 3005 of its
    // 6144 bytes.
    files["truncated strip"] = Bytes(valid.begin(), valid.begin() + valid.size() / 2);
    // Forty bytes hold the header, the entry count, two whole entries and half of the third.
    files["truncated directory"] = Bytes(valid.begin(), valid.begin() + 40);
    files["strip offset past the end"] = WithEntry(273, 4, 1, 0xFFFFFF00u);
    files["strip byte count past the end"] = WithEntry(279, 4, 1, 0x7FFFFFFFu);
    files["strip count 2^32-1"] = WithEntry(273, 4, 0xFFFFFFFFu, 200);
    files["bits per sample count 2^32-1"] = WithEntry(258, 3, 0xFFFFFFFFu, 200);
    files["colormap count 2^32-1"] = [] {
        auto e = RgbEntries(kW, kH, DataOffset(11));
        // Tag 320 goes last to keep the tags ascending, and the data offset above is computed for
        // eleven entries.
        e.push_back({320, 3, 0xFFFFFFFFu, 200});
        return BuildTiff(e, Pattern(kW, kH, 3));
    }();
    files["strip size beyond 32 bits"] = [] {
        // A row is 196608 bytes, so the strip needs 12884901888 bytes, while the file carries 768.
        auto e = RgbEntries(65536, 65536, DataOffset(10));
        return BuildTiff(e, Pattern(64, 4, 3));
    }();
    files["width 2^32-1"] = [] {
        auto e = RgbEntries(0xFFFFFFFFu, 1, DataOffset(10));
        return BuildTiff(e, Pattern(64, 4, 3));
    }();
    files["zero width"] = [] {
        auto e = RgbEntries(0, kH, DataOffset(10));
        return BuildTiff(e, Pattern(kW, kH, 3));
    }();
    files["directory loop"] = [] {
        auto e = RgbEntries(kW, kH, DataOffset(10));
        return BuildTiff(e, Pattern(kW, kH, 3), 8);  // the next directory is itself
    }();
    files["two directories in a loop"] = [] {
        // The second directory (after the pixels) points back at the first.
        auto e = RgbEntries(4, 4, DataOffset(10));
        Bytes f = BuildTiff(e, Pattern(4, 4, 3));
        const uint32_t second = uint32_t(f.size());
        // Patches the first directory's next link at offset 130. The second directory starts at
        // 182, so two bytes are enough; the upper two are already zero.
        f[8 + 2 + 10 * 12 + 0] = uint8_t(second);
        f[8 + 2 + 10 * 12 + 1] = uint8_t(second >> 8);
        f.push_back(uint8_t(e.size()));
        f.push_back(0);
        // Tag and type are packed into one 32-bit value with the tag in the low half: tag 256 of
        // type 4 becomes 0x00040100, stored as 00 01 04 00.
        for (const Entry& x : e)
            for (uint32_t v : {uint32_t(x.tag | x.type << 16), x.count, x.value})
                for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
        for (int i = 0; i < 4; ++i) f.push_back(uint8_t(8 >> (8 * i)));
        return f;
    }();
    files["tiles larger than the image"] = [] {
        // One tile of 262144 x 262144 RGB pixels would take 206158430208 bytes for an image of a
        // single pixel.
        std::vector<Entry> e = {{256, 4, 1, 1},     {257, 4, 1, 1},     {258, 3, 1, 8},  {259, 3, 1, 1},
                                {262, 3, 1, 2},     {277, 3, 1, 3},     {284, 3, 1, 1},  {322, 4, 1, 0x40000},
                                {323, 4, 1, 0x40000}, {324, 4, 1, 200}, {325, 4, 1, 12}};
        return BuildTiff(e, Pattern(4, 4, 3));
    }();
    files["tile byte count 2^32-1"] = [] {
        std::vector<Entry> e = {{256, 4, 1, 16},  {257, 4, 1, 16},  {258, 3, 1, 8},   {259, 3, 1, 5},
                                {262, 3, 1, 2},   {277, 3, 1, 3},   {284, 3, 1, 1},   {322, 4, 1, 16},
                                {323, 4, 1, 16},  {324, 4, 1, 200}, {325, 4, 1, 0xFFFFFFFFu}};
        return BuildTiff(e, Pattern(16, 16, 3));
    }();
    files["samples per pixel 65535"] = WithEntry(277, 3, 1, 65535);
    files["bits per sample 0"] = WithEntry(258, 3, 1, 0);
    files["LZW garbage"] = [] {
        Bytes f = WithEntry(259, 3, 1, 5);
        // Overwrites everything after the directory with a fixed pattern, so the tags stay valid,
        // only the decoder meets bad data, and each run sees the same bytes.
        for (size_t i = DataOffset(10); i < f.size(); ++i) f[i] = uint8_t(i * 131);
        return f;
    }();
    files["JPEG garbage"] = [] {
        Bytes f = WithEntry(259, 3, 1, 7);
        for (size_t i = DataOffset(10); i < f.size(); ++i) f[i] = uint8_t(i * 7);
        return f;
    }();
    // 43 is the version number of BigTIFF, whose header is 16 bytes long; this one stops after 8.
    files["not a TIFF"] = Bytes{'I', 'I', 43, 0, 8, 0, 0, 0};
    files["empty directory"] = BuildTiff({}, {});

    std::vector<RGPaletteEntry> pal(256);
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        gLargest = 0;
        Rastergem::CRGIO_Memory src;
        ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
        const uint32_t pages = _rg6_GetTIFFPageCount(&src);
        // Two is the number of distinct directories in the larger loop, so counting has to stop
        // when it comes back to one already seen.
        EXPECT_LE(pages, 2u);
        for (uint32_t depth : {1u, 8u, 16u, 24u, 32u, 48u, 64u, 96u, 0u}) {
            uint32_t w = 0, h = 0;
            void* px = _rg6_ReadTIFF(&src, &w, &h, depth, pal.data(), 0, depth ? 0 : 0x02);
            // Read straight after the call, before another export can change the thread's last
            // error.
            const uint32_t code = _rg6_GetLastError();
            if (px) {
                EXPECT_EQ(code, 0u) << depth;
                // Multiplied in 64 bits so that a huge width cannot wrap to a small product and
                // pass.
                EXPECT_LE(uint64_t(w) * h, uint64_t(kW) * kH) << depth;
                TrackFree(px, 0);
            } else {
                EXPECT_NE(code, 0u) << depth;
            }
        }
        RGTiffReader r = _rg6_CreateTIFFReader_TR(&src, 0, 0);
        // Refusing to open a damaged file is a valid answer, so null is not a failure here.
        if (r) {
            uint32_t bw = 0, bh = 0;
            for (uint32_t flags : {0u, 8u}) {
                void* b = _rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 24, pal.data(), 0, 0, flags);
                if (b) TrackFree(b, 0);
            }
            // Destroyed inside the loop body, while the source it reads from still exists.
            _rg6_DestroyTIFFReader_TR(r, 0);
        }
        RGExifReader exif = _rg6_EXIFCreateReader(&src, 0, 0);
        if (exif) _rg6_EXIFDestroyReader(exif);
        // No single request may exceed 67108864 bytes, whatever size the file claims.
        EXPECT_LE(gLargest, 64u << 20);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // Clears the tracking callbacks so that later tests in this process do not allocate through
    // them.
    _rg6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
    _rg6_ThreadExit();
}
