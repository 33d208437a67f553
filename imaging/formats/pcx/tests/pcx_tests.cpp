// PCX: PIL as the independent reader and writer, the run-length coder's
// edge cases, planes and palettes, truncation and bad headers.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;
using Rastergem::RGBQuad;

namespace {

// Checks the PCX reader, writer and row interfaces against PIL and against byte streams spelled
// out by hand. ReadPcx wraps the whole-image read and gathers size, pixels, palette and error code
// in an Img. Header builds the 128 bytes to which a test appends coded data, and Palette supplies
// the colours that 8-bit writes need. The PIL tests exchange files through temporary paths in both
// directions, while the others compare exact coded bytes, decoded pixels or error codes.
class Pcx : public FormatTest {};

Img ReadPcx(const Bytes& f, uint32_t depth, uint32_t flags = 0)
{
    Img r;
    Source s(f);
    void* p = _rg6_ReadPCX(&s.io, &r.w, &r.h, depth, r.pal.data(), flags);
    // The size is computed after the call because r.w and r.h are set by it. Flag 8 also changes
    // the row length, so that bit is passed on to RowBytes.
    r.Take(p, RowBytes(r.w, depth, flags & 8) * r.h);
    return r;
}

// A header: bits per plane, planes, width, height, bytes per line.
Bytes Header(uint8_t bits, uint8_t planes, uint16_t w, uint16_t h, uint16_t bpl, uint8_t version = 5)
{
    // Bytes 4 to 7 stay 0, so the image starts at column 0 and row 0, and the fields at 8 and 10
    // hold the last column and row, low byte first. A width of 400 stores 399 as 0x8F, 0x01.
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = version;
    b[2] = 1;
    b[3] = bits;
    b[8] = uint8_t(w - 1), b[9] = uint8_t((w - 1) >> 8);
    b[10] = uint8_t(h - 1), b[11] = uint8_t((h - 1) >> 8);
    b[65] = planes;
    b[66] = uint8_t(bpl), b[67] = uint8_t(bpl >> 8);
    return b;
}

std::vector<RGBQuad> Palette()
{
    std::vector<RGBQuad> p(256);
    // The fields run blue, green, red. Entry 100 is 44, 100, 155, since 300 wraps to 44 in a byte.
    for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i * 3), uint8_t(i), uint8_t(255 - i), 0};
    return p;
}

}  // namespace

TEST_F(Pcx, ReadsWhatPilWrites)
{
    const std::string dir = TempPath("");
    // 200, 201 and 255 have their top two bits set, so even a single one of them has to sit behind
    // a count byte. The odd width 29 makes PIL pad its lines to 30 bytes, and the reader must drop
    // that byte again.
    const std::string out = Python(
        "from PIL import Image\n"
        "import random\n"
        "random.seed(3)\n"
        "w,h=29,9\n"
        "rgb=Image.frombytes('RGB',(w,h),bytes(random.choice((0,200,201,255)) for i in range(w*h*3)))\n"
        "p=Image.frombytes('P',(w,h),bytes(random.randrange(256) for i in range(w*h)))\n"
        "p.putpalette([c for i in range(256) for c in (i,(i*7)%256,255-i)])\n"
        "one=Image.frombytes('1',(w,h),bytes(random.randrange(256) for i in range((w+7)//8*h)))\n"
        "rgb.save('" + dir + "rgb.pcx'); p.save('" + dir + "p.pcx'); one.save('" + dir + "one.pcx')\n"
        "print(rgb.tobytes().hex()); print(p.tobytes().hex()); print(one.tobytes().hex())\n"
        "print(one.convert('L').tobytes().hex())\n");
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    Img r = ReadPcx(Load(dir + "rgb.pcx"), 24);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Hex(r.px), lines[0]);
    r = ReadPcx(Load(dir + "p.pcx"), 8);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Hex(r.px), lines[1]);
    // PIL was given (i, i*7 % 256, 255-i), so entry 10 is 10, 70, 245.
    EXPECT_EQ(r.pal[10].green, 70);
    EXPECT_EQ(r.pal[10].blue, 245);
    r = ReadPcx(Load(dir + "one.pcx"), 1);
    EXPECT_EQ(Hex(r.px), lines[2]);
    r = ReadPcx(Load(dir + "one.pcx"), 8);
    std::string grey;
    // Only zero against nonzero is compared, because PIL's grey image has 255 for a set pixel
    // whatever nonzero index the 8-bit read delivers.
    for (uint8_t v : r.px) grey += v ? "ff" : "00";
    EXPECT_EQ(grey, lines[3]);
    uint32_t w, h, d;
    RGResolution res{};
    const Bytes f = Load(dir + "rgb.pcx");
    Source s(f);
    ASSERT_TRUE(_rg6_GetPCXDims(&s.io, &w, &h, &d, &res));
    EXPECT_EQ(d, 24u);
    EXPECT_EQ(w, 29u);
}

