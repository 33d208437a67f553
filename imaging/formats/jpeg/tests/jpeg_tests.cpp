// JPEG reading, writing, orientation, markers and lossless transforms, with
// ImageMagick, exiftool and jpegtran as independent judges where present.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/library.h"
#include "formats/jpeg/jpeg_markers.h"
#include "formats/jpeg/tests/jpeg_test_util.h"
#include "rastergem_metadata.h"
#include "rastergem.h"

using namespace jpegtest;
using Rastergem::CRGIO_DynamicMemory;
using Rastergem::CRGIO_Memory;

namespace {

// Exercises the exported _rg6_ functions on small in-memory images and checks pixels, marker order
// and the last error code. Output comments, markers and sampling factors live in per-thread state,
// so the fixture resets the thread before and after each test to keep one test's settings out of
// the next. Most tests encode their own input with the library, change bytes or settings, then
// decode or list the segments of the result. Comparisons with outside tools are skipped when the
// tool is missing.
class Jpeg : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// Returns the largest difference between two bytes at the same place. Unequal sizes give 9999, far
// above the 255 that bytes can reach, so a size mismatch fails whatever tolerance the caller uses.
int MaxDiff(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size()) return 9999;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

}  // namespace

// ---- Reading: delivered formats and refusals ----

TEST_F(Jpeg, ReadDepthsAndFormatsFollowTheColourKind)
{
    const Bytes grey = Encode(MakeGrey(24, 16), 24, 16, 8, 100);
    const Bytes rgb = Encode(MakeRGB(24, 16), 24, 16, 24, 100);
    Bytes cmykPixels(24 * 16 * 4);
    // Every fourth byte is K, fixed at 200; the others run from 40 to 189. K stays below 255 so
    // that the multiplication checked further down really changes the values.
    for (size_t i = 0; i < cmykPixels.size(); ++i) cmykPixels[i] = uint8_t(i % 4 == 3 ? 200 : 40 + i % 150);
    const Bytes cmyk = Encode(cmykPixels, 24, 16, 32, 100);
    ASSERT_FALSE(grey.empty());
    ASSERT_FALSE(rgb.empty());
    ASSERT_FALSE(cmyk.empty());

    // Code 9 is expected where the depth does not fit the file: grey as 32, RGB as 8 or 32, CMYK
    // as 32 without flag 1 or as 24 with it. Code 5 is expected for depth 16 and for flags 2 and 8
    // together. Flag 4 works for the RGB file but not for the grey one.
    struct Case {
        const Bytes* file;
        uint32_t depth, flags;
        uint32_t code;
    } cases[] = {
        {&grey, 8, 0, 0},   {&grey, 24, 0, 0}, {&grey, 32, 0, 9}, {&rgb, 24, 0, 0},  {&rgb, 8, 0, 9},
        {&rgb, 32, 0, 9},   {&cmyk, 24, 0, 0}, {&cmyk, 32, 1, 0}, {&cmyk, 24, 1, 9}, {&cmyk, 32, 0, 9},
        {&rgb, 16, 0, 5},   {&rgb, 24, 2 | 8, 5}, {&rgb, 24, 4, 0}, {&grey, 24, 4, 9},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(*c.file, c.depth, c.flags);
        EXPECT_EQ(_rg6_GetLastError(), c.code) << "depth " << c.depth << " flags " << c.flags;
        // Pixels must come back exactly when the code is 0; a refusal that still returned a buffer
        // would fail here.
        EXPECT_EQ(d.pixels.empty(), c.code != 0);
    }

    const Decoded g24 = Decode(grey, 24);
    // Grey widened to 24 bits repeats one value in all three channels.
    for (size_t i = 0; i < g24.pixels.size(); i += 3) {
        ASSERT_EQ(g24.pixels[i], g24.pixels[i + 1]);
        ASSERT_EQ(g24.pixels[i], g24.pixels[i + 2]);
    }
    // Without flag 1 CMYK becomes c x k / 255 of the decoded values.
    const Decoded raw = Decode(cmyk, 32, 1), conv = Decode(cmyk, 24);
    // Four bytes a pixel against three, so the pixel counts are compared rather than the sizes.
    // The values must then match exactly, with the division truncating: 100 with K 200 gives 20000
    // / 255 = 78.
    ASSERT_EQ(raw.pixels.size() / 4, conv.pixels.size() / 3);
    for (size_t p = 0; p < conv.pixels.size() / 3; ++p)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(conv.pixels[p * 3 + c], raw.pixels[p * 4 + c] * raw.pixels[p * 4 + 3] / 255);
}

TEST_F(Jpeg, PaddedBgrRowsAndGreyDib)
{
    // Width 5 is chosen because its 15-byte rows need padding: (15 + 3) & ~3 = 16. A width
    // divisible by 4 would not show whether flag 8 pads at all.
    const Bytes rgbPixels = MakeRGB(5, 4);
    const Bytes rgb = Encode(rgbPixels, 5, 4, 24, 100);
    const Decoded plain = Decode(rgb, 24), padded = Decode(rgb, 24, 8);
    ASSERT_EQ(padded.pixels.size(), 16u * 4);
    // Flag 8 also reverses the channels, so channel c of the padded row equals channel 2 - c of
    // the plain one. The sixteenth byte of each row is padding and is not compared.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(padded.pixels[y * 16 + x * 3 + c], plain.pixels[(y * 5 + x) * 3 + 2 - c]);

    // A grey file read as a DIB is 8-bit with a 256-entry grey palette whatever depth was asked.
    const Bytes grey = Encode(MakeGrey(7, 3), 7, 3, 8, 100);
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(grey.data(), uint32_t(grey.size())));
    uint32_t w = 0, h = 0;
    auto* dib = static_cast<uint8_t*>(_rg6_ReadJPG(&src, &w, &h, 24, 2));
    ASSERT_NE(dib, nullptr) << _rg6_GetLastError();
    uint16_t bits;
    uint32_t used;
    // Offsets 14 and 32 are the bit count and the used colours of a 40-byte BITMAPINFOHEADER. The
    // palette follows at four bytes an entry, so entry 200 starts at 40 + 800 and a grey ramp
    // holds 200 there. Copying with memcpy avoids unaligned reads.
    std::memcpy(&bits, dib + 14, 2);
    std::memcpy(&used, dib + 32, 4);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(used, 256u);
    EXPECT_EQ(dib[40 + 4 * 200], 200);
    Rastergem::plat::GlobalFreeBlock(dib);
}

