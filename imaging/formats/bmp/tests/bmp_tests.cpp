// BMP reading and writing, cross-checked with ImageMagick and PIL both ways,
// the writer's exact layouts and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../jpeg/tests/jpeg_test_util.h"
#include "core/io.h"
#include "core/platform.h"
#include "rastergem.h"
#include "tests/tool_files.h"

using namespace jpegtest;

namespace {

class Bmp : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// The arrays passed to the library as palettes are made of this type, so the member order is the
// byte order of a BMP colour table entry: blue, green, red, then a spare byte.
struct Quad {
    uint8_t b, g, r, a;
};

std::string Tool(const std::string& args) { return Shell(rgtest::ScriptIn(RG_TOOL_DIR, "bmp_tool.py") + " " + args); }

// A result can carry both pixels and an error code, as a truncated RLE file does, so got and code
// are kept apart: code is filled in even when no buffer came back.
struct Read {
    Bytes pixels;
    uint32_t width = 0, height = 0, code = 0;
    bool got = false;
};

Read ReadBmp(const Bytes& file, uint32_t depth, uint32_t flags = 0, void* palette = nullptr)
{
    Read r;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    void* buf = _rg6_ReadBMP(&src, &r.width, &r.height, depth, palette, flags);
    // The code is fetched straight after the read, before any other library call could replace it.
    r.code = _rg6_GetLastError();
    if (!buf) return r;
    r.got = true;
    // One-bit rows round up to whole bytes, so a width of 23 takes 3. The other depths are tightly
    // packed: 3 pixels at 24 bits take 9 bytes.
    uint64_t row = depth == 1 ? (uint64_t(r.width) + 7) / 8 : uint64_t(r.width) * depth / 8;
    // Flag 8 asks for rows padded to a multiple of four, which turns those 9 bytes into 12.
    if (flags & 8) row = (row + 3) & ~uint64_t(3);
    const auto* b = static_cast<const uint8_t*>(buf);
    // With flag 2 the result is a packed DIB, header included, so its length cannot be worked out
    // from the row size (depth 0 would even give 0). The size of the allocated block is used
    // instead.
    r.pixels.assign(b, b + ((flags & 2) ? Rastergem::plat::GlobalBlockSize(buf) : row * r.height));
    Rastergem::plat::GlobalFreeBlock(buf);
    return r;
}

// Returns an empty vector when the writer fails, so callers that expect success test for emptiness
// or size before indexing into the file.
Bytes WriteBmp(const Bytes& px, uint32_t w, uint32_t h, uint32_t depth, uint32_t stride, uint32_t colours = 0,
               const void* palette = nullptr, uint32_t flags = 0, const RGResolution* res = nullptr)
{
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    if (!_rg6_WriteBMP(&d, px.data(), w, h, depth, stride, colours, palette, res, flags)) return {};
    // The length comes from the high-water mark, so it does not depend on where the write position
    // stands at the end.
    return Bytes(d.Data(), d.Data() + d.HighWater());
}

// Green is 255 - i, which differs for each index up to 255, so a wrong index shows up as a wrong
// colour. Entry 5, for example, is blue 15, green 250, red 55.
std::vector<Quad> Palette(uint32_t n)
{
    std::vector<Quad> p;
    for (uint32_t i = 0; i < n; ++i) p.push_back({uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 11), 0});
    return p;
}

// The top byte is widened to unsigned before the shift, because shifting an int by 24 could reach
// the sign bit. There is no bounds check: o + 3 must lie inside b.
uint32_t LE32(const Bytes& b, size_t o) { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24; }

}  // namespace

