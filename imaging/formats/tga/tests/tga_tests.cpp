// TGA: PIL as the independent reader and writer (raw and run-length, both
// origins), the decoder's edge cases, the writer's layout and bad input.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;
using Rastergem::RGBQuad;

namespace {

// Tests the TGA exports with files made by PIL, files built byte by byte and files written by the
// library itself. Header and ReadTga are the two helpers: one makes the 18 fixed bytes to which a
// test adds map and pixel data, the other reads a file into an Img with pixels, palette and error
// code. Pixels are mostly compared as hex strings with the top row first, whatever the row order
// in the file. The line writer is used in its required order of open, rows, destroy.
class Tga : public FormatTest {};

// The byte count is worked out after the call because the call fills in r.w and r.h. Flag 2 is not
// catered for, since a DIB has a header in front, so the DIB test calls the export directly.
Img ReadTga(const Bytes& f, uint32_t depth, uint32_t flags = 0)
{
    Img r;
    Source s(f);
    void* p = _rg6_ReadTGA(&s.io, &r.w, &r.h, depth, r.pal.data(), flags);
    r.Take(p, RowBytes(r.w, depth, flags & 8) * r.h);
    return r;
}

Bytes Header(uint8_t type, uint8_t depth, uint16_t w, uint16_t h, uint8_t desc, uint8_t mapType = 0,
             uint16_t mapLen = 0, uint8_t mapBits = 0)
{
    // The ID length, first map index and image origin are fixed at 0, and 16-bit fields have their
    // low byte first. A test that wants a map thus adds its entries directly after these 18 bytes.
    return {0, mapType, type, 0, 0, uint8_t(mapLen), uint8_t(mapLen >> 8), mapBits, 0, 0, 0, 0,
            uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), depth, desc};
}

}  // namespace

TEST_F(Tga, ReadsWhatPilWritesRawAndRle)
{
    const std::string dir = TempPath("");
    const std::string out = Python(
        "from PIL import Image\n"
        "import random\n"
        "random.seed(2)\n"
        "w,h=23,11\n"
        "rgb=Image.frombytes('RGB',(w,h),bytes(random.randrange(256) if (i//3)%4 else 77 for i in range(w*h*3)))\n"
        "rgba=Image.frombytes('RGBA',(w,h),bytes(random.randrange(256) for i in range(w*h*4)))\n"
        "l=Image.frombytes('L',(w,h),bytes((i*5)%256 for i in range(w*h)))\n"
        "for rle in (False, True):\n"
        "  for orient in (1, -1):\n"
        "    for name,im in (('rgb',rgb),('rgba',rgba),('l',l)):\n"
        "      im.save('" + dir + "%s_%d_%d.tga'%(name,rle,orient), rle=rle, orientation=orient)\n"
        "print(rgb.tobytes().hex()); print(rgba.tobytes().hex()); print(l.tobytes().hex())\n");
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    for (int rle = 0; rle < 2; ++rle)
        for (int orient : {1, -1}) {
            // Python's %d prints False and True as 0 and 1, so the suffixes run from _0_1.tga to
            // _1_-1.tga.
            const std::string suffix = "_" + std::to_string(rle) + "_" + std::to_string(orient) + ".tga";
            Img r = ReadTga(Load(dir + "rgb" + suffix), 24);
            EXPECT_EQ(r.code, 0u);
            EXPECT_EQ(Hex(r.px), lines[0]) << suffix;
            r = ReadTga(Load(dir + "rgba" + suffix), 32);
            EXPECT_EQ(Hex(r.px), lines[1]) << suffix;
            r = ReadTga(Load(dir + "l" + suffix), 8);
            EXPECT_EQ(r.code, 0u) << suffix;
            EXPECT_EQ(Hex(r.px), lines[2]) << suffix;
            // PIL's grey files have no map, so the reader supplies a grey ramp with alpha 255.
            EXPECT_EQ(r.pal[200].red, 200);
            EXPECT_EQ(r.pal[200].reserved, 255);
        }
}