TEST_F(Jpeg, DimsAreNominalWhileScaledReadersHalve)
{
    const Bytes prog = Encode(MakeRGB(64, 48), 64, 48, 24, 80, 1);
    // Halves what the row reader delivers, while the header query below must still report the
    // stored 64 x 48.
    _rg6_SetJPGDCTScaleFactors(1, 2);
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(prog.data(), uint32_t(prog.size())));
    uint32_t w, h, bpp, cs, hf;
    RGResolution res;
    ASSERT_TRUE(_rg6_GetJPGDims(&src, &w, &h, &bpp, &cs, &hf, &res));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_EQ(bpp, 24u);
    EXPECT_EQ(cs, 3u);
    // The file was encoded with flag 1, progressive, and bit 0 of the header flags reports it.
    EXPECT_EQ(hf & 1, 1u);
    // A null width pointer is a bad parameter, code 5.
    EXPECT_FALSE(_rg6_GetJPGDims(&src, nullptr, &h, &bpp, nullptr, nullptr, nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    // The header query has consumed part of the source, so the reader has to start again from the
    // front.
    ASSERT_TRUE(src.Rewind());
    RGJpegReader r = _rg6_InitReadJPGLines(&src, &w, &h, 24, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 24u);
    // No row has been read yet, so ending the reader reports failure with code 3.
    EXPECT_TRUE(_rg6_DestroyReadJPGLines(r) == 0);
    EXPECT_EQ(_rg6_GetLastError(), 3u) << "finishing before the rows are read";
}

TEST_F(Jpeg, LineReaderRowsThenNoMoreRows)
{
    const Bytes file = Encode(MakeRGB(16, 8), 16, 8, 24);
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
    // The index starts at 99, a value no row of this file has, so the first comparison proves that
    // the call stores it.
    uint32_t w, h, index = 99;
    RGJpegReader r = _rg6_InitReadJPGLines(&src, &w, &h, 24, 0);
    ASSERT_NE(r, nullptr);
    Bytes row(w * 3);
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_TRUE(_rg6_ReadNextJPGLine(r, row.data(), &index));
        EXPECT_EQ(index, y);
    }
    // Asking for a ninth row fails with 24 but does not spoil the reader: destroying it afterwards
    // still succeeds, because all rows were delivered.
    EXPECT_FALSE(_rg6_ReadNextJPGLine(r, row.data(), &index));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyReadJPGLines(r));
}