TEST_F(Bmp, ReadsEveryVariantImageMagickAndPilWrite)
{
    const std::string dir = TempPath("bmk");
    Shell("rm -rf " + dir);
    Tool("make " + dir);
    const std::vector<std::string> names = rgtest::FilesWithExtension(dir, ".bmp");
    // Without this floor an empty directory would let the loop below pass without comparing
    // anything.
    ASSERT_GE(names.size(), 12u) << "the tool script made no files";
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const Bytes file = Load(dir + "/" + n + ".bmp");
        const Bytes want = Load(dir + "/" + n + ".rgb");
        Read r = ReadBmp(file, 24);
        ASSERT_TRUE(r.got) << r.code;
        EXPECT_EQ(r.code, 0u);
        // 5- and 6-bit fields are widened differently here and in ImageMagick: within one 5-bit step.
        const bool fields = n.find("565") != std::string::npos;
        // The tolerance is chosen by file name, and these files then skip the RGBA, index and DIB
        // checks further down, which demand exact equality. One 5-bit step is 255 / 31, a little
        // over 8.
        if (fields) {
            ASSERT_EQ(r.pixels.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(r.pixels[i], want[i], 8) << i;
            continue;
        }
        EXPECT_EQ(r.pixels, want);
        // RGBA: the same colours; indexed files through their palette.
        r = ReadBmp(file, 32);
        ASSERT_TRUE(r.got);
        // Every fifth pixel is sampled, and three of its four bytes are compared, so the value of
        // the fourth byte is left untested.
        for (size_t i = 0; i < want.size() / 3; i += 5) ASSERT_EQ(0, std::memcmp(&r.pixels[i * 4], &want[i * 3], 3));
        Rastergem::CRGIO_Memory src;
        src.OpenSource(file.data(), uint32_t(file.size()));
        uint32_t w, h, bits;
        ASSERT_TRUE(_rg6_GetBMPDims(&src, &w, &h, &bits, nullptr, 0));
        // For indexed files the raw indices are read together with the colour table, and looking
        // each index up must give the same colours as the direct 24-bit read.
        if (bits <= 8) {
            Quad pal[256];
            r = ReadBmp(file, 8, 0, pal);
            ASSERT_TRUE(r.got) << r.code;
            for (size_t i = 0; i < r.pixels.size(); ++i) {
                const Quad& q = pal[r.pixels[i]];
                ASSERT_TRUE(q.r == want[i * 3] && q.g == want[i * 3 + 1] && q.b == want[i * 3 + 2]) << i;
            }
        }
        // The packed DIB of an uncompressed file decodes to the same pixels through the core's DIB reader.
        if (file[14] != 40 || file[30] != 0) continue;
        // Files reach this point when the info header is 40 bytes long and the compression field
        // starts with 0. Depth 0 with flag 2 keeps the file's own depth and returns header, table
        // and rows in one block.
        r = ReadBmp(file, 0, 2);
        ASSERT_TRUE(r.got) << r.code;
        // The DIB reader takes a global memory block, so the copied bytes have to be put back into
        // one before the call.
        RGHGLOBAL dib = Rastergem::plat::GlobalAllocZeroed(r.pixels.size());
        std::memcpy(dib, r.pixels.data(), r.pixels.size());
        Bytes rgb(want.size());
        EXPECT_TRUE(_rg6_DIBToRGB(dib, rgb.data()));
        EXPECT_EQ(rgb, want);
        Rastergem::plat::GlobalFreeBlock(dib);
    }
    Shell("rm -rf " + dir);
}

