// GIF: byte-exact encoder cases, round trips, PIL as the independent reader
// and writer (frames, disposal, transparency, interlace), the renderer and
// bad input.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>

#include "core/platform.h"
#include "core/tests/progress_probe.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;
using Rastergem::RGBQuad;

namespace {

class Gif : public FormatTest {};

// Blue falls, green climbs by 7 and wraps at 256, and red equals the index, so a looked-up red
// value names its own entry. Entry 40 is blue 215, green 280 - 256 = 24, red 40.
std::vector<RGBQuad> TestPalette()
{
    std::vector<RGBQuad> p(256);
    for (int i = 0; i < 256; ++i) p[i] = {uint8_t(255 - i), uint8_t(i * 7), uint8_t(i), 0};
    return p;
}

// Pixels go in as one byte each with a stride of w, whatever bpp is; bpp sets the colour table to
// 2^bpp entries of 3 bytes. A transparent value of -1 leaves out the graphic control block, and
// the fixed offsets used in the cases below depend on that.
Bytes WriteGif(const Bytes& px, uint32_t w, uint32_t h, uint32_t bpp, int32_t transparent = -1, uint32_t flags = 0)
{
    Dest d;
    const auto pal = TestPalette();
    const uint32_t size = _rg6_WriteGIF(&d.io, px.data(), w, h, w, 0, transparent, bpp, pal.data(), flags);
    // EXPECT and not ASSERT: the fatal gtest macros return without a value, which does not compile
    // in a function that returns Bytes.
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(size, d.io.HighWater());
    return d.Contents();
}

struct Read : Img {
    uint32_t transparent = 0;
};

Read ReadGif(const Bytes& file, uint32_t flags = 0)
{
    Read r;
    Source s(file);
    void* p = _rg6_ReadGIF(&s.io, &r.w, &r.h, &r.transparent, r.pal.data(), flags);
    // The byte count is worked out after the read because that call fills w and h. With flag 8 the
    // rows are padded to a multiple of 4 bytes, so a 3 x 2 image takes 4 * 2 = 8 bytes instead of
    // 6.
    r.Take(p, RowBytes(r.w, 8, flags & 8) * r.h);
    return r;
}

// Sub-block lengths of the first image's data (after the minimum code size byte).
std::vector<int> SubBlocks(const Bytes& f, size_t dataStart)
{
    std::vector<int> out;
    // Each step jumps over a length byte and its data: 02 44 01 00 yields the single length 2 and
    // stops at the 00 terminator. The size test ends the walk for a file that is cut before its
    // terminator.
    for (size_t i = dataStart; i < f.size() && f[i]; i += f[i] + 1) out.push_back(f[i]);
    return out;
}

}  // namespace

// ---- Encoder bytes ----

TEST_F(Gif, OnePixelImageHasTheExactCodes)
{
    const Bytes f = WriteGif({0}, 1, 1, 2);
    // Signature 6, screen descriptor 7, four table entries 12, image descriptor 10, minimum code
    // size 1, one sub-block 1 + 2, block terminator 1, trailer 1: 41 bytes.
    ASSERT_EQ(f.size(), 6u + 7 + 12 + 10 + 1 + 3 + 1 + 1);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
    EXPECT_EQ(f[10], 0x91);  // 0x80 | (1 << 4) | 1
    // Minimum code size 2, a block of two bytes (44 01), terminator, trailer. Codes are 3 bits
    // wide and packed from the low bit: 44 01 holds 4 (clear), 0 (the pixel) and 5 (end).
    EXPECT_EQ(Hex(Bytes(f.end() - 6, f.end())), "02024401003b");
}

TEST_F(Gif, HeaderVersionPackedByteAndGraphicControl)
{
    const Bytes a = WriteGif({0, 1, 2, 3}, 2, 2, 8, -1);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 6), "GIF87a");
    // 0x80 announces the global table, 7 << 4 is the colour resolution and the low 7 stands for
    // 2^(7 + 1) = 256 entries.
    EXPECT_EQ(a[10], 0xF7);
    // Transparent index 0 is the edge case here: it is a real index, and -1 is what means none. An
    // encoder that tested for non-zero would drop the control block and keep the 87a version.
    const Bytes b = WriteGif({0, 1}, 2, 1, 1, 0);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    EXPECT_EQ(b[10], 0x80);
    const size_t gce = 13 + 6;
    // Extension 21, label f9, 4 bytes of content, flags 01 (a transparent index is given), delay 0
    // in two bytes, index 0, terminator.
    EXPECT_EQ(Hex(Bytes(b.begin() + gce, b.begin() + gce + 8)), "21f9040100000000");
}