TEST_F(Tga, PilReadsWhatWeWrite)
{
    const uint32_t w = 19, h = 7;
    const Bytes rgb = Noise(size_t(w) * h * 3, 256, 4), rgba = Noise(size_t(w) * h * 4, 256, 5);
    const Bytes idx = Noise(size_t(w) * h, 256, 6);
    std::vector<RGBQuad> pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    struct Case {
        const Bytes* px;
        uint32_t depth;
        const char* mode;
    } cases[] = {{&rgb, 24, "RGB"}, {&rgba, 32, "RGBA"}, {&idx, 8, "P"}};
    for (const Case& c : cases) {
        Dest d;
        const uint32_t size = _rg6_WriteTGA(&d.io, c.px->data(), w, h, c.depth, w * (c.depth / 8), pal.data(), 0, 0);
        EXPECT_EQ(size, d.io.HighWater());
        const Bytes f = d.Contents();
        // 18 + 768 + 133 + 495 + 26 = 1440 bytes: header, map, pixels, extension area and footer.
        if (c.depth == 8) EXPECT_EQ(f.size(), 18u + 768 + w * h + 495 + 26);
        // The signature ends with a zero byte, which is why the range stops one short of the end.
        EXPECT_EQ(std::string(f.end() - 18, f.end() - 1), "TRUEVISION-XFILE.");
        Save(TempPath("ours.tga"), f);
        const std::string out = Python("from PIL import Image\nim=Image.open('" + TempPath("ours.tga") +
                                       "')\nprint(im.mode, im.size, im.tobytes().hex())\n"
                                       "print(bytes(im.getpalette()[:6]).hex() if im.mode=='P' else '')");
        // Palette entries are blue, green, red: entry 1 is {1, 254, 0}, which PIL shows as 00fe01
        // after 00ff00 for entry 0.
        EXPECT_EQ(out, std::string(c.mode) + " (19, 7) " + Hex(*c.px) + "\n" + (c.depth == 8 ? "00ff0000fe01" : "") +
                           "\n");
        EXPECT_EQ(Hex(ReadTga(f, c.depth).px), Hex(*c.px));
    }
}

TEST_F(Tga, DecoderEdgeCases)
{
    // 16-bit 0x7FFF, bottom origin: the file's last row is returned first.
    Bytes f = Header(2, 16, 1, 2, 0);
    // The second pixel is 0x7C00, red alone. Five bits are moved to the top of the byte, so full
    // red is f8, not ff.
    f.insert(f.end(), {0xFF, 0x7F, 0x00, 0x7C});
    Img r = ReadTga(f, 24);
    EXPECT_EQ(Hex(r.px), "f80000" "f8f8f8");
    // A run of 128 pixels (0xFF) spanning two rows of 100, then a raw packet of the rest.
    f = Header(10, 24, 100, 2, 0x20);
    // The low seven bits hold the count less one: 0xFF is a run of 128 and the 71 below means 72
    // raw pixels, together the 200 of the image. Pixel 127 is therefore the run's last one, in
    // column 27 of the second row.
    f.insert(f.end(), {0xFF, 1, 2, 3});
    f.push_back(71);
    for (int i = 0; i < 72; ++i) f.insert(f.end(), {4, 5, 6});
    r = ReadTga(f, 24);
    ASSERT_EQ(r.code, 0u);
    EXPECT_EQ(r.px[0], 3);
    EXPECT_EQ(r.px[127 * 3], 3);
    EXPECT_EQ(r.px[128 * 3], 6);
    EXPECT_EQ(r.px[199 * 3 + 2], 4);
    // Colour-mapped at depth 32: the map's colour and alpha.
    f = Header(1, 8, 2, 1, 0x20, 1, 2, 32);
    // Two map entries as blue, green, red, alpha, then the indices 1 and 0. Index 1 is 50, 60, 70,
    // 80 and comes out as 463c3250.
    f.insert(f.end(), {10, 20, 30, 40, 50, 60, 70, 80, 1, 0});
    r = ReadTga(f, 32);
    EXPECT_EQ(Hex(r.px), "463c3250" "1e140a28");
    // The palette query: count first + length, the rest copies of entry 0.
    {
        Source s(f);
        uint32_t count = 0;
        std::vector<RGBQuad> pal(256);
        ASSERT_TRUE(_rg6_GetTGAPalette(&s.io, &count, pal.data()));
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(pal[1].red, 70);
        EXPECT_EQ(pal[1].reserved, 80);
        EXPECT_EQ(pal[200].red, 30);
    }
    // Grey without a map at depth 8: the ramp with alpha 255; a packed DIB at depth 24.
    f = Header(3, 8, 3, 1, 0x20);
    f.insert(f.end(), {0, 128, 255});
    r = ReadTga(f, 8);
    EXPECT_EQ(Hex(r.px), "0080ff");
    EXPECT_EQ(r.pal[128].green, 128);
    Source s(f);
    uint32_t w, h;
    void* dib = _rg6_ReadTGA(&s.io, &w, &h, 24, nullptr, 2);
    ASSERT_NE(dib, nullptr);
    const auto* b = static_cast<const uint8_t*>(dib);
    EXPECT_EQ(b[14], 24);
    // The pixels follow the 40-byte header. Three pixels take 9 bytes and the row is padded to 12,
    // hence the three zero bytes at the end.
    EXPECT_EQ(Hex(Bytes(b + 40, b + 52)), "000000808080ffffff000000");
    Rastergem::plat::GlobalFreeBlock(dib);
}

