// ICO and CUR: PIL as the independent writer and reader, cursors, a bad
// frame among good ones, colour tables by depth, writing one list twice.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/dib.h"
#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;
using Rastergem::IconFrame;
using Rastergem::RGBQuad;

namespace {

class Ico : public FormatTest {};

#pragma pack(push, 1)
// Calls fill and read this record as raw memory, so its layout has to match byte for byte. Packing
// removes the gap a 64-bit compiler would leave after index, giving 4 + 8 + 8 + 12 = 32 bytes
// there.
struct Desc {
    uint32_t index;
    void* image;
    void* mask;
    uint32_t width, height, bitCount;
};
#pragma pack(pop)
// Compares only the total length, so swapping two fields of equal size in either struct would
// still compile.
static_assert(sizeof(Desc) == offsetof(IconFrame, isPng), "the description is the frame's first six fields");

// Drops the call's bool; a test that cares checks _rg6_GetLastError next. The count starts at 99
// so that a call that never sets it cannot pass for a real answer. The frames are fetched
// afterwards with _rg6_GetIconFrame, when the Source is already gone.
uint32_t ReadIcons(const Bytes& f)
{
    Source s(f);
    uint32_t count = 99;
    _rg6_ReadIconFrames(&s.io, &count);
    return count;
}

const uint8_t* Pixels(void* dib)
{
    uint32_t c = 0;
    return Rastergem::DIBPixelStartImpl(c, dib);
}

// A PIL icon of 16 and 32 pixel frames (uncompressed bitmaps), RGBA with a known pattern.
Bytes PilIcon()
{
    const std::string path = TempPath("pil.ico");
    // Alpha is 0 where x + y is a multiple of 3: (0,0) is transparent, (1,0) and (5,0) are opaque.
    // The largest colour value is 31 * 8 = 248, so nothing wraps. Without bitmap_format='bmp' PIL
    // would store PNG frames.
    Python("from PIL import Image\n"
           "im=Image.new('RGBA',(32,32))\n"
           "im.putdata([(x*8, y*8, 100, 255 if (x+y)%3 else 0) for y in range(32) for x in range(32)])\n"
           "im.save('" + path + "', sizes=[(16,16),(32,32)], bitmap_format='bmp')\n");
    return Load(path);
}

}  // namespace