TEST_F(Gif, LargeNoiseUsesClearCodesAnd254ByteBlocksAndRoundTrips)
{
    const uint32_t w = 300, h = 200;
    // LZW codes end at 12 bits, so the code table holds at most 4096 entries. Noise hardly
    // compresses, and 60000 pixels of it run well past that point, so the round trip covers a full
    // table and the growth of the code width before it.
    const Bytes px = Noise(size_t(w) * h, 256, 7);
    const Bytes f = WriteGif(px, w, h, 8);
    // Screen descriptor end, 256 table entries, image descriptor and the minimum code size byte:
    // the first sub-block's length byte is at 792.
    const size_t data = 13 + 768 + 10 + 1;
    const auto blocks = SubBlocks(f, data);
    ASSERT_GT(blocks.size(), 2u);
    // The encoder cuts its data into blocks of 254 bytes, one less than the format allows. The
    // last block is left out of the loop because it holds whatever remains.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i], 254);
    EXPECT_LE(blocks.back(), 254);
    const Read r = ReadGif(f);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
    EXPECT_TRUE(r.px == px);
}

TEST_F(Gif, InterlacedRowOrderOfWriterAndReader)
{
    // Height 3: rows 0, 2, 1; height 8: 0, 4, 2, 6, 1, 3, 5, 7. Each row of one colour, so the
    // uninterlaced order of a written file shows which row came when.
    for (uint32_t h : {1u, 2u, 3u, 4u, 5u, 8u, 13u}) {
        Bytes px;
        for (uint32_t y = 0; y < h; ++y) px.insert(px.end(), 4, uint8_t(y));
        // Flag 16 asks for interlacing. The tallest image has 13 rows, so its highest index, 12,
        // still fits the 4 bits per pixel.
        const Bytes f = WriteGif(px, 4, h, 4, -1, 16);
        // A 16-entry table takes 48 bytes, so the image descriptor starts at 61 and its packed
        // byte, with the interlace bit 0x40, is 9 further on. A graphic control block would move
        // this by 8.
        EXPECT_EQ(f[13 + 48 + 9] & 0x40, 0x40);
        const Read r = ReadGif(f);
        EXPECT_EQ(r.code, 0u);
        EXPECT_TRUE(r.px == px) << "height " << h;
        // PIL decodes the interlaced file to the same rows.
        Save(TempPath("il.gif"), f);
        const std::string out = Python("from PIL import Image\nim=Image.open('" + TempPath("il.gif") +
                                       "')\nprint(bytes(im.tobytes()).hex())");
        EXPECT_EQ(out, Hex(px) + "\n") << "height " << h;
        // Read as if not interlaced, the rows show the order in which they were written.
        Bytes plain = f;
        // Only the interlace bit is cleared; the compressed data stays as it is, so the reader
        // puts the rows down in file order.
        plain[13 + 48 + 9] &= 0xBF;
        std::string order;
        for (uint32_t y = 0; y < h; ++y) order += char('a' + ReadGif(plain).px[y * 4]);
        // Indexed by height. For 5 the passes give row 0, then 4, then 2, then 1 and 3: "aecbd".
        // The empty strings stand at heights the loop does not use, and the h <= 8 test keeps
        // height 13 from reading past the array.
        const char* expected[] = {"", "a", "ab", "acb", "acbd", "aecbd", "", "", "aecgbdfh"};
        if (h <= 8) EXPECT_EQ(order, expected[h]) << "height " << h;
    }
}