TEST_F(Jpeg, KeepPositionTruncatedAndEmptySources)
{
    Bytes file = Encode(MakeRGB(16, 16), 16, 16, 24);
    // The size is taken before the four tail bytes are added. A decoder reads ahead in blocks and
    // would take in the tail too, so flag 16 must put the source back to this position.
    const size_t jpegSize = file.size();
    file.insert(file.end(), {'T', 'A', 'I', 'L'});
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
    uint32_t w, h, pos = 0;
    void* px = _rg6_ReadJPG(&src, &w, &h, 24, 16);
    ASSERT_NE(px, nullptr);
    Rastergem::plat::GlobalFreeBlock(px);
    ASSERT_TRUE(src.GetPos(pos));
    EXPECT_EQ(pos, jpegSize) << "the source stands right after EOI";

    // A truncated file reads with the missing rows filled in.
    const Bytes big = Encode(MakeRGB(128, 128), 128, 128, 24);
    // Drops the last quarter, EOI included. The read still has to return the full 128 x 128 x 3
    // bytes with code 0; only the damage query tells the difference.
    const Bytes cut(big.begin(), big.end() - long(big.size() / 4));
    EXPECT_EQ(Decode(cut, 24).pixels.size(), 128u * 128 * 3);
    EXPECT_EQ(_rg6_GetLastError(), 0u);

    Bytes empty(1, 0);
    CRGIO_Memory none;
    ASSERT_TRUE(none.OpenSource(empty.data(), 1));
    // Origin 2 moves to the end, leaving nothing to read. An exhausted source gives 9, whereas a
    // null source gives 5.
    none.Seek(0, 2);
    EXPECT_EQ(_rg6_ReadJPG(&none, &w, &h, 24, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 9u);
    EXPECT_EQ(_rg6_ReadJPG(nullptr, &w, &h, 24, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST_F(Jpeg, DamagedDataIsReportedWhileTheRowsAreStillFilled)
{
    const Bytes whole = Encode(MakeRGB(128, 128), 128, 128, 24);
    Bytes garbage = whole;
    // Stray bytes before EOI leave every row whole: not damage.
    garbage.insert(garbage.end() - 2, {0x12, 0x34, 0x56});
    // The four files separate damage from harmless oddities: a missing end counts as damage, extra
    // bytes between the last row and EOI do not.
    struct Case {
        const char* what;
        Bytes file;
        bool damaged;
    } cases[] = {
        {"whole", whole, false},
        {"cut at three quarters", Bytes(whole.begin(), whole.end() - long(whole.size() / 4)), true},
        // The decoder reads ahead for the last rows: without its EOI the file is cut short too.
        {"cut before EOI", Bytes(whole.begin(), whole.end() - 2), true},
        {"stray bytes before EOI", garbage, false},
    };
    for (const Case& c : cases) {
        // Decoding comes first in each round, because the error code and the damage value both
        // describe the latest read. The damaged files must also give full-size pixels and code 0,
        // so a caller learns of the damage only by asking for it.
        EXPECT_EQ(Decode(c.file, 24).pixels.size(), 128u * 128 * 3) << c.what;
        EXPECT_EQ(_rg6_GetLastError(), 0u) << c.what;
        EXPECT_EQ(_rg6_GetJPGInputDamage() != 0, c.damaged) << c.what;
    }
    // The next read starts from none.
    EXPECT_EQ(Decode(cases[1].file, 24).pixels.size(), 128u * 128 * 3);
    EXPECT_NE(_rg6_GetJPGInputDamage(), 0u);
    EXPECT_FALSE(Decode(whole, 24).pixels.empty());
    EXPECT_EQ(_rg6_GetJPGInputDamage(), 0u);
}

// A memory source that counts how often the reader asks it for data.
class CountingSource : public CRGIO_Memory {
public:
    // Counts calls, not bytes, so a reader that keeps asking an exhausted source is caught even
    // though it receives nothing.
    uint32_t Read(void* buffer, uint32_t n) override
    {
        ++reads;
        return CRGIO_Memory::Read(buffer, n);
    }
    uint32_t reads = 0;
};

TEST_F(Jpeg, SkipPastTheEndAsksTheSourceOnlyOnce)
{
    // An APP0 whose length points about 23 KB past the end of an 8 KB file:
    // the skip lands on the inserted EOI instead of reading on.
    Bytes file = Encode(MakeRGB(160, 120), 160, 120, 24, 98);
    ASSERT_GT(file.size(), 4000u);
    ASSERT_EQ(file[2], 0xFF);
    ASSERT_EQ(file[3], 0xE0) << "the writer starts with APP0";
    // The length field has 16 bits, hence the cap at 0xFFFF. An 8000-byte file gets 31000, or
    // 0x7918, stored high byte first as 0x79 and 0x18.
    const size_t length = std::min<size_t>(file.size() + 23000, 0xFFFF);
    file[4] = uint8_t(length >> 8);
    file[5] = uint8_t(length);
    // The number of 4096-byte reads that cover the file, rounded up: 8000 bytes give 2. With the
    // allowance of two below, a reader that went on asking through the 23000 bytes past the end,
    // about six more reads, would exceed the limit.
    const uint32_t fills = uint32_t(file.size() / 4096 + 1);
    uint32_t w = 0, h = 0, bpp = 0;
    {
        CountingSource src;
        ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
        // The false length swallows the frame header, so no dimensions can be found and the call
        // must fail instead of returning made-up ones.
        EXPECT_FALSE(_rg6_GetJPGDims(&src, &w, &h, &bpp, nullptr, nullptr, nullptr));
        EXPECT_LE(src.reads, fills + 2);
    }
    {
        CountingSource src;
        ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
        void* px = _rg6_ReadJPG(&src, &w, &h, 24, 0);
        EXPECT_EQ(px, nullptr);
        if (px) Rastergem::plat::GlobalFreeBlock(px);
        EXPECT_NE(_rg6_GetLastError(), 0u);
        EXPECT_LE(src.reads, fills + 2);
    }
    // A file cut short still reads, and the missing rows cost no further reads.
    const Bytes whole = Encode(MakeRGB(256, 256), 256, 256, 24);
    // Only the first third is kept, so most rows have to be filled in; fetching them one by one
    // from the empty source would break the read limit below.
    const Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 3));
    CountingSource src;
    ASSERT_TRUE(src.OpenSource(cut.data(), uint32_t(cut.size())));
    void* px = _rg6_ReadJPG(&src, &w, &h, 24, 0);
    ASSERT_NE(px, nullptr);
    Rastergem::plat::GlobalFreeBlock(px);
    EXPECT_LE(src.reads, uint32_t(cut.size() / 4096 + 3));
}

// ---- Orientation ----

struct ProgressLog {
    uint32_t calls = 0, otherTotals = 0;
};

// The user value carries a pointer to the test's log. Returning 1 lets the operation continue;
// StopAtOnce returns 0 to cancel it.
RGBOOL RG_CALL LogProgress(uint32_t, uint32_t total, RGUserValue user)
{
    auto* log = reinterpret_cast<ProgressLog*>(user);
    ++log->calls;
    // 32 is the stored height in the orientation test. A separate pass over a turned image, which
    // is 64 rows high, would report another total and be counted here.
    if (total != 32) ++log->otherTotals;
    return 1;
}

TEST_F(Jpeg, OrientationTurnsAndMirrors)
{
    // Unequal sides make a turn visible in the dimensions, and a mirror alone leaves them as they
    // are.
    const uint32_t W = 64, H = 32;
    const Bytes base = Encode(MakeRGB(W, H), W, H, 24, 100);
    const Decoded ref = Decode(base, 24);
    for (uint32_t o = 1; o <= 8; ++o) {
        // IFD0 with Orientation only; the Exif IFD needs one tag for the writer.
        RGExifWriter wr = _rg6_EXIFCreateWriter(0);
        const uint16_t value = uint16_t(o);
        const uint16_t cs = 1;
        ASSERT_TRUE(_rg6_EXIFWriterAddTag(wr, 274, 3, 1, &value, 0, 0));
        ASSERT_TRUE(_rg6_EXIFWriterAddTag(wr, 40961, 3, 1, &cs, 2, 0));
        RGHGLOBAL block;
        uint32_t size;
        ASSERT_TRUE(_rg6_EXIFWriteTags(wr, &block, &size));
        _rg6_EXIFDestroyWriter(wr);
        // Without this the marker of the previous round could stay in the list, and the file would
        // carry two orientations.
        _rg6_ClearJPGOutputMarkers();
        // libjpeg writes the marker code and length itself, so the block is handed over from its
        // fifth byte on, where the payload starts.
        ASSERT_TRUE(_rg6_AddJPGOutputMarker(static_cast<uint8_t*>(block) + 4, size - 4, 0xE1));
        Rastergem::plat::GlobalFreeBlock(block);
        const Bytes file = Encode(MakeRGB(W, H), W, H, 24, 100);
        _rg6_ClearJPGOutputMarkers();
        const Decoded d = Decode(file, 24, 64);
        ASSERT_FALSE(d.pixels.empty()) << o;
        // Values 5 to 8 exchange width and height; 1 to 4 only mirror or turn by 180 degrees.
        const bool turned = o >= 5;
        EXPECT_EQ(d.width, turned ? H : W) << o;
        EXPECT_EQ(d.height, turned ? W : H) << o;
        // Where the stored pixel (x, y) lands for each value.
        for (uint32_t y = 4; y < H; y += 9)
            for (uint32_t x = 3; x < W; x += 11) {
                uint32_t dx = x, dy = y;
                // For value 6 the stored pixel (3, 4) lands at (32 - 1 - 4, 3) = (27, 3); for
                // value 8 it lands at (4, 64 - 1 - 3) = (4, 60). The comparison can be exact
                // because both files are encoded from the same pixels at the same quality and
                // differ only in the marker.
                switch (o) {
                case 2: dx = W - 1 - x; break;
                case 3: dx = W - 1 - x; dy = H - 1 - y; break;
                case 4: dy = H - 1 - y; break;
                case 5: dx = y; dy = x; break;
                case 6: dx = H - 1 - y; dy = x; break;
                case 7: dx = H - 1 - y; dy = W - 1 - x; break;
                case 8: dx = y; dy = W - 1 - x; break;
                }
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(d.pixels[(size_t(dy) * d.width + dx) * 3 + c], ref.pixels[(size_t(y) * W + x) * 3 + c])
                        << "orientation " << o << " at " << x << "," << y;
            }
        // Progressive display and padded rows ignore the tag.
        EXPECT_EQ(Decode(file, 24, 64 | 8).width, W);
        // Progress covers the decoded rows only: the turn and the mirrors
        // report nothing and cannot be stopped half way.
        ProgressLog log;
        _rg6_SetCallback(LogProgress, reinterpret_cast<RGUserValue>(&log));
        const Decoded withProgress = Decode(file, 24, 64);
        // The callback is removed before the log goes out of scope; left in place, it would write
        // through a dangling pointer in the next round.
        _rg6_SetCallback(nullptr, 0);
        EXPECT_EQ(withProgress.pixels, d.pixels) << o;
        EXPECT_EQ(log.calls, H) << o;
        EXPECT_EQ(log.otherTotals, 0u) << o;
    }
}

// ---- Writing ----

TEST_F(Jpeg, WrittenFileCarriesHeaderCommentsMarkersAndIccInOrder)
{
    // A small display profile: header and one copyright text tag.
    uint8_t icc[156] = {};
    // The profile size is a big-endian 32-bit number, and 156 fits its last byte. The array has to
    // be exactly as long as the header says.
    icc[3] = sizeof icc;
    std::memcpy(icc + 12, "mntr", 4);
    std::memcpy(icc + 16, "RGB ", 4);
    std::memcpy(icc + 20, "XYZ ", 4);
    std::memcpy(icc + 36, "acsp", 4);
    icc[131] = 1;
    // The single tag entry points to offset 0x90 = 144 with size 0x0C = 12, which ends at 156, the
    // end of the array. Changing the text below means changing this size, the header size and the
    // array together.
    std::memcpy(icc + 132, "cprt\0\0\0\x90\0\0\0\x0C", 12);
    // The twelfth byte copied is the literal's own terminator, which ends the text.
    std::memcpy(icc + 144, "text\0\0\0\0abc", 12);
    ASSERT_TRUE(_rg6_SetOutputICCProfile(icc, sizeof icc));
    ASSERT_TRUE(_rg6_AddJPGOutputText("first comment"));
    // An empty text is accepted by the call but writes no segment, so the file must show "first
    // comment" directly followed by "second".
    ASSERT_TRUE(_rg6_AddJPGOutputText(""));
    ASSERT_TRUE(_rg6_AddJPGOutputText("second"));
    uint8_t payload[20];
    for (int i = 0; i < 20; ++i) payload[i] = uint8_t(i);
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(payload, sizeof payload, 0xED));
    // The fractions show truncation: 299.9 is stored as 299, bytes 0x01 0x2B, and 300.2 as 300,
    // bytes 0x01 0x2C. Rounding would make both 300.
    const RGResolution res{299.9, 300.2, 1};
    const Bytes file = Encode(MakeRGB(40, 30), 40, 30, 24, 85, 0, &res);
    ASSERT_FALSE(file.empty());

    const std::vector<Segment> seg = Segments(file);
    ASSERT_GE(seg.size(), 6u);
    EXPECT_EQ(seg[0].code, 0xE0);
    EXPECT_EQ(Bytes(seg[0].payload.begin(), seg[0].payload.begin() + 12),
              (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2B, 0x01, 0x2C}));
    EXPECT_EQ(seg[1].code, 0xFE);
    EXPECT_EQ(std::string(seg[1].payload.begin(), seg[1].payload.end()), "first comment");
    EXPECT_EQ(seg[2].code, 0xFE);
    EXPECT_EQ(std::string(seg[2].payload.begin(), seg[2].payload.end()), "second");
    EXPECT_EQ(seg[3].code, 0xED);
    EXPECT_EQ(seg[3].payload, Bytes(payload, payload + 20));
    EXPECT_EQ(seg[4].code, 0xE2);
    // A chunk starts with the 12-byte identifier, NUL included, then its number and the chunk
    // count, here 1 of 1. The profile itself therefore starts at byte 14.
    EXPECT_EQ(std::memcmp(seg[4].payload.data(), "ICC_PROFILE\0\1\1", 14), 0);
    EXPECT_EQ(Bytes(seg[4].payload.begin() + 14, seg[4].payload.end()), Bytes(icc, icc + sizeof icc));
    EXPECT_EQ(seg[5].code, 0xDB) << "the tables follow the thread's markers";

    if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
    const std::string path = TempPath("order.jpg");
    Save(path, file);
    const std::string out = Shell("exiftool -a -s -s -s -Comment -XResolution -YResolution -ResolutionUnit "
                                "-ProfileClass -ColorSpaceData " + path);
    EXPECT_NE(out.find("second"), std::string::npos) << out;
    EXPECT_NE(out.find("299\n300\ninches"), std::string::npos) << out;
    EXPECT_NE(out.find("Display Device Profile"), std::string::npos) << out;
    // Reduces the verbose listing to the marker names and joins them on one line, so that the
    // order can be checked as a single string. APP13 is the 0xED marker and APP2 the profile.
    const std::string verbose = Shell("exiftool -v " + path + " | grep -o 'APP[0-9]*\\|COM' | tr '\\n' ' '");
    EXPECT_NE(verbose.find("APP0 COM COM APP13 APP2"), std::string::npos) << verbose;
    std::remove(path.c_str());
}