TEST_F(Pcx, PilReadsWhatWeWrite)
{
    const uint32_t w = 21, h = 6;
    const auto pal = Palette();
    const Bytes rgb = Noise(size_t(w) * h * 3, 4, 1), idx = Noise(size_t(w) * h, 256, 2);
    Bytes rgbScaled = rgb;
    // Values 0, 1, 2, 3 become 0, 85, 170, 255; of these just 255 needs a count byte when it
    // stands alone.
    for (auto& v : rgbScaled) v = uint8_t(v * 85);
    for (int depth : {24, 8}) {
        Dest d;
        const Bytes& px = depth == 24 ? rgbScaled : idx;
        const uint32_t size = _rg6_WritePCX(&d.io, px.data(), w, h, depth, w * (depth / 8), pal.data(), nullptr, 0);
        EXPECT_EQ(size, d.io.HighWater());
        const Bytes file = d.Contents();
        Save(TempPath("ours.pcx"), file);
        const std::string out = Python("from PIL import Image\nim=Image.open('" + TempPath("ours.pcx") +
                                       "')\nprint(im.mode, im.tobytes().hex())");
        EXPECT_EQ(out, std::string(depth == 24 ? "RGB " : "P ") + Hex(px) + "\n");
        EXPECT_EQ(Hex(ReadPcx(file, depth).px), Hex(px));
    }
}

TEST_F(Pcx, CoderAndDecoderEdgeCases)
{
    // A 3-wide 8-bit image: bytes per line 4, the fourth byte 0.
    const auto pal = Palette();
    Dest d;
    const Bytes three = {0xC0, 5, 5};
    _rg6_WritePCX(&d.io, three.data(), 3, 1, 8, 3, pal.data(), nullptr, 1);
    Bytes f = d.Contents();
    EXPECT_EQ(f[66], 4);
    // Write flag 1 ends up as 2 in header byte 68, the value PCX uses for a grey palette.
    EXPECT_EQ(f[68], 2);
    // The last 769 bytes are the 0x0C marker and 256 three-byte colours. Between header and
    // palette, 0xC0 looks like a count byte and becomes c1 c0, the two 5s become c2 05, and 00 is
    // the padding.
    EXPECT_EQ(Hex(Bytes(f.begin() + 128, f.end() - 769)), "c1c0c20500");
    // 64 bytes of 5: 0xFF 0x05, then 0x05.
    Dest d2;
    // A count has six bits and ends at 63, so the 64th byte starts anew and, being below 0xC0, is
    // stored bare.
    const Bytes run(64, 5);
    _rg6_WritePCX(&d2.io, run.data(), 64, 1, 8, 64, pal.data(), nullptr, 0);
    f = d2.Contents();
    EXPECT_EQ(Hex(Bytes(f.begin() + 128, f.end() - 769)), "ff0505");
    // A run 0xC5 0x20 in the last 3 bytes of a line fills them and drops the rest.
    f = Header(8, 1, 4, 2, 4);
    f.insert(f.end(), {1, 0xC5, 0x20, 7, 8, 9, 10});
    Img r = ReadPcx(f, 8);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Hex(r.px), "01202020" "0708090a");
    // No 0x0C marker: the grey ramp.
    EXPECT_EQ(r.pal[9].red, 9);
    // A truncated file: full size, zeros, no error.
    f = Header(8, 1, 4, 3, 4);
    f.insert(f.end(), {1, 2});
    r = ReadPcx(f, 8);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Hex(r.px), "010200000000000000000000");
    // 16-colour EGA: four planes of one bit, colours from the header palette.
    f = Header(1, 4, 2, 1, 2);
    // The header palette starts at byte 16 with red, green, blue triples; colour i is (16i, 1, 2).
    for (int i = 0; i < 16; ++i) f[16 + i * 3] = uint8_t(i * 16), f[17 + i * 3] = 1, f[18 + i * 3] = 2;
    // Pixel 0 = planes 0 and 2 set (5); pixel 1 = plane 3 set (8).
    f.insert(f.end(), {0x80, 0, 0, 0, 0x80, 0, 0x40, 0});
    r = ReadPcx(f, 24);
    // With two bytes per plane line, plane n supplies bit n of the index: 1 + 4 = 5 gives red
    // 0x50, and 8 gives red 0x80.
    EXPECT_EQ(Hex(r.px), "500102" "800102");
    // A 24-bit file through the line reader with a palette: 28.
    f = Header(8, 3, 2, 1, 2);
    f.insert(f.end(), 6, 1);
    Source s(f);
    std::vector<RGBQuad> p(256);
    uint32_t w, h;
    EXPECT_EQ(_rg6_InitReadPCXLines(&s.io, &w, &h, p.data()), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 28u);
}