TEST_F(Gif, BottomUpSourceRowsAndDibAndPaddedReads)
{
    const Bytes px = {1, 2, 3, 4, 5, 6};  // 3 x 2, bottom row first
    // Flag 4 says that the first source row is the bottom one, so the file must start with 4 5 6,
    // as a GIF is stored from the top.
    const Bytes f = WriteGif(px, 3, 2, 3, -1, 4);
    Read r = ReadGif(f);
    EXPECT_EQ(Hex(r.px), "040506010203");
    r = ReadGif(f, 8);
    EXPECT_EQ(Hex(r.px), "04050600010203" "00");
    Source s(f);
    uint32_t w = 0, h = 0;
    // Flag 2 returns a packed DIB instead of bare pixels, and the transparent and palette pointers
    // may then be null. The pixels start at 40 + 256 * 4 = 1064, after the header and a full
    // table.
    void* dib = _rg6_ReadGIF(&s.io, &w, &h, nullptr, nullptr, 2);
    ASSERT_NE(dib, nullptr);
    const auto* b = static_cast<const uint8_t*>(dib);
    EXPECT_EQ(b[0], 40);
    EXPECT_EQ(b[14], 8);
    EXPECT_EQ(Hex(Bytes(b + 1064, b + 1072)), "0102030004050600");  // bottom-up rows
    const auto* pal = reinterpret_cast<const RGBQuad*>(b + 40);
    EXPECT_EQ(pal[3].red, TestPalette()[3].red);
    // The palette went in with reserved 0; the reader sets it to 255 for an opaque entry.
    EXPECT_EQ(pal[3].reserved, 255);
    // The DIB belongs to the caller. b and pal point into it, so every look at them has to come
    // before this line.
    Rastergem::plat::GlobalFreeBlock(dib);
    Source s2(f);
    // A DIB already fixes its own row padding; asking for flag 8 on top of flag 2 is refused with
    // code 5.
    EXPECT_EQ(_rg6_ReadGIF(&s2.io, &w, &h, nullptr, nullptr, 2 | 8), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// ---- PIL as judge ----

TEST_F(Gif, PilReadsWhatWeWriteIncludingAnimation)
{
    const uint32_t w = 37, h = 23;
    const Bytes px = Noise(size_t(w) * h, 16, 3);
    // Marking index 5 as transparent must not alter the pixel data, so PIL has to report the index
    // and still return the same bytes.
    Save(TempPath("w.gif"), WriteGif(px, w, h, 4, 5));
    std::string out = Python("from PIL import Image\nim=Image.open('" + TempPath("w.gif") +
                             "')\nprint(im.size, im.info.get('transparency'), bytes(im.tobytes()).hex())");
    EXPECT_EQ(out, "(37, 23) 5 " + Hex(px) + "\n");

    // Three frames: global table, a local table with flag 64, positions, delays, disposal, loop 3.
    Dest d;
    const auto pal = TestPalette();
    // Every local entry has red 7, while the global table's entry 0 has red 0. That difference is
    // what shows below which table a frame was given.
    std::vector<RGBQuad> local(256, RGBQuad{9, 8, 7, 0});
    RGGifWriter gw = _rg6_InitWriteMultiframedGIF(&d.io, 20, 10, 8, pal.data(), 0, -1, 3, 0);
    ASSERT_NE(gw, nullptr);
    const Bytes f0 = Noise(200, 256, 1), f1 = Noise(12, 256, 2), f2 = Noise(6, 256, 3);
    // After the stride come left, top, delay, transparent index, bits per pixel, table, disposal
    // and flags. The delay is in hundredths of a second, so 10 shows up in PIL as 100 ms.
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, f0.data(), 20, 10, 20, 0, 0, 10, -1, 8, pal.data(), 1, 0));
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, f1.data(), 4, 3, 4, 5, 6, 20, 7, 8, local.data(), 2, 64));
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, f2.data(), 3, 2, 3, 16, 7, 30, -1, 8, pal.data(), 3, 16));
    // The writer is closed before the bytes are taken from d; the other animated cases keep the
    // same order.
    EXPECT_TRUE(_rg6_DestroyMultiGIF(gw));
    Save(TempPath("anim.gif"), d.Contents());
    // The script reads im.tile without loading any pixels after the seek, because PIL empties that
    // list once a frame is loaded. The box is left, top, right, bottom: 4 x 3 at (5, 6) gives (5,
    // 6, 9, 9).
    out = Python("from PIL import Image\nim=Image.open('" + TempPath("anim.gif") +
                 "')\nprint(im.n_frames, im.info.get('loop'))\n"
                 "for i in range(im.n_frames):\n"
                 "  im.seek(i)\n"
                 "  print(im.tile[0][1], im.info.get('duration'), im.disposal_method)\n");
    EXPECT_EQ(out,
              "3 3\n(0, 0, 20, 10) 100 1\n(5, 6, 9, 9) 200 2\n(16, 7, 19, 9) 300 3\n");

    // Our reader gives every frame back as written.
    const Bytes written = d.Contents();
    Source s(written);
    uint32_t count = 0, sw = 0, sh = 0, loops = 0, bg = 0, reserved = 0;
    std::vector<RGBQuad> gpal(256);
    // The frames themselves are not returned here. The library keeps them, and _rg6_GetGIFFrame
    // reaches them by index without a handle until _rg6_ClearGIFFrames drops them.
    ASSERT_TRUE(_rg6_ReadMultiFrameGIF(&s.io, &count, &sw, &sh, &loops, &bg, &reserved, gpal.data()))
        << _rg6_GetLastError();
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(_rg6_GetGIFFrameCount(), 3u);
    EXPECT_EQ(loops, 3u);
    EXPECT_EQ(reserved, 0xFFFFFFFFu);
    const Bytes* frames[] = {&f0, &f1, &f2};
    // Width, height, left, top and delay of each frame, as passed to _rg6_AddGIFFrame.
    const uint32_t dims[3][5] = {{20, 10, 0, 0, 10}, {4, 3, 5, 6, 20}, {3, 2, 16, 7, 30}};
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t* p = nullptr;
        uint32_t fw, fh, l, t, delay, disp, ui, lp, ti, il;
        std::vector<RGBQuad> fpal(256);
        ASSERT_TRUE(_rg6_GetGIFFrame(i, &p, &fw, &fh, &l, &t, &delay, &disp, &ui, &lp, &ti, &il, fpal.data()));
        EXPECT_EQ(fw, dims[i][0]);
        EXPECT_EQ(fh, dims[i][1]);
        EXPECT_EQ(l, dims[i][2]);
        EXPECT_EQ(t, dims[i][3]);
        EXPECT_EQ(delay, dims[i][4]);
        EXPECT_EQ(disp, i + 1);
        // A frame without a transparent colour reports 0xFFFFFFFF, which is the writer's -1 seen
        // as unsigned.
        EXPECT_EQ(ti, i == 1 ? 7u : 0xFFFFFFFFu);
        EXPECT_EQ(il, i == 2 ? 1u : 0u);
        // Only frame 1 has a local table; frame 2 goes back to the global one.
        EXPECT_EQ(lp, i == 1 ? 1u : 0u);
        EXPECT_EQ(fpal[0].red, i == 1 ? 7 : pal[0].red);
        EXPECT_TRUE(Bytes(p, p + size_t(fw) * fh) == *frames[i]) << "frame " << i;
    }
    uint8_t* p = nullptr;
    // Room for the ten uint32_t results, v to v + 9. Index 3 is one past the last frame and must
    // be refused with code 5.
    uint32_t v[10];
    std::vector<RGBQuad> fpal(256);
    EXPECT_FALSE(_rg6_GetGIFFrame(3, &p, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9, fpal.data()));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(_rg6_ClearGIFFrames());
    EXPECT_EQ(_rg6_GetGIFFrameCount(), 0u);
}