namespace {

// A profile of `size` bytes whose header says so.
Bytes MakeProfile(uint32_t size, uint8_t fill)
{
    // The fill byte tells one test profile from another. The size must be at least 40, since the
    // signature is written at bytes 36 to 39; 3000 becomes 0x00 0x00 0x0B 0xB8 in the header.
    Bytes icc(size, fill);
    icc[0] = uint8_t(size >> 24), icc[1] = uint8_t(size >> 16), icc[2] = uint8_t(size >> 8), icc[3] = uint8_t(size);
    std::memcpy(icc.data() + 36, "acsp", 4);
    return icc;
}

// The profile chunks of a file: their sequence numbers and counts, and the profile joined.
struct IccChunks {
    std::string numbers;
    Bytes joined;
};
// Chunks are joined in file order, not sorted by number, so chunks written out of order show up
// both in the number string and in the joined bytes. A profile in two chunks gives "1/2 2/2 ".
IccChunks FindIccChunks(const Bytes& file)
{
    IccChunks out;
    for (const Segment& s : Segments(file)) {
        if (s.code != 0xE2 || s.payload.size() < 14 || std::memcmp(s.payload.data(), "ICC_PROFILE", 12) != 0) continue;
        out.numbers += std::to_string(s.payload[12]) + "/" + std::to_string(s.payload[13]) + " ";
        out.joined.insert(out.joined.end(), s.payload.begin() + 14, s.payload.end());
    }
    return out;
}

}  // namespace