TEST_F(Pcx, LineInterfacesAndDib)
{
    const auto pal = Palette();
    Dest d;
    RGPcxWriter wr = _rg6_InitWritePCXLines(&d.io, 5, 2, 24, nullptr, 8);
    ASSERT_NE(wr, nullptr);
    // Flag 8 makes the writer take rows as B,G,R, so the plain read below returns 1, 2, 3 as 03 02
    // 01.
    const Bytes row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_TRUE(_rg6_WriteNextPCXLine(wr, row.data()));
    EXPECT_TRUE(_rg6_WriteNextPCXLine(wr, row.data()));
    EXPECT_FALSE(_rg6_WriteNextPCXLine(wr, row.data()));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyWritePCXLines(wr));
    const Bytes f = d.Contents();
    Source s(f);
    // index starts at 9 so that the 0 seen after the first row must have been stored by the call.
    uint32_t w = 0, h = 0, index = 9;
    RGPcxReader rd = _rg6_InitReadPCXLines(&s.io, &w, &h, nullptr);
    ASSERT_NE(rd, nullptr);
    Bytes out(15);
    EXPECT_TRUE(_rg6_ReadNextPCXLine(rd, out.data(), &index));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(Hex(out), "030201060504090807" "0c0b0a0f0e0d");
    EXPECT_TRUE(_rg6_ReadNextPCXLine(rd, out.data(), &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(_rg6_ReadNextPCXLine(rd, out.data(), &index));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyReadPCXLines(rd));
    // Packed DIB: bottom-up, B,G,R, rows of 16 bytes.
    Source s2(f);
    void* dib = _rg6_ReadPCX(&s2.io, &w, &h, 24, nullptr, 2);
    ASSERT_NE(dib, nullptr);
    const auto* b = static_cast<const uint8_t*>(dib);
    EXPECT_EQ(b[14], 24);
    // A 24-bit DIB has no colour table, so pixels follow the 40-byte header directly.
    EXPECT_EQ(Hex(Bytes(b + 40, b + 46)), "010203040506");
    // The returned block belongs to the caller, who has to free it.
    Rastergem::plat::GlobalFreeBlock(dib);
}

TEST_F(Pcx, BadHeadersGive22)
{
    // Depth is bits per plane times planes, so 8 bits with 0 or 8 planes gives 0 or 64. The
    // 65535-square case has a consistent header and fails on size instead, at about 12.9 billion
    // bytes of pixels.
    struct Case {
        const char* what;
        Bytes file;
        uint32_t code;
    } cases[] = {
        {"short", Bytes(50, 10), 22},
        {"manufacturer", [] { Bytes b = Header(8, 1, 4, 4, 4); b[0] = 9; return b; }(), 22},
        {"version 4", Header(8, 1, 4, 4, 4, 4), 22},
        {"depth 0", Header(8, 0, 4, 4, 4), 22},
        {"depth 64", Header(8, 8, 4, 4, 4), 22},
        {"lines too short for the width", Header(8, 1, 400, 4, 4), 22},
        {"xmax below xmin", [] { Bytes b = Header(8, 1, 4, 4, 4); b[4] = 9; return b; }(), 22},
        {"too large", Header(8, 3, 65535, 65535, 65535), 1},
        {"bad depth asked", Header(8, 1, 4, 4, 4), 5},
    };
    for (const Case& c : cases) {
        // One case asks for 16 bits from a good header; the others ask for 24, so their code comes
        // from the file.
        const Img r = ReadPcx(c.file, std::string(c.what) == "bad depth asked" ? 16 : 24);
        EXPECT_EQ(r.code, c.code) << c.what;
    }
}