TEST_F(Bmp, WritesEveryVariantOtherToolsRead)
{
    const uint32_t w = 23, h = 9;
    const std::vector<Quad> pal = Palette(256);
    // Flag 1 selects RLE at 8 bits, 4 means the caller's rows come bottom row first, and 8 means
    // its samples are ordered B,G,R. The expected pixels below are built from the same meanings.
    struct Case {
        uint32_t depth, flags;
    } cases[] = {{1, 0}, {4, 0}, {8, 0}, {8, 1}, {16, 0}, {24, 0}, {24, 8}, {32, 0}, {24, 4}};
    std::string args;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " flags " << c.flags);
        // The strides are tight, with no padding: 23 pixels take 3 bytes at depth 1, 12 at depth 4
        // and 69 at depth 24. Padding to four bytes is thus left to the writer.
        const uint64_t stride = c.depth == 1 ? (w + 7) / 8 : c.depth == 4 ? (w + 1) / 2 : w * c.depth / 8;
        Bytes px(stride * h);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37 / 3) ^ (i / 40));
        // Expected R,G,B of every pixel, reckoned from the caller's samples.
        Bytes want;
        for (uint32_t y = 0; y < h; ++y) {
            // With flag 4 the top row of the picture is the caller's last one: y = 0 takes source
            // row 8 of 9.
            const uint32_t sy = (c.flags & 4) ? h - 1 - y : y;
            const uint8_t* row = &px[sy * stride];
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t r, g, b;
                if (c.depth <= 8) {
                    const uint32_t ppb = 8 / c.depth;
                    // The leftmost pixel sits in the highest bits. At depth 4, x = 0 shifts by 4
                    // and gets the high nibble, while x = 1 shifts by 0 and gets the low one.
                    const uint32_t v = (row[x / ppb] >> (8 - c.depth - (x % ppb) * c.depth)) & ((1u << c.depth) - 1);
                    r = pal[v].r, g = pal[v].g, b = pal[v].b;
                } else if (c.depth == 16) {
                    const uint32_t v = row[x * 2] | row[x * 2 + 1] << 8;
                    // Scales 0..31 to 0..255 with truncation: 31 gives 255 and 16 gives 131. The
                    // reader may widen differently, hence the tolerance of 8 at depth 16 below.
                    auto five = [](uint32_t f) { return uint8_t(f * 255 / 31); };
                    r = five(v >> 10 & 31), g = five(v >> 5 & 31), b = five(v & 31);
                } else {
                    const uint8_t* p = row + x * (c.depth / 8);
                    r = p[0], g = p[1], b = p[2];
                    if (c.flags & 8) std::swap(r, b);
                }
                want.insert(want.end(), {r, g, b});
            }
        }
        const Bytes file = WriteBmp(px, w, h, c.depth, uint32_t(stride), c.depth <= 8 ? 1u << c.depth : 0,
                                    pal.data(), c.flags);
        ASSERT_FALSE(file.empty()) << _rg6_GetLastError();
        // Two paths are added per case, so half the count is the number of the current case.
        const std::string n = std::to_string(paths.size() / 2);
        paths.push_back(TempPath("b" + n + ".bmp"));
        paths.push_back(TempPath("b" + n + ".rgb"));
        Save(paths[paths.size() - 2], file);
        Save(paths.back(), want);
        args += " " + paths[paths.size() - 2] + " " + paths.back();
        // And back here.
        const Read back = ReadBmp(file, 24);
        ASSERT_EQ(back.pixels.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(back.pixels[i], want[i], c.depth == 16 ? 8 : 0) << i;
    }
    // One run of the script checks all the pairs and is expected to print a line ending in "ok"
    // for each. Counting them also catches a script that stopped halfway, and its output becomes
    // the failure message.
    const std::string report = Tool("check" + args);
    size_t oks = 0;
    for (size_t at = report.find("ok\n"); at != std::string::npos; at = report.find("ok\n", at + 1)) ++oks;
    EXPECT_EQ(oks, std::size(cases)) << report;
    for (const auto& p : paths) std::remove(p.c_str());
}

