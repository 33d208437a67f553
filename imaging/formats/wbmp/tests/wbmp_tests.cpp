// WBMP: ImageMagick as the independent reader and writer, the multi-byte
// integers, layouts and bad input.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;
using Rastergem::RGBQuad;

namespace {

// Runs the WBMP reader and writer over byte arrays and compares the results with hand-worked bytes
// and with ImageMagick. ReadWbmp wraps its input in a Source and gives the returned block to an
// Img, sized from the width and height the reader reported. Write collects output through a Dest
// and checks that the returned count equals the stream's high-water mark. The bad-input cases
// check the error code and what a cut file still yields.
class Wbmp : public FormatTest {};

Img ReadWbmp(const Bytes& f, uint32_t depth, uint32_t flags = 0)
{
    Img r;
    Source s(f);
    RGBQuad pal[2];
    void* p = _rg6_ReadWBMP(&s.io, &r.w, &r.h, pal, depth, flags);
    r.Take(p, RowBytes(r.w, depth == 1 ? 1 : 8, flags & 8) * r.h);
    return r;
}

Bytes Write(const Bytes& px, uint32_t w, uint32_t h, uint32_t flags = 0)
{
    Dest d;
    const uint32_t n = _rg6_WriteWBMP(&d.io, px.data(), w, h, w, flags);
    EXPECT_EQ(n, d.io.HighWater());
    return d.Contents();
}

}  // namespace

TEST_F(Wbmp, LayoutsAndMultiByteIntegers)
{
    // After two zero bytes come width 10 and height 2, then two rows of 2 bytes. C0 40 sets pixels
    // 0, 1 and 9; 3F C0 sets pixels 2 to 9.
    const Bytes f = {0, 0, 0x0A, 0x02, 0xC0, 0x40, 0x3F, 0xC0};
    Img r = ReadWbmp(f, 1);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.w, 10u);
    EXPECT_EQ(Hex(r.px), "c0403fc0");
    r = ReadWbmp(f, 8);
    EXPECT_EQ(Hex(r.px), "01010000000000000001" "00000101010101010101");
    r = ReadWbmp(f, 1, 8);
    EXPECT_EQ(Hex(r.px), "c0400000" "3fc00000");
    // DIB: the file's last row first, rows of 4 bytes, colour table black then white.
    Source s(f);
    uint32_t w, h;
    // A null palette is accepted here because flag 2 puts the colours in the block itself. The
    // requested depth of 8 is overridden, so the bit count at offset 14 is 1.
    void* dib = _rg6_ReadWBMP(&s.io, &w, &h, nullptr, 8, 2);
    ASSERT_NE(dib, nullptr);
    const auto* b = static_cast<const uint8_t*>(dib);
    EXPECT_EQ(b[14], 1);
    EXPECT_EQ(Hex(Bytes(b + 40, b + 56)), "00000000ffffffff" "3fc00000c0400000");
    Rastergem::plat::GlobalFreeBlock(dib);

    EXPECT_EQ(ReadWbmp({0, 0, 0x81, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1).w, 128u);
    const Bytes ten = Write({1, 0, 0, 0, 0, 0, 0, 0, 0, 255}, 10, 1);
    EXPECT_EQ(Hex(ten), "00000a01" "8040");
    const Bytes wide = Write(Bytes(200, 0), 200, 1);
    // 200 is 1 * 128 + 72, hence 0x81 (continuation bit set) followed by 0x48.
    EXPECT_EQ(Hex(Bytes(wide.begin(), wide.begin() + 5)), "0000814801");
    EXPECT_EQ(Hex(Write({0}, 0, 0)), "00000000");
    const Bytes bottomUp = Write({1, 0, 0, 1}, 2, 2, 4);
    EXPECT_EQ(Hex(bottomUp), "000002024080");
}

TEST_F(Wbmp, ImageMagickAgreesBothWays)
{
    // A width of 37 leaves 3 unused bits in each 5-byte row.
    const uint32_t w = 37, h = 5;
    Bytes px = Noise(size_t(w) * h, 2, 8);
    Save(TempPath("ours.wbmp"), Write(px, w, h));
    const std::string pgm = jpegtest::Shell("convert '" + TempPath("ours.wbmp") + "' -depth 8 gray:- | od -An -v -tx1 | tr -d ' \\n'");
    std::string expect;
    for (uint8_t v : px) expect += v ? "ff" : "00";
    EXPECT_EQ(pgm, expect);
    ASSERT_EQ(std::system(("convert -size 37x5 xc:white -fill black -draw 'rectangle 3,1 20,3' '" +
                           TempPath("im.wbmp") + "'").c_str()), 0);
    const Img r = ReadWbmp(Load(TempPath("im.wbmp")), 8);
    ASSERT_EQ(r.px.size(), size_t(w) * h);
    EXPECT_EQ(r.px[0], 1);
    EXPECT_EQ(r.px[1 * w + 3], 0);
    // The drawn rectangle includes its corners, so x = 20 is still black and x = 21 is the first
    // white pixel.
    EXPECT_EQ(r.px[3 * w + 20], 0);
    EXPECT_EQ(r.px[3 * w + 21], 1);
}

TEST_F(Wbmp, BadInput)
{
    // The endless continuation fails only when the bytes run out in mid-integer. In the huge case
    // both sizes decode to 4294967295.
    struct Case {
        const char* what;
        Bytes file;
        uint32_t code;
    } cases[] = {
        {"type 1", {0, 1, 1, 1, 0}, 53},
        {"width 0", {0, 0, 0, 1}, 53},
        {"header cut", {0, 0, 0x81}, 53},
        {"endless continuation", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 53},
        {"rows cut", {0, 0, 8, 3, 1}, 3},
        {"huge", {0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadWbmp(c.file, 8).code, c.code) << c.what;
    // Only the first of three rows is present, yet the full 8 * 3 block comes back, with the
    // missing rows reading 0.
    const Img cut = ReadWbmp({0, 0, 8, 3, 0xFF}, 8);
    EXPECT_EQ(cut.px.size(), 24u);
    EXPECT_EQ(cut.px[0], 1);
    EXPECT_EQ(cut.px[8], 0);
}