TEST_F(Gif, WeReadWhatPilWritesFramesTransparencyAndInterlace)
{
    const std::string path = TempPath("pil.gif");
    const std::string out = Python(
        "from PIL import Image\n"
        "import random\n"
        "random.seed(4)\n"
        "frames=[]\n"
        "for k in range(3):\n"
        "  im=Image.new('P',(31,17))\n"
        "  im.putpalette([c for i in range(256) for c in (i, 255-i, (i*3)%256)])\n"
        "  im.putdata([random.randrange(256) for _ in range(31*17)])\n"
        "  frames.append(im)\n"
        "frames[0].save('" + path + "', save_all=True, append_images=frames[1:], duration=[40,50,60], loop=2,"
        " transparency=9, disposal=2, interlace=True, optimize=False)\n"
        "for f in frames: print(bytes(f.tobytes()).hex())\n");
    const std::vector<std::string> lines = Lines(out);
    // Also catches a script that failed: its output then has no three lines of pixels, and it is
    // shown in the message.
    ASSERT_EQ(lines.size(), 3u) << out;
    const Bytes file = Load(path);
    Source s(file);
    uint32_t count = 0, sw = 0, sh = 0, loops = 0, bg = 0, reserved = 0;
    std::vector<RGBQuad> gpal(256);
    ASSERT_TRUE(_rg6_ReadMultiFrameGIF(&s.io, &count, &sw, &sh, &loops, &bg, &reserved, gpal.data()))
        << _rg6_GetLastError();
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(sw, 31u);
    EXPECT_EQ(loops, 2u);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* p = nullptr;
        uint32_t fw, fh, l, t, delay, disp, ui, lp, ti, il;
        std::vector<RGBQuad> fpal(256);
        ASSERT_TRUE(_rg6_GetGIFFrame(i, &p, &fw, &fh, &l, &t, &delay, &disp, &ui, &lp, &ti, &il, fpal.data()));
        // PIL may store just the changed rectangle of a later frame. The comparison with the full
        // source frame needs all 31 x 17 pixels, so the case stops here if the frame was cropped.
        ASSERT_EQ(fw * fh, 31u * 17u);
        EXPECT_EQ(Hex(Bytes(p, p + size_t(fw) * fh)), lines[i]) << "frame " << i;
        // PIL takes durations in milliseconds and the file stores hundredths: 40, 50 and 60 become
        // 4, 5 and 6.
        EXPECT_EQ(delay, 4u + i);
        EXPECT_EQ(disp, 2u);
        EXPECT_EQ(ti, 9u);
    }
    const Read r = ReadGif(file);
    EXPECT_EQ(Hex(r.px), lines[0]);
    EXPECT_EQ(r.transparent, 9u);
    // reserved works as alpha in the returned palette: 0 at the transparent index, 255 at its
    // neighbour.
    EXPECT_EQ(r.pal[9].reserved, 0);
    EXPECT_EQ(r.pal[8].reserved, 255);
    EXPECT_EQ(r.pal[5].green, 250);

    // ImageMagick's interlaced copy of the first frame reads as PIL reads it.
    const std::string il = TempPath("im_il.gif");
    ASSERT_EQ(std::system(("convert '" + path + "[0]' -interlace GIF '" + il + "'").c_str()), 0);
    const Bytes ilFile = Load(il);
    uint32_t w, h, bpp, bg2, ti, interlaced = 0;
    Source s2(ilFile);
    ASSERT_TRUE(_rg6_GetGIFDims(&s2.io, &w, &h, &bpp, &bg2, &ti, nullptr, &interlaced, 0));
    EXPECT_EQ(interlaced, 1u);
    const std::string pil = Python("from PIL import Image\nim=Image.open('" + il +
                                   "')\nprint(bytes(im.tobytes()).hex())");
    // The copy is judged by PIL's reading of that same file and not by lines[0], so the case does
    // not depend on the conversion keeping the palette order.
    EXPECT_EQ(Hex(ReadGif(ilFile).px) + "\n", pil);
}