TEST_F(Bmp, WriterLayouts)
{
    // A 3-pixel 24-bit row takes 12 bytes; headers and sizes as written.
    const Bytes px = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The fractions are there to show that resolutions are cut, not rounded: 2834.7 must be stored
    // as 2834 and 3779.9 as 3779.
    RGResolution res{2834.7, 3779.9, 2};
    Bytes f = WriteBmp(px, 3, 1, 24, 9, 0, nullptr, 0, &res);
    // 54 is the 14-byte file header plus the 40-byte info header. The offsets read below are file
    // size (2), start of pixels (10), image size (34) and the two resolutions (38 and 42).
    ASSERT_EQ(f.size(), 54u + 12);
    EXPECT_EQ(LE32(f, 2), 66u);
    EXPECT_EQ(LE32(f, 10), 54u);
    EXPECT_EQ(LE32(f, 34), 12u);
    EXPECT_EQ(LE32(f, 38), 2834u);
    EXPECT_EQ(LE32(f, 42), 3779u);
    EXPECT_EQ(Bytes(f.begin() + 54, f.end()), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
    // RLE8 of 5 6 7 8 8 9.
    const std::vector<Quad> pal = Palette(16);
    f = WriteBmp(Bytes{5, 6, 7, 8, 8, 9}, 6, 1, 8, 6, 16, pal.data(), 1);
    ASSERT_GT(f.size(), 54u + 64);
    // Read in pairs: 0 3 starts a literal run of 5 6 7, padded with a 0 to an even length; 2 8 is
    // two eights; 1 9 is one nine; 0 0 ends the row and 0 1 the bitmap. That makes the 14 bytes
    // expected as image size. The pixels start at 54 + 64 because 16 table entries take 4 bytes
    // each.
    EXPECT_EQ(Bytes(f.begin() + 54 + 64, f.end()), (Bytes{0, 3, 5, 6, 7, 0, 2, 8, 1, 9, 0, 0, 0, 1}));
    EXPECT_EQ(LE32(f, 34), 14u);
    EXPECT_EQ(LE32(f, 2), uint32_t(f.size()));
    EXPECT_EQ(LE32(f, 30), 1u);
    Quad out[256];
    Read r = ReadBmp(f, 8, 0, out);
    EXPECT_EQ(r.pixels, (Bytes{5, 6, 7, 8, 8, 9}));
    // A packed DIB handed in is written unchanged behind a file header.
    r = ReadBmp(WriteBmp(px, 3, 1, 24, 9), 0, 2);
    ASSERT_TRUE(r.got);
    // Size, depth and stride are passed as 0 because flag 2 makes the writer take them from the
    // DIB's own header.
    f = WriteBmp(r.pixels, 0, 0, 0, 0, 0, nullptr, 2);
    // The comparison covers the 40-byte header and one padded 12-byte row, as a 24-bit DIB has no
    // colour table here. The block may be larger than that, so its tail is left out.
    EXPECT_EQ(Bytes(f.begin() + 14, f.end()), Bytes(r.pixels.begin(), r.pixels.begin() + 40 + 12));
    // The row writer: exactly height rows, then 24.
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    RGBmpWriter wr = _rg6_InitWriteBMPLines(&d, 3, 2, 24, 0, nullptr, nullptr, 0);
    ASSERT_NE(wr, nullptr);
    EXPECT_TRUE(_rg6_WriteNextBMPLine(wr, px.data()));
    EXPECT_TRUE(_rg6_WriteNextBMPLine(wr, px.data()));
    // The image was opened with two rows, so a third must be refused. The final size of 54 + 2 *
    // 12 checks that the refused row added nothing.
    EXPECT_FALSE(_rg6_WriteNextBMPLine(wr, px.data()));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyWriteBMPLines(wr));
    // Destroying the same writer twice must report failure the second time.
    EXPECT_FALSE(_rg6_DestroyWriteBMPLines(wr));
    EXPECT_EQ(d.HighWater(), 54u + 24);
    // Argument errors.
    EXPECT_EQ(_rg6_WriteBMP(&d, px.data(), 3, 1, 8, 3, 16, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_WriteBMP(&d, px.data(), 3, 1, 12, 3, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST_F(Bmp, ReaderRulesAndLineReader)
{
    const std::vector<Quad> pal = Palette(16);
    Bytes px(6 * 4);
    // The values run up to 207 although the table has 16 entries. The line reader further down
    // must still hand them back unchanged.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 9);
    const Bytes bottomUp = WriteBmp(px, 6, 4, 8, 6, 16, pal.data());
    // The same rows stored top-down read identically; the height query says -4.
    Bytes topDown(bottomUp.begin(), bottomUp.begin() + 54 + 64);
    const int32_t minus = -4;
    // Offset 22 is the height field, and a negative height marks rows stored top-down.
    std::memcpy(&topDown[22], &minus, 4);
    // Pixels start at 54 + 64 = 118, and each 6-byte row is padded to 8. Copying rows 3 down to 0
    // reverses the stored order, which cancels out the negative height.
    for (int y = 3; y >= 0; --y) topDown.insert(topDown.end(), bottomUp.begin() + 118 + y * 8, bottomUp.begin() + 118 + y * 8 + 8);
    Quad q1[256], q2[256];
    EXPECT_EQ(ReadBmp(topDown, 8, 0, q1).pixels, ReadBmp(bottomUp, 8, 0, q2).pixels);
    Rastergem::CRGIO_Memory src;
    src.OpenSource(topDown.data(), uint32_t(topDown.size()));
    uint32_t w, h, bits;
    ASSERT_TRUE(_rg6_GetBMPDims(&src, &w, &h, &bits, nullptr, 0));
    EXPECT_EQ(int32_t(h), -4);
    // bfOffBits that leaves out the info header still reads.
    Bytes offBy40 = bottomUp;
    // 118 - 40 = 78 still fits the low byte of the field, and its upper bytes are already 0.
    offBy40[10] = 54 + 64 - 40;
    EXPECT_EQ(ReadBmp(offBy40, 8, 0, q1).pixels, ReadBmp(bottomUp, 8, 0, q2).pixels);
    // A 4-bit file at depth 1: 28. An 8-bit file at 24 with flag 8: table colours R,G,B.
    const Bytes four = WriteBmp(Bytes(3 * 2, 0x12), 6, 2, 4, 3, 16, pal.data());
    EXPECT_EQ(ReadBmp(four, 1, 0, q1).code, 28u);
    Read r = ReadBmp(bottomUp, 24, 8);
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.pixels[0], pal[px[0] & 15].r);
    // The line reader owns its source: bottom-up rows count down to 0, then 24.
    auto* owned = new Rastergem::CRGIO_Memory();
    owned->OpenSource(bottomUp.data(), uint32_t(bottomUp.size()));
    Quad lp[256];
    // From here on the reader is responsible for the source, which is why it was made with new and
    // the test never deletes it.
    RGBmpReader lr = _rg6_InitReadBMPLines(owned, &w, &h, lp);
    ASSERT_NE(lr, nullptr);
    Bytes row(6, 0xEE);
    uint32_t index = 99;
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(_rg6_ReadNextBMPLine(lr, row.data(), &index));
        EXPECT_EQ(index, 3 - i);
        EXPECT_EQ(0, std::memcmp(row.data(), &px[(3 - i) * 6], 6));
    }
    // The row is filled with a marker again, so that the check below can tell that the refused
    // read left the caller's buffer alone.
    row.assign(6, 0xEE);
    EXPECT_FALSE(_rg6_ReadNextBMPLine(lr, row.data(), &index));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_EQ(row, Bytes(6, 0xEE));
    EXPECT_TRUE(_rg6_DestroyReadBMPLines(lr));
    // Destroying the reader also closed its source, so the old address must be rejected as
    // unknown, with code 38.
    EXPECT_EQ(_rg6_CloseSource(owned), 0u);  // already gone
    EXPECT_EQ(_rg6_GetLastError(), 38u);
}

TEST_F(Bmp, DamagedFilesGiveCodesNotCrashes)
{
    const std::vector<Quad> pal = Palette(256);
    Bytes px(40 * 30);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 7 ? i : 0);
    const Bytes rle = WriteBmp(px, 40, 30, 8, 40, 256, pal.data(), 1);
    Quad q[256];
    // Truncated RLE stream: the decoded part and 3. Truncated headers: 3 or 6.
    Read r = ReadBmp(Bytes(rle.begin(), rle.begin() + long(rle.size() / 2 + 600)), 24);
    // Headers and table take 54 + 1024 = 1078 bytes. Half the file plus 600 is therefore at least
    // 1139, so the cut falls inside the pixel data and there is something to decode.
    EXPECT_TRUE(r.got);
    EXPECT_EQ(r.code, 3u);
    for (size_t n = 1; n < 60; n += 4) {
        r = ReadBmp(Bytes(rle.begin(), rle.begin() + long(n)), 24);
        EXPECT_FALSE(r.got);
        EXPECT_TRUE(r.code == 3 || r.code == 6) << n << " " << r.code;
    }
    // Runs past the row, deltas past the image and indices past the table stay inside the buffer.
    Bytes bad(rle.begin(), rle.begin() + 54 + 1024);
    bad[46] = 4;  // 4 colours used
    // The stream holds a run of 255 in a row of 40, a delta of 200 by 200, ten literal bytes, then
    // end of row and end of bitmap. Index 7 lies past the four colours declared above.
    bad.insert(bad.end(), {255, 7, 0, 2, 200, 200, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 1});
    r = ReadBmp(bad, 32);
    EXPECT_TRUE(r.got);
    r = ReadBmp(bad, 8, 0, q);
    EXPECT_TRUE(r.got);
    // Header fields out of range, before anything is allocated.
    struct Field {
        // The offsets are header size (14), width (18), height (22), bits per pixel (28) and
        // compression (30). Malformed values must give 6, while dimensions that are merely too
        // large must give 1.
        size_t offset;
        uint32_t value, code;
    } fields[] = {{14, 64, 6}, {14, 108, 6}, {18, 0, 6}, {18, 0x80000000u, 6}, {28, 64, 6}, {30, 9, 6},
                  {18, 0x7FFFFFFFu, 1}, {22, 0x7FFFFFFFu, 1}};
    for (const Field& f : fields) {
        Bytes b = rle;
        // Four bytes are written whatever the field's size. At offset 28 this also covers the low
        // half of the compression field, so that case has compression 0 as well as 64 bits.
        std::memcpy(&b[f.offset], &f.value, 4);
        if (f.offset == 28) b[29] = 0;
        r = ReadBmp(b, 24);
        EXPECT_FALSE(r.got && r.code == 0) << f.offset;
        EXPECT_EQ(r.code, f.code) << f.offset;
    }
    // Not a bitmap at all.
    EXPECT_EQ(ReadBmp(Bytes(64, 'x'), 24).code, 6u);
}