TEST_F(Tga, LineWriterAndRefusals)
{
    Dest d;
    const Bytes row = {1, 2, 3, 4, 5, 6};
    // Flag 8 says that the rows are already blue first, so 1, 2, 3 goes into the file as it is and
    // reads back as 030201.
    RGTgaWriter t = _rg6_InitWriteTGALines(&d.io, 2, 2, 24, nullptr, 8);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(_rg6_WriteNextTGALine(t, row.data()));
    EXPECT_TRUE(_rg6_WriteNextTGALine(t, row.data()));
    EXPECT_FALSE(_rg6_WriteNextTGALine(t, row.data()));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyWriteTGALines(t));
    // The first call released the handle, so the second no longer finds it.
    EXPECT_FALSE(_rg6_DestroyWriteTGALines(t));
    const Bytes f = d.Contents();
    EXPECT_EQ(f.size(), 18u + 12 + 495 + 26);
    EXPECT_EQ(Hex(ReadTga(f, 24).px), "030201060504030201060504");

    EXPECT_EQ(_rg6_InitWriteTGALines(&d.io, 2, 2, 8, nullptr, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_WriteTGA(&d.io, row.data(), 0, 2, 24, 6, nullptr, 0, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST_F(Tga, BadInputGivesCodes)
{
    // Ten runs of 128 make 1280 of the 90000 pixels: four full rows and 80 pixels of the fifth.
    const Bytes rle = [] {
        Bytes f = Header(10, 24, 300, 300, 0);
        for (int i = 0; i < 10; ++i) f.insert(f.end(), {0xFF, 1, 2, 3});
        return f;
    }();
    // Each file must give exactly the listed code. The last one would need 65535 x 65535 x 4 =
    // 17179344900 bytes, so it fails when the result is allocated, before a pixel is read.
    struct Case {
        const char* what;
        Bytes file;
        uint32_t depth;
        uint32_t code;
    } cases[] = {
        {"empty (an empty memory source is not valid)", {}, 24, 38},
        {"short header", Bytes(10, 0), 24, 3},
        {"type 0", Header(0, 24, 1, 1, 0), 24, 32},
        {"type 4", Header(4, 24, 1, 1, 0), 24, 32},
        {"depth 40", Header(2, 40, 1, 1, 0), 24, 32},
        {"depth 12", Header(2, 12, 1, 1, 0), 24, 32},
        {"zero width", Header(2, 24, 0, 5, 0), 24, 32},
        {"mapped without map", Header(1, 8, 1, 1, 0), 24, 32},
        {"rgb at depth 8", Header(2, 24, 1, 1, 0), 8, 28},
        {"depth 16 asked", Header(2, 24, 1, 1, 0), 16, 5},
        {"rle overrun of the data", rle, 24, 3},
        {"pixels missing", Header(2, 32, 2000, 2000, 0), 32, 3},
        {"too large to hold", Header(2, 32, 65535, 65535, 0), 32, 1},
    };
    for (const Case& c : cases) {
        const Img r = ReadTga(c.file, c.depth);
        EXPECT_EQ(r.code, c.code) << c.what;
    }
    // A colour map of 255-bit entries (found by fuzzing: the entry overran its buffer) reads as black.
    Bytes wide = Header(1, 8, 1, 1, 0x20, 1, 1, 255);
    // 255 bits round up to 32 bytes, so this is the one whole map entry, and the byte after it is
    // the pixel's index.
    wide.insert(wide.end(), 32, 0xEE);
    wide.push_back(0);
    const Img w = ReadTga(wide, 24);
    EXPECT_EQ(w.code, 0u);
    EXPECT_EQ(Hex(w.px), "000000");
    // A cut file still gives the rows read so far.
    const Img r = ReadTga(rle, 24);
    // The buffer has its full size although the data ran out early.
    ASSERT_EQ(r.px.size(), 300u * 300 * 3);
    EXPECT_EQ(r.px[299 * 900], 3);  // the file's first row is the image's last
}