TEST_F(Jpeg, CopiedMarkersWithAProfileAndAnOutputProfileWriteOneProfile)
{
    const Bytes sourceProfile = MakeProfile(3000, 0x11);
    // Gives the source file a profile of its own, which the later copy brings in as an ordinary
    // APP2 marker.
    ASSERT_TRUE(_rg6_SetOutputICCProfile(sourceProfile.data(), uint32_t(sourceProfile.size())));
    const Bytes source = Encode(MakeRGB(32, 24), 32, 24, 24);
    ASSERT_EQ(FindIccChunks(source).numbers, "1/1 ");
    // A segment holds at most 65533 payload bytes, so the 70000-byte profile cannot fit in one and
    // has to be split in two.
    struct Case {
        const char* what;
        uint32_t outputSize;  // 0: no output profile
        const char* numbers;
    } cases[] = {
        {"the output profile in place of the copied one", 5000, "1/1 "},
        {"a large output profile in numbered chunks", 70000, "1/2 2/2 "},
        {"no output profile: the copied one stays", 0, "1/1 "},
    };
    for (const Case& c : cases) {
        // Drops the output profile and the copied markers of the round before. The last case
        // depends on it: with an output profile still set, the copied one would be replaced.
        _rg6_ThreadExit();
        CRGIO_Memory src;
        ASSERT_TRUE(src.OpenSource(source.data(), uint32_t(source.size())));
        ASSERT_TRUE(_rg6_ReadJPGMarkers(&src, 0)) << c.what;
        _rg6_CopyJPGInputMetadataToOutputMetadata();
        // With outputSize 0 this profile is never used, but MakeProfile still needs room for its
        // signature, hence the 100.
        const Bytes output = MakeProfile(c.outputSize ? c.outputSize : 100, 0x22);
        if (c.outputSize) ASSERT_TRUE(_rg6_SetOutputICCProfile(output.data(), uint32_t(output.size())));
        const IccChunks found = FindIccChunks(Encode(MakeRGB(32, 24), 32, 24, 24));
        EXPECT_EQ(found.numbers, c.numbers) << c.what;
        EXPECT_EQ(found.joined, c.outputSize ? output : sourceProfile) << c.what;
    }
}

TEST_F(Jpeg, NoJfifFlagAdobeMarkerAndBottomUp)
{
    const Bytes rgb = MakeRGB(16, 16);
    EXPECT_NE(Segments(Encode(rgb, 16, 16, 24, 90, 32))[0].code, 0xE0);
    Bytes cmyk(16 * 16 * 4, 100);
    // libjpeg writes no JFIF header for CMYK, so the Adobe marker 0xEE comes first even without
    // flag 32.
    const std::vector<Segment> s = Segments(Encode(cmyk, 16, 16, 32));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].code, 0xEE);
    EXPECT_EQ(std::memcmp(s[0].payload.data(), "Adobe", 5), 0);

    // With flag 4 the buffer's last row is the image's first row.
    const Decoded up = Decode(Encode(rgb, 16, 16, 24, 100), 24);
    const Decoded down = Decode(Encode(rgb, 16, 16, 24, 100, 4), 24);
    ASSERT_EQ(up.pixels.size(), down.pixels.size());
    // A row is 16 x 3 = 48 bytes, and row y of one image is compared with row 15 - y of the other.
    // Turning the buffer over puts other pixels into each compressed block, so the losses differ a
    // little and a tolerance of 8 is allowed.
    for (uint32_t y = 0; y < 16; ++y)
        EXPECT_LE(MaxDiff(Bytes(up.pixels.begin() + y * 48, up.pixels.begin() + y * 48 + 48),
                          Bytes(down.pixels.begin() + (15 - y) * 48, down.pixels.begin() + (16 - y) * 48)),
                  8);
}