TEST_F(Gif, DimsQueryAndExtensions)
{
    // Screen 8 x 6; comment, NETSCAPE loop 0, graphic control (transparent 2, delay 7), image 3 x 2 at (1, 1).
    Bytes f = {'G', 'I', 'F', '8', '9', 'a', 8, 0, 6, 0, 0x81, 1, 0};
    // Four entries, as the 0x81 above says, with red 0, 60, 120 and 180 and no green or blue.
    for (int i = 0; i < 4; ++i) f.insert(f.end(), {uint8_t(i * 60), 0, 0});
    f.insert(f.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
    f.insert(f.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    // Flags 0x05 are disposal 1 in bits 2 to 4 plus the transparent bit; then come delay 7 (low
    // byte first), index 2 and the terminator.
    f.insert(f.end(), {0x21, 0xF9, 4, 0x05, 7, 0, 2, 0});
    const Bytes px = {0, 1, 2, 3, 2, 1};
    Dest tmp;
    const auto pal = TestPalette();
    // A complete small GIF is written just to borrow its image part. Removing 13 bytes of header
    // and 12 of table leaves the descriptor at img[0], so img[1] and img[3] are the low bytes of
    // left and top.
    _rg6_WriteGIF(&tmp.io, px.data(), 3, 2, 3, 0, -1, 2, pal.data(), 0);
    Bytes img = tmp.Contents();
    img.erase(img.begin(), img.begin() + 13 + 12);  // descriptor, data and trailer
    img[1] = 1;
    img[3] = 1;
    // The trailer is left off here, as it would end the file before the second image; the next
    // insert keeps it.
    f.insert(f.end(), img.begin(), img.end() - 1);
    // A second image without graphic control.
    f.insert(f.end(), img.begin(), img.end());

    Source s(f);
    uint32_t w, h, bpp, bg, ti, il;
    std::vector<RGBQuad> dp(256);
    // With the last argument 0 the size is that of the first image, 3 x 2; with 1, further down,
    // it is that of the screen, 8 x 6.
    ASSERT_TRUE(_rg6_GetGIFDims(&s.io, &w, &h, &bpp, &bg, &ti, dp.data(), &il, 0));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(bpp, 2u);
    EXPECT_EQ(bg, 1u);
    EXPECT_EQ(ti, 2u);
    EXPECT_EQ(dp[3].red, 180);
    EXPECT_EQ(dp[2].reserved, 0);
    Source s2(f);
    ASSERT_TRUE(_rg6_GetGIFDims(&s2.io, &w, &h, &bpp, &bg, &ti, nullptr, &il, 1));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 6u);
    Source s3(f);
    // A null width is an error, whereas the null palette in the call before was accepted.
    EXPECT_FALSE(_rg6_GetGIFDims(&s3.io, nullptr, &h, &bpp, &bg, &ti, nullptr, &il, 1));
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    Source s4(f);
    // loops starts at 9 so that the expected 0 proves that the reader stored the value.
    uint32_t count, sw, sh, loops = 9, reserved;
    std::vector<RGBQuad> gpal(256);
    ASSERT_TRUE(_rg6_ReadMultiFrameGIF(&s4.io, &count, &sw, &sh, &loops, &bg, &reserved, gpal.data()));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(loops, 0u);
    uint8_t* p;
    uint32_t fw, fh, l, t, delay, disp, ui, lp;
    std::vector<RGBQuad> fpal(256);
    ASSERT_TRUE(_rg6_GetGIFFrame(0, &p, &fw, &fh, &l, &t, &delay, &disp, &ui, &lp, &ti, &il, fpal.data()));
    EXPECT_EQ(delay, 7u);
    EXPECT_EQ(disp, 1u);
    EXPECT_EQ(ti, 2u);
    EXPECT_EQ(l, 1u);
    EXPECT_EQ(Hex(Bytes(p, p + 6)), Hex(px));
    ASSERT_TRUE(_rg6_GetGIFFrame(1, &p, &fw, &fh, &l, &t, &delay, &disp, &ui, &lp, &ti, &il, fpal.data()));
    // The first image's delay, disposal and transparent index apply to that image alone and must
    // not carry over to this one.
    EXPECT_EQ(delay, 0u);
    EXPECT_EQ(disp, 0u);
    EXPECT_EQ(ti, 0xFFFFFFFFu);
}

// ---- Renderer ----

TEST_F(Gif, RendererLoopsDisposalAndTransparency)
{
    // Screen 4 x 1, background index 0 (red); frame 0 fills green; frame 1 (disposal 2,
    // transparent = background) draws blue at x 1..2; frame 2 (disposal 3) draws white at x 3.
    std::vector<RGBQuad> pal(4);
    pal[0] = {0, 0, 255, 0};
    pal[1] = {0, 255, 0, 0};
    pal[2] = {255, 0, 0, 0};
    pal[3] = {255, 255, 255, 0};
    Dest d;
    RGGifWriter gw = _rg6_InitWriteMultiframedGIF(&d.io, 4, 1, 2, pal.data(), 0, -1, 2, 0);
    ASSERT_NE(gw, nullptr);
    const Bytes g = {1, 1, 1, 1}, b = {2, 2}, wpx = {3};
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, g.data(), 4, 1, 4, 0, 0, 5, -1, 2, pal.data(), 1, 0));
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, b.data(), 2, 1, 2, 1, 0, 6, 0, 2, pal.data(), 2, 0));
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, wpx.data(), 1, 1, 1, 3, 0, 7, -1, 2, pal.data(), 3, 0));
    EXPECT_TRUE(_rg6_DestroyMultiGIF(gw));
    const Bytes file = d.Contents();

    Source s(file);
    uint32_t w = 0, h = 0;
    RGGifRenderer r = _rg6_AnimatedGIFRenderInit(&s.io, &w, &h);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 1u);
    Bytes rgba(16);
    uint32_t delay = 0;
    // RGBA, four bytes per pixel. In the third string x 1 and 2 are red: frame 1's disposal fills
    // its own rectangle with the background before frame 2 draws white at x 3, while x 0 keeps
    // frame 0's green.
    const char* expect[] = {"00ff00ff00ff00ff00ff00ff00ff00ff", "00ff00ff0000ffff0000ffff00ff00ff",
                            "00ff00ffff000000ff000000ffffffff"};
    std::vector<int> results;
    // Three frames played twice make six calls. The sixth, for the last frame of the last loop,
    // already returns false with code 79; there is no extra call after it.
    for (int i = 0; i < 6; ++i) {
        results.push_back(_rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 0) ? 1 : 0);
        if (i < 3) {
            EXPECT_EQ(Hex(rgba), expect[i]) << "frame " << i;
            EXPECT_EQ(delay, 5u + i);
        }
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(_rg6_GetLastError(), 79u);
    EXPECT_TRUE(_rg6_DestroyAnimatedGIFRender(r));
    // The handle is gone after the first call, so destroying it again must return false.
    EXPECT_FALSE(_rg6_DestroyAnimatedGIFRender(r));

    Source s2(file);
    r = _rg6_AnimatedGIFRenderInit(&s2.io, &w, &h);
    ASSERT_NE(r, nullptr);
    // Flag 1 ends the playback after a single pass: the third call returns false although the file
    // asks for two loops.
    EXPECT_TRUE(_rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 1));
    EXPECT_TRUE(_rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 1));
    EXPECT_FALSE(_rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 1));
    EXPECT_EQ(_rg6_GetLastError(), 79u);
    EXPECT_TRUE(_rg6_DestroyAnimatedGIFRender(r));
}