TEST_F(Ico, ReadsPilIconsAndPilReadsWhatWeWrite)
{
    const Bytes f = PilIcon();
    ASSERT_GT(f.size(), 100u);
    ASSERT_EQ(ReadIcons(f), 2u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    Desc d[2];
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(_rg6_GetIconFrame(i, &d[i]));
        EXPECT_EQ(d[i].bitCount, 32u);
    }
    // Asking one past the last frame answers false but records no error, so a caller can loop
    // until false.
    EXPECT_FALSE(_rg6_GetIconFrame(2, &d[0]));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // The order in which PIL stored the two sizes is not relied on.
    const Desc& big = d[0].width == 32 ? d[0] : d[1];
    ASSERT_EQ(big.width, 32u);
    // Bottom-up BGRA: image row 0 is the DIB's last row.
    const uint8_t* px = Pixels(big.image);
    // Rows are 32 * 4 = 128 bytes with no padding, so the picture's top row starts 31 * 128 = 3968
    // bytes in.
    const uint8_t* top = px + 31 * 32 * 4;
    EXPECT_EQ(top[5 * 4 + 2], 40);   // red of (5, 0)
    EXPECT_EQ(top[5 * 4 + 0], 100);  // blue
    EXPECT_EQ(top[1 * 4 + 3], 255);
    EXPECT_EQ(top[0 * 4 + 3], 0);

    // The second argument is 0 for a bitmap frame and 1 for a PNG frame. Frames gather in a list
    // that _rg6_FinishIconWrite writes out as one file.
    for (const Desc& x : d) ASSERT_TRUE(_rg6_AddIcon(&x, 0));
    Dest out;
    ASSERT_TRUE(_rg6_FinishIconWrite(&out.io));
    Save(TempPath("ours.ico"), out.Contents());
    const std::string py = Python("from PIL import Image\nim=Image.open('" + TempPath("ours.ico") +
                                  "')\nprint(sorted(im.info['sizes']))\nim.size=(32,32)\nim.load()\n"
                                  "print(im.convert('RGBA').getpixel((5,0)), im.convert('RGBA').getpixel((0,0)))");
    EXPECT_EQ(py, "[(16, 16), (32, 32)]\n(40, 0, 100, 255) (0, 0, 100, 0)\n");
    // The list stays: a second write gives the same file.
    Dest again;
    ASSERT_TRUE(_rg6_FinishIconWrite(&again.io));
    EXPECT_TRUE(again.Contents() == out.Contents());
    EXPECT_TRUE(_rg6_ClearIcons(1));
    Dest empty;
    // With the list cleared there is nothing to write, and that is an error, not an empty file.
    EXPECT_FALSE(_rg6_FinishIconWrite(&empty.io));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST_F(Ico, CursorsBadFramesAndTablesByDepth)
{
    Bytes f = PilIcon();
    // A cursor (type 2) reads like an icon; written back it is an icon.
    Bytes cur = f;
    // Bytes 2 and 3 hold the file type, low byte first: 1 for icons, 2 for cursors.
    cur[2] = 2;
    EXPECT_EQ(ReadIcons(cur), 2u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // A frame that is neither a 40-byte header nor PNG: the others are still delivered.
    Bytes three = f;
    {
        // Three entries: the two frames and, between them, one pointing at junk.
        const uint32_t n = 3;
        Bytes out = {0, 0, 1, 0, n, 0};
        // Directory entries are 16 bytes each after the 6-byte header, so they lie at 6 to 21 and
        // 22 to 37, and frame data starts at 38.
        Bytes e0(f.begin() + 6, f.begin() + 22), e1(f.begin() + 22, f.begin() + 38);
        // One more directory entry pushes all frame data back by 16 bytes, from 38 to 54, so both
        // good entries need their offsets (bytes 12 to 15, low byte first) raised by as much.
        const uint32_t shift = 16;
        for (Bytes* e : {&e0, &e1}) {
            uint32_t off = (*e)[12] | ((*e)[13] << 8) | ((*e)[14] << 16) | ((*e)[15] << 24);
            off += shift;
            for (int k = 0; k < 4; ++k) (*e)[12 + k] = uint8_t(off >> (8 * k));
        }
        // Keeps the length of e0 and changes only the offset. The bytes found there, 0 0 1 0, read
        // as a header size of 65536.
        Bytes junk = e0;
        junk[12] = 0, junk[13] = 0, junk[14] = 0, junk[15] = 0;  // points at the directory header
        out.insert(out.end(), e0.begin(), e0.end());
        out.insert(out.end(), junk.begin(), junk.end());
        out.insert(out.end(), e1.begin(), e1.end());
        out.insert(out.end(), f.begin() + 38, f.end());
        three = out;
    }
    Source s(three);
    uint32_t count = 0;
    // The result is false with code 77, yet count still reports the two good frames. The junk
    // entry sits in the middle to show that reading goes on after it.
    EXPECT_FALSE(_rg6_ReadIconFrames(&s.io, &count));
    EXPECT_EQ(_rg6_GetLastError(), 77u);
    EXPECT_EQ(count, 2u);

    // 8-bit and 4-bit frames: 256 entries and count 0; 16 entries and count 16.
    for (uint32_t bits : {8u, 4u}) {
        // Every entry has blue 1, green 2, red 3, so the read-back check below can look at any one
        // of them. The 4-bit pass hands over only the first 16.
        std::vector<RGBQuad> table(256, RGBQuad{1, 2, 3, 0});
        uint32_t c = 0;
        void* image = Rastergem::CreatePackedDIB(c, 4, 2, bits, table.data(), 1u << bits);
        const RGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        void* mask = Rastergem::CreatePackedDIB(c, 4, 2, 1, bw, 2);
        ASSERT_TRUE(image && mask);
        Desc d{0, image, mask, 4, 2, bits};
        ASSERT_TRUE(_rg6_AddIcon(&d, 0));
        // Both blocks are freed before the file is written, so this passes only if the list holds
        // its own copy of the frame.
        Rastergem::plat::GlobalFreeBlock(image);
        Rastergem::plat::GlobalFreeBlock(mask);
        Dest out;
        ASSERT_TRUE(_rg6_FinishIconWrite(&out.io));
        const Bytes b = out.Contents();
        // Byte 8 is the colour count, byte 2 of the first entry. It is one byte wide, so 256 is
        // stored as 0.
        EXPECT_EQ(b[8], bits == 8 ? 0 : 16);
        const uint32_t entries = 1u << bits;
        // Header, entry, bitmap header, colour table, then two rows of pixels and two of mask,
        // each padded to 4 bytes. For 8 bits that is 6 + 16 + 40 + 1024 + 8 + 8 = 1102, for 4 bits
        // 142. The mask's own two-colour table is not written.
        EXPECT_EQ(b.size(), 6u + 16 + 40 + entries * 4 + ((4 * bits + 31) / 32) * 4 * 2 + 4 * 2);
        EXPECT_EQ(ReadIcons(b), 1u);
        Desc back{};
        ASSERT_TRUE(_rg6_GetIconFrame(0, &back));
        EXPECT_EQ(back.bitCount, bits);
        EXPECT_EQ(static_cast<const uint8_t*>(back.image)[40 + 2], 3);
        // Without this the 4-bit pass would write the 8-bit frame too, and its size and count
        // checks would fail.
        _rg6_ClearIcons(1);
    }
    Desc missing{0, nullptr, nullptr, 4, 4, 8};
    EXPECT_FALSE(_rg6_AddIcon(&missing, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST_F(Ico, BadInput)
{
    const Bytes f = PilIcon();
    // The last three cases damage a good icon. The cut at 200 bytes falls inside the first frame,
    // whose pixels alone need at least 16 * 16 * 4 = 1024. Bytes 18 and 19 give the first frame's
    // offset; 7 bytes further is the top byte of its width, so 0x7F makes it over two billion. The
    // PNG case replaces only the 8 signature bytes, so a bitmap header follows where PNG chunks
    // should be.
    struct Case {
        const char* what;
        Bytes file;
        uint32_t code;
    } cases[] = {
        {"reserved", {1, 0, 1, 0, 1, 0}, 77},
        {"type 3", {0, 0, 3, 0, 1, 0}, 77},
        {"no frames", {0, 0, 1, 0, 0, 0}, 1},
        {"directory cut", {0, 0, 1, 0, 2, 0, 16, 16}, 3},
        {"frame cut", Bytes(f.begin(), f.begin() + 200), 3},
        {"huge header width", [&] { Bytes b = f; b[f[18] | (f[19] << 8)] += 0; b[(f[18] | (f[19] << 8)) + 7] = 0x7F; return b; }(), 77},
        {"png frame", [&] { Bytes b = f; std::copy(std::begin("\x89PNG\r\n\x1a\n"), std::begin("\x89PNG\r\n\x1a\n") + 8, b.begin() + (f[18] | (f[19] << 8))); return b; }(), 15},
    };
    for (const Case& c : cases) {
        Source s(c.file);
        uint32_t count = 0;
        _rg6_ReadIconFrames(&s.io, &count);
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.what;
    }
}

TEST_F(Ico, PngFramesAmongDibFramesBothWays)
{
    // A 24-pixel PNG frame (PIL's PNG) before PIL's 16 and 32 pixel bitmap frames.
    const std::string dir = TempPath("");
    // The file is put together by hand: PIL's entries keep their first 8 bytes, while lengths and
    // offsets are worked out anew from 6 + 16 * 3 = 54. The script prints the PNG's RGBA pixels as
    // hex, the reference for both directions.
    const std::string out = Python(
        "from PIL import Image\n"
        "import io, struct\n"
        "im = Image.new('RGBA', (24, 24))\n"
        "im.putdata([(x*10, y*10, 77, (x*y) % 256) for y in range(24) for x in range(24)])\n"
        "png = io.BytesIO(); im.save(png, 'PNG'); png = png.getvalue()\n"
        "b = io.BytesIO(); im.resize((32, 32)).save(b, 'ICO', sizes=[(16,16),(32,32)], bitmap_format='bmp')\n"
        "b = b.getvalue(); n = struct.unpack('<H', b[4:6])[0]\n"
        "ents = [b[6+16*i:22+16*i] for i in range(n)]\n"
        "datas = [b[struct.unpack('<I', e[12:])[0]:][:struct.unpack('<I', e[8:12])[0]] for e in ents]\n"
        "frames = [(bytes([24, 24, 0, 0]) + struct.pack('<HH', 1, 32), png)] + [(e[:8], d) for e, d in zip(ents, datas)]\n"
        "off = 6 + 16 * len(frames); head = struct.pack('<HHH', 0, 1, len(frames)); body = b''\n"
        "for e, d in frames:\n"
        "    head += e + struct.pack('<II', len(d), off + len(body)); body += d\n"
        "open('" + dir + "mixed.ico', 'wb').write(head + body)\n"
        "print(im.tobytes().hex())\n");
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    const Bytes rgba = FromHex(lines[0]);
    ASSERT_EQ(ReadIcons(Load(dir + "mixed.ico")), 3u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    Desc d[3];
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(_rg6_GetIconFrame(i, &d[i]));
    // The record is packed: its fields are read through copies.
    const void* masks[2] = {d[0].mask, d[1].mask};
    // Width and height are folded into one number, so 24 by 24 gives 2424.
    const uint32_t size0 = d[0].width * 100 + d[0].height, bits0 = d[0].bitCount, width2 = d[2].width;
    // A PNG frame carries its transparency in alpha and comes back without a mask.
    EXPECT_EQ(masks[0], nullptr);
    EXPECT_EQ(size0, 2424u);
    EXPECT_EQ(bits0, 32u);
    EXPECT_NE(masks[1], nullptr);
    EXPECT_EQ(width2, 32u);
    // The decoded PNG is a bottom-up B,G,R,A packed DIB of the picture.
    const uint8_t* px = Pixels(d[0].image);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 24; ++x) {
            // Pixel (1, 0) is at (23 * 24 + 1) * 4 = 2212 in the DIB and at 4 in the reference.
            const uint8_t* p = px + ((23 - y) * 24 + x) * 4;
            const uint8_t* q = rgba.data() + (y * 24 + x) * 4;
            ASSERT_TRUE(p[0] == q[2] && p[1] == q[1] && p[2] == q[0] && p[3] == q[3]) << x << "," << y;
        }
    // Written back, PIL reads the PNG frame's pixels and both bitmap frames.
    ASSERT_TRUE(_rg6_AddIcon(&d[0], 1));
    ASSERT_TRUE(_rg6_AddIcon(&d[1], 0));
    ASSERT_TRUE(_rg6_AddIcon(&d[2], 0));
    Dest dst;
    ASSERT_TRUE(_rg6_FinishIconWrite(&dst.io));
    const Bytes written = dst.Contents();
    EXPECT_EQ(written[6 + 2], 0);  // colour count 0 for the PNG frame
    Save(dir + "written.ico", written);
    const std::string back = Python(
        "from PIL import Image\n"
        "im = Image.open('" + dir + "written.ico')\n"
        "print(sorted(im.ico.sizes()))\n"
        "f = im.ico.getimage((24, 24)).convert('RGBA')\n"
        "print(f.tobytes().hex())\n");
    const auto got = Lines(back);
    ASSERT_EQ(got.size(), 2u) << back;
    EXPECT_EQ(got[0], "[(16, 16), (24, 24), (32, 32)]");
    // The hex must match exactly, including colours under zero alpha, as in the whole first row
    // and column.
    EXPECT_EQ(got[1], lines[0]);
    // A PNG frame whose size is not its image's is refused.
    _rg6_ClearIcons(1);
    Desc bad = d[0];
    bad.width = 30;
    // Adding accepts the wrong width of 30; the mismatch with the 24-pixel image is found only
    // when the file is written.
    ASSERT_TRUE(_rg6_AddIcon(&bad, 1));
    EXPECT_FALSE(_rg6_FinishIconWrite(&dst.io));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}