TEST_F(Jpeg, WriterRefusalsAndRowCounts)
{
    const Bytes px = MakeRGB(8, 8);
    CRGIO_DynamicMemory d;
    d.Open(false);
    // The whole-image call checks the depth itself and gives 5. The row writer below passes 16 on
    // to libjpeg's setup, which refuses it, and so gives 4.
    EXPECT_EQ(_rg6_WriteJPG(&d, px.data(), 8, 8, 16, 24, 90, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_InitWriteJPGLines(&d, 8, 8, 90, 16, nullptr, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 4u);
    EXPECT_EQ(_rg6_InitWriteJPGLines(&d, 0, 8, 90, 24, nullptr, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    // The argument order differs from _rg6_WriteJPG: here quality 90 comes before depth 24, and
    // there is no stride.
    RGJpegWriter w = _rg6_InitWriteJPGLines(&d, 8, 2, 90, 24, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(_rg6_WriteNextJPGLine(w, px.data()));
    EXPECT_TRUE(_rg6_WriteNextJPGLine(w, px.data()));
    // The third row of a two-row image is refused with 24, yet the file is complete, so finishing
    // it still succeeds.
    EXPECT_FALSE(_rg6_WriteNextJPGLine(w, px.data()));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyWriteJPGLines(w));

    CRGIO_DynamicMemory d2;
    d2.Open(false);
    w = _rg6_InitWriteJPGLines(&d2, 8, 4, 90, 24, nullptr, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(_rg6_WriteNextJPGLine(w, px.data()));
    // One row of four was written. libjpeg refuses to end an incomplete image, which is why the
    // result of this call has to be checked, not only those of the rows.
    EXPECT_FALSE(_rg6_DestroyWriteJPGLines(w));
    EXPECT_EQ(_rg6_GetLastError(), 4u) << "rows missing";

    // A marker payload too long for a segment is libjpeg's error, reported as 4.
    Bytes big(70000, 1);
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(big.data(), uint32_t(big.size()), 0xE5));
    EXPECT_TRUE(Encode(px, 8, 8, 24).empty());
    EXPECT_EQ(_rg6_GetLastError(), 4u);
}

namespace {
RGBOOL RG_CALL StopAtOnce(uint32_t, uint32_t, RGUserValue) { return 0; }
}

TEST_F(Jpeg, ProgressCancelRecords14)
{
    _rg6_SetCallback(StopAtOnce, 0);
    const Bytes px = MakeRGB(16, 16);
    CRGIO_DynamicMemory d;
    d.Open(false);
    // The return value is left unchecked because a cancelled write can still report the bytes
    // already in the destination; the error code is what tells.
    _rg6_WriteJPG(&d, px.data(), 16, 16, 24, 48, 90, nullptr, 0);
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    // The encoder reports progress too, so the callback has to be off while the input for the read
    // test is made.
    _rg6_SetCallback(nullptr, 0);
    const Bytes file = Encode(px, 16, 16, 24);
    _rg6_SetCallback(StopAtOnce, 0);
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
    uint32_t w, h;
    void* partly = _rg6_ReadJPG(&src, &w, &h, 24, 0);
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    EXPECT_NE(partly, nullptr) << "the buffer read so far comes back";
    // A cancelled read hands over its buffer like a finished one, and the caller still has to free
    // it.
    Rastergem::plat::GlobalFreeBlock(partly);
    _rg6_SetCallback(nullptr, 0);
}

TEST_F(Jpeg, ImageMagickReadsWhatTheLibraryWrites)
{
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick not installed";
    const Bytes rgb = MakeRGB(48, 32);
    struct Case {
        uint32_t depth, flags;
        const char* expect;
    } cases[] = {{24, 0, "48 32 sRGB Baseline"}, {24, 1, "48 32 sRGB Progressive"}, {8, 0, "48 32 Gray Baseline"}};
    for (const Case& c : cases) {
        const Bytes px = c.depth == 8 ? MakeGrey(48, 32) : rgb;
        const std::string path = TempPath("im.jpg");
        Save(path, Encode(px, 48, 32, c.depth, 90, c.flags));
        const std::string out = Shell("identify -format '%w %h %[colorspace] %[interlace]' " + path);
        // The last word of the expected text is only a label. It is replaced by what identify
        // prints for interlacing, so "48 32 sRGB Progressive" is compared as "48 32 sRGB JPEG",
        // and a baseline file as "None".
        EXPECT_EQ(out, std::string(c.expect).replace(std::string(c.expect).rfind(' ') + 1, std::string::npos,
                                                   c.flags & 1 ? "JPEG" : "None"))
            << out;
        // Pixels as ImageMagick decodes them match the library's own decoding.
        if (c.depth == 24) {
            const std::string ppm = TempPath("im.ppm");
            Shell("convert " + path + " " + ppm);
            const Bytes p = Load(ppm);
            const Decoded own = Decode(Load(path), 24);
            // A PPM starts with a text header, so the pixels are taken from the end: the last 48 x
            // 32 x 3 = 4608 bytes. Two decoders may round differently, hence the tolerance of 2.
            ASSERT_GE(p.size(), own.pixels.size());
            EXPECT_LE(MaxDiff(Bytes(p.end() - long(own.pixels.size()), p.end()), own.pixels), 2);
            std::remove(ppm.c_str());
        }
        std::remove(path.c_str());
    }
}

// ---- Markers ----

namespace {

// The length field counts its own two bytes but not the marker, so a payload of 5 bytes is stored
// with length 7. Payloads must stay within 65533 bytes, or the length would wrap.
Bytes WithSegments(const Bytes& jpeg, const std::vector<std::pair<uint8_t, Bytes>>& segs)
{
    // Inserted right after SOI, before whatever the writer put there.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const auto& [code, payload] : segs) {
        out.push_back(0xFF);
        out.push_back(code);
        out.push_back(uint8_t((payload.size() + 2) >> 8));
        out.push_back(uint8_t(payload.size() + 2));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Takes the length explicitly because the payloads contain NUL bytes, at which a plain C string
// would end.
Bytes Str(const char* s, size_t n) { return Bytes(s, s + n); }

}  // namespace

TEST_F(Jpeg, MarkerReaderListsCommentsAndAppSegments)
{
    const Bytes plain = Encode(MakeRGB(16, 16), 16, 16, 24);
    // An Exif identifier followed by a big-endian TIFF header whose directory, at offset 8, has no
    // entries. Padding to 100 bytes gives a round payload size for the checks below.
    Bytes exif = Str("Exif\0\0MM\0\x2A\0\0\0\x08\0\0", 16);
    exif.resize(100, 0);
    const Bytes file = WithSegments(plain, {{0xE1, exif}, {0xFE, Str("hello", 5)}, {0xFE, Str("ab\0cd", 5)}});
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(_rg6_ReadJPGMarkers(&src, 0));
    ASSERT_EQ(_rg6_GetJPGInputTextCount(), 2u);
    ASSERT_EQ(_rg6_GetJPGInputMarkerCount(), 1u) << "the APP0 is not stored";
    auto* text = static_cast<char*>(_rg6_GetJPGInputText(0));
    EXPECT_STREQ(text, "hello");
    Rastergem::plat::GlobalFreeBlock(text);
    text = static_cast<char*>(_rg6_GetJPGInputText(1));
    EXPECT_STREQ(text, "ab");
    Rastergem::plat::GlobalFreeBlock(text);
    RGHGLOBAL data;
    uint32_t size, code;
    ASSERT_TRUE(_rg6_GetJPGInputMarker(0, &data, &size, &code));
    // An input marker is returned with its two marker bytes and two length bytes in front: 100 + 4
    // = 104.
    EXPECT_EQ(size, 104u);
    EXPECT_EQ(code, 0xE1u);
    // The stored length is 0x66 = 102, the payload plus its own two bytes. The literal is split
    // because the E of "Exif" would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(std::memcmp(data, "\xFF\xE1\x00\x66" "Exif", 8), 0);
    Rastergem::plat::GlobalFreeBlock(data);

    _rg6_CopyJPGInputMetadataToOutputMetadata();
    ASSERT_TRUE(_rg6_GetJPGOutputMarker(0, &data, &size, &code));
    // Copying to the output list drops the four leading bytes, since the writer produces them
    // again; keeping them would put a marker inside the payload.
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(std::memcmp(data, "Exif", 4), 0);
    Rastergem::plat::GlobalFreeBlock(data);

    // A second file replaces the lists.
    CRGIO_Memory src2;
    ASSERT_TRUE(src2.OpenSource(plain.data(), uint32_t(plain.size())));
    ASSERT_TRUE(_rg6_ReadJPGMarkers(&src2, 0));
    EXPECT_EQ(_rg6_GetJPGInputTextCount(), 0u);
    EXPECT_EQ(_rg6_GetJPGInputMarkerCount(), 0u);

    const Bytes junk = Str("not a jpeg at all", 17);
    CRGIO_Memory src3;
    ASSERT_TRUE(src3.OpenSource(junk.data(), uint32_t(junk.size())));
    EXPECT_FALSE(_rg6_ReadJPGMarkers(&src3, 0));
    EXPECT_EQ(_rg6_GetLastError(), 9u);
}

TEST_F(Jpeg, McuSizeAndTrimRule)
{
    const Bytes s420 = Encode(MakeRGB(100, 64), 100, 64, 24);
    const uint32_t one[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Factors of 1 switch off chroma subsampling, which shrinks the MCU from 16 x 16 to 8 x 8.
    // Passing null afterwards restores the default, so that the file after it is subsampled again.
    _rg6_SetJPGDownsampleFactors(one, one);
    const Bytes s444 = Encode(MakeRGB(100, 64), 100, 64, 24);
    _rg6_SetJPGDownsampleFactors(nullptr, nullptr);
    const Bytes tiny = Encode(MakeRGB(10, 10), 10, 10, 24);
    struct Case {
        const Bytes* file;
        uint32_t mw, mh;
    } cases[] = {{&s420, 16, 16}, {&s444, 8, 8}};
    for (const Case& c : cases) {
        CRGIO_Memory src;
        ASSERT_TRUE(src.OpenSource(c.file->data(), uint32_t(c.file->size())));
        uint32_t mw = 0, mh = 0;
        ASSERT_TRUE(_rg6_GetJPGMCUSize(&src, &mw, &mh));
        EXPECT_EQ(mw, c.mw);
        EXPECT_EQ(mh, c.mh);
    }
    for (uint32_t code = 1; code <= 7; ++code) {
        CRGIO_Memory src, t;
        ASSERT_TRUE(src.OpenSource(s420.data(), uint32_t(s420.size())));
        ASSERT_TRUE(t.OpenSource(tiny.data(), uint32_t(tiny.size())));
        // Width 100 is six MCUs of 16 plus 4 pixels, while height 64 is exactly four. Only the
        // transforms that move the right edge to the left or the top need a trim: 1, 3, 6 and 7.
        const bool needsTrim = code == 1 || code == 3 || code == 6 || code == 7;
        EXPECT_EQ(_rg6_JPGCanDoLosslessTransform(&src, uint8_t(code)) != 0, !needsTrim) << code;
        // The 10 x 10 file has no full MCU in either direction, so trimming would leave nothing;
        // each of the seven transforms is expected to be accepted.
        EXPECT_TRUE(_rg6_JPGCanDoLosslessTransform(&t, uint8_t(code)));
    }
}

TEST_F(Jpeg, MarkerCopyNormalAndReplacement)
{
    const Bytes plain = Encode(MakeRGB(16, 16), 16, 16, 24);
    const Bytes file = WithSegments(plain, {{0xE1, Str("Exif\0\0one", 9)}, {0xE2, Str("two", 3)},
                                            {0xED, Str("Photoshop 3.0", 13)}, {0xFE, Str("old", 3)}});
    ASSERT_TRUE(_rg6_AddJPGOutputText("new text"));
    // Opens a fresh source and destination for each copy, and fetches the error code straight
    // after the call, before another library call can change it. A failed copy comes back as empty
    // bytes.
    auto copy = [&](uint32_t flags, uint32_t& code) {
        CRGIO_Memory src;
        src.OpenSource(file.data(), uint32_t(file.size()));
        CRGIO_DynamicMemory dst;
        dst.Open(false);
        const bool ok = _rg6_CopyJPGWithNewMarkers(&src, &dst, flags);
        code = _rg6_GetLastError();
        return ok ? Contents(dst) : Bytes();
    };
    uint32_t code;
    // Flags 0: every APPn and COM of the source is gone; the new text precedes the first frame header.
    std::vector<Segment> s = Segments(copy(0, code));
    ASSERT_EQ(code, 0u);
    std::string order;
    // The codes are listed in decimal: 219 is a quantization table, 254 a comment, 192 the
    // baseline frame header, 196 a Huffman table and 218 the start of scan.
    for (const Segment& g : s) order += std::to_string(g.code) + " ";
    EXPECT_EQ(order, "219 219 254 192 196 196 196 196 218 ") << "tables, the new COM, then the frame on";
    EXPECT_EQ(Decode(copy(0, code), 24).pixels, Decode(plain, 24).pixels);

    // The text is removed so that the next copy has only markers to replace; the source's own
    // comment is then expected to stay.
    _rg6_ClearJPGOutputText();
    const uint8_t a[] = {'A'}, b[] = {'B'};
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(a, 1, 0xE1));
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(b, 1, 0xE2));
    s = Segments(copy(64, code));
    ASSERT_EQ(code, 0u);
    order.clear();
    // A star marks a one-byte payload, which only the two new markers have. It shows that 225 and
    // 226 carry the new data in the old places and are not the source's segments.
    for (const Segment& g : s) order += std::to_string(g.code) + (g.payload.size() == 1 ? "*" : "") + " ";
    EXPECT_EQ(order, "225* 226* 254 224 219 219 192 196 196 196 196 218 ") << "APP1, APP2 replaced, APP13 dropped";

    // 0xD0 is a restart marker, not an APPn code, and the copy refuses it with 76.
    ASSERT_TRUE(_rg6_SetJPGOutputMarker(0, a, 1, 0xD0));
    copy(64, code);
    EXPECT_EQ(code, 76u);
    const Bytes junk = Str("GIF89a", 6);
    CRGIO_Memory src;
    src.OpenSource(junk.data(), 6);
    CRGIO_DynamicMemory dst;
    dst.Open(false);
    EXPECT_FALSE(_rg6_CopyJPGWithNewMarkers(&src, &dst, 0));
    EXPECT_EQ(_rg6_GetLastError(), 9u);
}

// ---- Lossless transforms against jpegtran ----

namespace {

// Runs a crop when a rectangle is given and a plain transform otherwise. Failure gives empty
// bytes, so callers read the last error right after it.
Bytes Transform(const Bytes& file, uint32_t flags, const uint32_t* rect = nullptr)
{
    CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    CRGIO_DynamicMemory dst;
    dst.Open(false);
    const bool ok = rect ? _rg6_JPGTransformCrop(&src, &dst, rect, flags) : _rg6_JPGTransform(&src, &dst, flags);
    return ok ? Contents(dst) : Bytes();
}

}  // namespace

TEST_F(Jpeg, TransformSizesFollowTheTrimRule)
{
    const Bytes file = Encode(MakeRGB(100, 64), 100, 64, 24);
    // Transform 7 moves the 4 odd columns of the 100-pixel width to the top, where a partial MCU
    // cannot stand, so they are cut: 64 x 96. With 0x200 they are kept: 64 x 100. Transform 5
    // leaves them at the bottom and needs no cut.
    struct Case {
        uint32_t flags, w, h;
    } cases[] = {{7, 64, 96}, {7 | 0x200, 64, 100}, {5, 64, 100}, {5 | 0x200, 64, 100}, {1, 96, 64},
                 {2, 100, 64}, {4, 64, 100},        {6, 96, 64},  {3, 64, 96}};
    for (const Case& c : cases) {
        const Decoded d = Decode(Transform(file, c.flags), 24);
        EXPECT_EQ(d.width, c.w) << std::hex << c.flags;
        EXPECT_EQ(d.height, c.h) << std::hex << c.flags;
    }
    // Reading at depth 8 succeeds only for a grey file, so this also proves that flag 0x100
    // removed the colour.
    const Decoded grey = Decode(Transform(file, 0x100 | 6), 8);
    EXPECT_EQ(grey.width, 96u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
}

TEST_F(Jpeg, TransformsMatchJpegtran)
{
    if (!HaveTool("jpegtran")) GTEST_SKIP() << "jpegtran not installed";
    // A file with an EXIF block, so both tools adjust and keep the same markers.
    const Bytes file = WithSegments(Encode(MakeRGB(100, 64), 100, 64, 24, 92), {{0xFE, Str("kept", 4)}});
    const std::string in = TempPath("in.jpg"), ref = TempPath("ref.jpg");
    Save(in, file);
    struct Case {
        uint32_t flags;
        const char* args;
    } cases[] = {
        {1, "-flip horizontal -trim"}, {1 | 0x200, "-flip horizontal"}, {2, "-flip vertical -trim"},
        {2 | 0x200, "-flip vertical"}, {3, "-transverse -trim"},        {3 | 0x200, "-transverse"},
        {4, "-transpose"},             {5, "-rotate 90 -trim"},         {5 | 0x200, "-rotate 90"},
        {6, "-rotate 180 -trim"},      {6 | 0x200, "-rotate 180"},      {7, "-rotate 270 -trim"},
        {7 | 0x200, "-rotate 270"},    {0x400 | 5, "-rotate 90 -trim -progressive"},
    };
    for (const Case& c : cases) {
        // Deletes the previous result first. If jpegtran then fails, the file is missing and the
        // check for empty pixels fires, instead of a comparison with the output of an earlier
        // case.
        std::remove(ref.c_str());
        Shell(std::string("jpegtran -copy all ") + c.args + " -outfile " + ref + " " + in);
        // Both files go through the same decoder, so decoding adds no difference of its own, and a
        // lossless transform must match to the last bit.
        const Decoded theirs = Decode(Load(ref), 24), ours = Decode(Transform(file, c.flags), 24);
        ASSERT_FALSE(theirs.pixels.empty()) << c.args;
        EXPECT_EQ(ours.width, theirs.width) << c.args;
        EXPECT_EQ(ours.height, theirs.height) << c.args;
        EXPECT_TRUE(ours.pixels == theirs.pixels) << c.args;
    }
    // Crops: left and up to MCU edges; a negative offset counts from the far edge.
    const Bytes wide = Encode(MakeRGB(256, 64), 256, 64, 24, 92);
    Save(in, wide);
    // The rectangle is left, top, right, bottom: 20 to 84 and 10 to 58 is 64 x 48. In the second,
    // left is -16 and right wraps round to 48, still 64 apart; counted from the far edge the crop
    // starts at 256 - 16 - 64 = 176.
    struct Crop {
        uint32_t rect[4];
        const char* spec;
    } crops[] = {{{20, 10, 84, 58}, "64x48+20+10"}, {{uint32_t(-16), 0, uint32_t(-16) + 64, 32}, "64x32+176+0"}};
    for (const Crop& c : crops) {
        std::remove(ref.c_str());
        Shell(std::string("jpegtran -copy all -crop ") + c.spec + " -outfile " + ref + " " + in);
        const Decoded theirs = Decode(Load(ref), 24), ours = Decode(Transform(wide, 6, c.rect), 24);
        ASSERT_FALSE(theirs.pixels.empty()) << c.spec;
        EXPECT_EQ(ours.width, theirs.width) << c.spec;
        EXPECT_EQ(ours.height, theirs.height) << c.spec;
        EXPECT_TRUE(ours.pixels == theirs.pixels) << c.spec;
    }
    std::remove(in.c_str());
    std::remove(ref.c_str());
}

TEST_F(Jpeg, TransformRefusalsAndCancel)
{
    const Bytes file = Encode(MakeRGB(64, 32), 64, 32, 24);
    // The left edge at 70 lies beyond the 64-pixel width, so nothing of the image is inside the
    // rectangle.
    const uint32_t outside[4] = {70, 0, 80, 10};
    EXPECT_TRUE(Transform(file, 0, outside).empty());
    EXPECT_EQ(_rg6_GetLastError(), 9u);
    Bytes cmyk(16 * 16 * 4, 90);
    EXPECT_TRUE(Transform(Encode(cmyk, 16, 16, 32), 0x100 | 1).empty()) << "grey output of a CMYK file";
    EXPECT_EQ(_rg6_GetLastError(), 9u);
    _rg6_SetCallback(StopAtOnce, 0);
    // A cancelled transform reports failure, unlike a cancelled read, which still returns its
    // buffer.
    EXPECT_TRUE(Transform(file, 5).empty());
    EXPECT_EQ(_rg6_GetLastError(), 14u);
    _rg6_SetCallback(nullptr, 0);
}