TEST_F(Gif, FramesWithoutLocalTableUseTheGlobalOneAsPilDoes)
{
    // Global table: 0 black, 1 lime. Frame 1 alone carries a local table where 1 is blue.
    std::vector<RGBQuad> global(4, RGBQuad{0, 0, 0, 0}), local(4, RGBQuad{0, 0, 0, 0});
    global[1] = {0, 255, 0, 0};
    local[1] = {255, 0, 0, 0};
    Dest d;
    RGGifWriter gw = _rg6_InitWriteMultiframedGIF(&d.io, 3, 2, 2, global.data(), 0, -1, 0, 0);
    ASSERT_NE(gw, nullptr);
    const Bytes px = {1, 0, 1, 1, 1, 0};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(_rg6_AddGIFFrame(gw, px.data(), 3, 2, 3, 0, 0, 10, -1, 2, i == 1 ? local.data() : global.data(),
                                     1, i == 1 ? 64 : 0));
    EXPECT_TRUE(_rg6_DestroyMultiGIF(gw));
    const std::string path = TempPath("local1.gif");
    Save(path, d.Contents());
    const std::string pil = Python("from PIL import Image\nim=Image.open('" + path +
                                   "')\nfor i in range(im.n_frames):\n"
                                   "  im.seek(i)\n  print(bytes(im.convert('RGBA').tobytes()).hex())\n");
    const std::vector<std::string> want = Lines(pil);
    ASSERT_EQ(want.size(), 3u) << pil;
    // PIL itself has to return to the global table after frame 1, or the comparisons below would
    // prove nothing.
    EXPECT_EQ(want[2], want[0]);

    const Bytes file = d.Contents();
    Source s(file);
    uint32_t count, sw, sh, loops, bg, reserved;
    std::vector<RGBQuad> gpal(256);
    ASSERT_TRUE(_rg6_ReadMultiFrameGIF(&s.io, &count, &sw, &sh, &loops, &bg, &reserved, gpal.data()));
    ASSERT_EQ(count, 3u);
    // The renderer gets its own Source. Its playback and the frame list filled just above are
    // separate, so the loop can step through both side by side.
    Source s2(file);
    uint32_t w = 0, h = 0, delay = 0;
    RGGifRenderer r = _rg6_AnimatedGIFRenderInit(&s2.io, &w, &h);
    ASSERT_NE(r, nullptr);
    Bytes rgba(size_t(w) * h * 4);
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t* p = nullptr;
        uint32_t fw, fh, l, t, dl, disp, ui, lp, ti, il;
        std::vector<RGBQuad> fpal(256);
        ASSERT_TRUE(_rg6_GetGIFFrame(i, &p, &fw, &fh, &l, &t, &dl, &disp, &ui, &lp, &ti, &il, fpal.data()));
        EXPECT_EQ(lp, i == 1 ? 1u : 0u) << "frame " << i;
        Bytes colours;
        // Looks each index up in the table handed out with the frame, in PIL's RGBA order. Index 1
        // gives lime in frames 0 and 2 and blue in frame 1.
        for (uint32_t k = 0; k < fw * fh; ++k)
            colours.insert(colours.end(), {fpal[p[k]].red, fpal[p[k]].green, fpal[p[k]].blue, 255});
        EXPECT_EQ(Hex(colours), want[i]) << "frame " << i;
        // One call per turn of the loop keeps the canvas on the same frame as index i.
        _rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 0);
        EXPECT_EQ(Hex(rgba), want[i]) << "rendered frame " << i;
    }
    EXPECT_TRUE(_rg6_DestroyAnimatedGIFRender(r));
}

// ---- Bad input ----

TEST_F(Gif, TruncatedAndCorruptFilesGiveCodesWithoutCrashing)
{
    const Bytes px = Noise(40 * 30, 256, 5);
    const Bytes good = WriteGif(px, 40, 30, 8);
    // Every prefix: an error code or a partial image, never a crash.
    for (size_t n = 0; n < good.size(); n += (n < 900 ? 1 : 7)) {
        const Bytes cut(good.begin(), good.begin() + n);
        const Read r = ReadGif(cut);
        // Up to 792 bytes there is no compressed data at all, so an error is required; from there
        // on a partial image is allowed.
        if (n < 13 + 768 + 10 + 1) EXPECT_NE(r.code, 0u) << n;
        Source s(cut);
        uint32_t c, v[4];
        std::vector<RGBQuad> gp(256);
        _rg6_ReadMultiFrameGIF(&s.io, &c, v, v + 1, v + 2, v + 3, &c, gp.data());
        EXPECT_NE(_rg6_GetLastError(), 0u) << n;  // no trailer
    }
    // A file cut inside the data keeps the decoded part and the rest is 0.
    const Bytes half(good.begin(), good.begin() + good.size() / 2);
    const Read r = ReadGif(half);
    EXPECT_EQ(r.code, 0u);
    ASSERT_EQ(r.px.size(), px.size());
    EXPECT_TRUE(std::equal(px.begin(), px.begin() + 100, r.px.begin()));
    // The last pixel lies in the part that was cut off, so it must come back as 0 and not as
    // leftover memory.
    EXPECT_EQ(r.px.back(), 0);

    // The bytes are written over the good file at offset, so its length stays the same. The image
    // descriptor starts at 13 + 768 = 781: width at + 5, minimum code size at + 10, first
    // sub-block length at + 11, first code at + 12.
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        uint32_t code;
    } cases[] = {
        {"signature", 0, {'J'}, 12},
        {"version", 3, {'9', '0'}, 12},
        {"screen width 0", 6, {0, 0}, 12},
        {"image width 0", 13 + 768 + 5, {0, 0}, 12},
        {"code size 0", 13 + 768 + 10, {0}, 12},
        {"code size 13", 13 + 768 + 10, {13}, 12},
        // A first code past the table (not a literal, clear or end code).
        {"code out of range", 13 + 768 + 12, {0xFF, 0xFF}, 3},
    };
    for (const Case& c : cases) {
        Bytes f = good;
        std::copy(c.bytes.begin(), c.bytes.end(), f.begin() + long(c.offset));
        const Read rr = ReadGif(f);
        EXPECT_EQ(rr.code, c.code) << c.what;
    }
    // A pixel past a two-entry global table.
    Bytes small = WriteGif({0, 3, 1, 2}, 2, 2, 2);
    small[10] = 0x80;  // the table now has two entries: drop the other two from the file
    // Entries 2 and 3 occupy bytes 19 to 24. They have to go, or the reader would take them for
    // the start of the next block; the pixels 3 and 2 now point past the table.
    small.erase(small.begin() + 13 + 6, small.begin() + 13 + 12);
    EXPECT_EQ(ReadGif(small).code, 12u);
    // Version 90a in the multi-frame reader: 8.
    Bytes v = good;
    v[3] = '9';
    v[4] = '0';
    Source s(v);
    uint32_t c, vv[4];
    std::vector<RGBQuad> gp(256);
    // The same version bytes gave code 12 in _rg6_ReadGIF; the multi-frame reader has a code of
    // its own for them.
    EXPECT_FALSE(_rg6_ReadMultiFrameGIF(&s.io, &c, vv, vv + 1, vv + 2, vv + 3, &c, gp.data()));
    EXPECT_EQ(_rg6_GetLastError(), 8u);
}

TEST_F(Gif, FrameOutsideTheScreenIsClippedByTheRenderer)
{
    std::vector<RGBQuad> pal = TestPalette();
    Dest d;
    RGGifWriter gw = _rg6_InitWriteMultiframedGIF(&d.io, 4, 4, 8, pal.data(), 0, -1, 0, -1);
    const Bytes px = Noise(100, 256, 9);
    // A 10 x 10 frame at (2, 3) on a 4 x 4 screen: just its first two pixels, in screen row 3, are
    // visible.
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, px.data(), 10, 10, 10, 2, 3, 0, -1, 8, pal.data(), 2, 0));
    // Wholly outside, with positions close to the 16-bit limit of the file's fields. Rendering it
    // must still succeed.
    EXPECT_TRUE(_rg6_AddGIFFrame(gw, px.data(), 10, 10, 10, 60000, 60000, 0, -1, 8, pal.data(), 2, 0));
    EXPECT_TRUE(_rg6_DestroyMultiGIF(gw));
    const Bytes written = d.Contents();
    Source s(written);
    uint32_t w, h, delay;
    RGGifRenderer r = _rg6_AnimatedGIFRenderInit(&s.io, &w, &h);
    ASSERT_NE(r, nullptr);
    Bytes rgba(64);
    EXPECT_TRUE(_rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 0));
    // Row 3, column 2 of a 4-pixel-wide RGBA canvas is byte (3 * 4 + 2) * 4 = 56, which shows the
    // frame's first pixel. Pixel 0 is not covered by the frame and keeps alpha 0.
    EXPECT_EQ(rgba[(3 * 4 + 2) * 4 + 0], pal[px[0]].red);
    EXPECT_EQ(rgba[(3 * 4 + 2) * 4 + 3], 255);
    EXPECT_EQ(rgba[3], 0);
    EXPECT_TRUE(_rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 0));
    EXPECT_TRUE(_rg6_DestroyAnimatedGIFRender(r));
}

TEST_F(Gif, ProgressPerRowAndCancelKeepTheFileReadable)
{
    const Bytes px = Noise(8 * 6, 16, 2);
    Dest d;
    const auto pal = TestPalette();
    ProgressProbe probe;
    probe.stopAt = 2;
    probe.Install();
    // Called directly because WriteGif expects error 0, and here the cancel must report 14.
    const uint32_t size = _rg6_WriteGIF(&d.io, px.data(), 8, 6, 8, 0, -1, 4, pal.data(), 0);
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    // The probe has to be removed before ReadGif below, or it would take part in that read as
    // well.
    ProgressProbe::Remove();
    EXPECT_EQ(size, d.io.HighWater());
    // The cancelled file is complete: three rows, then zeros.
    const Bytes cut = d.Contents();
    const Read r = ReadGif(cut);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(Hex(Bytes(r.px.begin(), r.px.begin() + 24)), Hex(Bytes(px.begin(), px.begin() + 24)));
    // Three rows of 8 were written, so the other 48 - 24 = 24 pixels must all be 0.
    EXPECT_EQ(std::count(r.px.begin() + 24, r.px.end(), 0), 24);

    const Bytes whole = WriteGif(px, 8, 6, 4);
    ProgressProbe reading;
    reading.Install();
    EXPECT_EQ(ReadGif(whole).code, 0u);
    // One call per row, the last one reporting 6 of 6.
    EXPECT_EQ(reading.calls.size(), 6u);
    EXPECT_EQ(reading.calls.back(), std::make_pair(6u, 6u));
    ProgressProbe::Remove();
    ProgressProbe stop;
    stop.stopAt = 1;
    stop.Install();
    const Read c = ReadGif(whole);
    ProgressProbe::Remove();
    EXPECT_EQ(c.code, 14u);
    // A cancelled read still hands back a buffer of full size along with the code.
    EXPECT_EQ(c.px.size(), px.size());
}
