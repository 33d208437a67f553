// Photo CD: packs and overview files built from the layout, checked by hand
// against the conversion formulas and tone tables; sizes, orientation,
// corrections, refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;

namespace {

// Checks the PCD reader through its exported calls. Pack and the overview test lay out the file
// bytes in memory, a Source hands them to the call being tested, and Img carries back the size,
// pixels and error code. Expect turns a converted value into a byte through the included tone
// tables, so expected pixels follow from luma and chroma alone. The last test has ImageMagick's
// convert write a pack to disk and compares both decodings statistically.
class Pcd : public FormatTest {};

#include "formats/pcd/pcd_tone_tables.inc"

// A pack whose three stored levels are uniform luma y and chroma c1, c2.
Bytes Pack(uint8_t y, uint8_t c1, uint8_t c2, bool setA, uint8_t orientation, const Bytes& corrections = {})
{
    // The total is 196608 + 589824 = 786432 bytes, exactly the end of the 768 x 512 level. The
    // smaller levels end at 45056 and 194560, below the start of the next one, so no fill
    // overwrites another.
    Bytes f(196608 + 768 * 512 * 3 / 2, 0);
    std::memcpy(&f[2048], setA ? "PCDS" : "PCD_", 4);
    f[3586] = orientation;
    const uint32_t starts[3] = {8192, 47104, 196608};
    for (int l = 0; l < 3; ++l) {
        const uint32_t w = 192u << l, h = 128u << l;
        uint8_t* p = &f[starts[l]];
        // Two luma rows share one half-width row of each chroma: 2w + w/2 + w/2 = 3w bytes a
        // group. At 192 x 128 that is 64 groups of 576 bytes, 36864 in total.
        for (uint32_t g = 0; g < h / 2; ++g) {
            std::memset(p, y, 2 * w);
            std::memset(p + 2 * w, c1, w / 2);
            std::memset(p + 2 * w + w / 2, c2, w / 2);
            p += 3 * w;
        }
    }
    if (!corrections.empty()) {
        // A gap of 8192 zero bytes puts the corrections at offset 794624.
        f.resize(f.size() + 8192, 0);
        f.insert(f.end(), corrections.begin(), corrections.end());
    }
    return f;
}

uint8_t Expect(double v, bool setA)
{
    // Clamping before the cast keeps the index within 0 to 350. The cast drops the fraction, so
    // 135.84 looks up entry 135.
    const int i = int(std::clamp(v, 0.0, 350.0));
    return setA ? kToneA[i] : kToneB[i];
}

Img ReadPcd(const Bytes& f, uint32_t res, uint32_t flags = 0)
{
    Img r;
    Source s(f);
    void* p = _rg6_ReadPCD(&s.io, &r.w, &r.h, res, flags);
    // The length depends on w and h, so it is computed after the call has filled them in. A DIB
    // has a 40-byte header and rows padded to four bytes.
    r.Take(p, (flags & 2) ? 40 + uint64_t((r.w * 3 + 3) / 4 * 4) * r.h : uint64_t(r.w) * r.h * 3);
    return r;
}

}  // namespace

TEST_F(Pcd, StoredLevelsSizesConversionsAndOrientation)
{
    for (bool setA : {false, true}) {
        const Bytes f = Pack(100, 170, 120, setA, 0);
        const double kY = setA ? 1.402 : 1.3584;
        // Chroma 156 and 137 are neutral, so blue rises by 14 steps here and red falls by 17. With
        // set B, red is 135.84 - 30.97 = 104.87, entry 104; green uses entry 145 and blue 166.
        const uint8_t r = Expect(kY * 100 + (setA ? 1.88 : 1.8215) * (120 - 137), setA);
        const uint8_t g = Expect(kY * 100 + (setA ? -0.444066 : -0.4302726) * (170 - 156) +
                                     (setA ? -0.95692 : -0.9271435) * (120 - 137), setA);
        const uint8_t b = Expect(kY * 100 + (setA ? 2.289 : 2.2179) * (170 - 156), setA);
        const uint32_t sizes[][3] = {{0, 192, 128}, {1, 192, 128}, {2, 384, 256}, {3, 768, 512}};
        for (const auto& s : sizes) {
            const Img im = ReadPcd(f, s[0]);
            ASSERT_EQ(im.code, 0u) << s[0];
            EXPECT_EQ(im.w, s[1]);
            EXPECT_EQ(im.h, s[2]);
            ASSERT_EQ(im.px.size(), size_t(s[1]) * s[2] * 3);
            EXPECT_EQ(im.px[0], r) << setA;
            EXPECT_EQ(im.px[1], g) << setA;
            EXPECT_EQ(im.px[2], b) << setA;
            // The last pixel shows that the level was filled to its end.
            EXPECT_EQ(im.px[im.px.size() - 3], r);
        }
    }
    // Orientation 1 at resolution 3: 512 x 768.
    const Img turned = ReadPcd(Pack(80, 156, 137, false, 1), 3);
    EXPECT_EQ(turned.code, 0u);
    EXPECT_EQ(turned.w, 512u);
    EXPECT_EQ(turned.h, 768u);
    // A packed DIB: 24-bit, B,G,R.
    const Img dib = ReadPcd(Pack(100, 156, 137, false, 0), 1, 2);
    // 43 bytes are the 40-byte header and one pixel. Byte 0 is the header's own size, byte 14 its
    // bit count.
    ASSERT_GE(dib.px.size(), 43u);
    EXPECT_EQ(dib.px[0], 40);
    EXPECT_EQ(dib.px[14], 24);
    EXPECT_EQ(dib.px[40], Expect(135.84, false));
}

TEST_F(Pcd, CorrectionsOfTheNextResolution)
{
    // One table: code "0" (length 1) adds 10; a sync word, luma row 5, then 1536 codes; then the stream ends.
    Bytes c = {0x00, 0x00, 0x00, 0x00, 10};
    c.insert(c.end(), {0xFF, 0xFF, 0xFE, 0x00, 0x0A});  // 23 ones, a zero, plane 0, row 5, spare bit
    // One zero bit a pixel: 192 bytes give 1536 codes. Row 5 rises from luma 100 to 110, which
    // moves the tone index from 135 to 149.
    c.insert(c.end(), 1536 / 8, 0x00);
    const Bytes f = Pack(100, 156, 137, false, 0, c);
    const Img im = ReadPcd(f, 4);
    ASSERT_EQ(im.code, 0u);
    ASSERT_EQ(im.w, 1536u);
    const uint8_t plain = Expect(1.3584 * 100, false), corrected = Expect(1.3584 * 110, false);
    EXPECT_EQ(im.px[(4 * 1536 + 7) * 3], plain);
    EXPECT_EQ(im.px[(5 * 1536 + 7) * 3], corrected);
    // The last column shows that the codes reach the right edge. Chroma is neutral, so green
    // equals red.
    EXPECT_EQ(im.px[(5 * 1536 + 1535) * 3 + 1], corrected);
    EXPECT_EQ(im.px[(6 * 1536) * 3], plain);
    // A table entry longer than 16 bits: 63. A stream cut before any row: the enlarged image, no error.
    Bytes bad = c;
    // The length byte holds one less than the length, so 16 means 17 bits.
    bad[1] = 16;
    EXPECT_EQ(ReadPcd(Pack(100, 156, 137, false, 0, bad), 4).code, 63u);
    // Five bytes keep the table and drop the sync word.
    const Img cut = ReadPcd(Pack(100, 156, 137, false, 0, Bytes(c.begin(), c.begin() + 5)), 4);
    EXPECT_EQ(cut.code, 0u);
    EXPECT_EQ(cut.px[(5 * 1536 + 7) * 3], plain);
}

TEST_F(Pcd, OverviewFilesAndRefusals)
{
    // Each 192 x 128 picture takes 192 * 128 * 3 / 2 = 36864 bytes, after 10240 bytes that hold
    // the mark, count and orientations.
    Bytes ov(10240 + 36864 * 2, 0);
    std::memcpy(ov.data(), "PCD_OPA", 7);
    ov[11] = 2;
    ov[13] = 3;  // picture 1 turned a quarter clockwise
    std::memset(&ov[10240 + 36864], 90, 36864);
    {
        Source s(ov);
        EXPECT_EQ(_rg6_GetPCDIndexImageCount(&s.io), 2u);
    }
    Img r;
    {
        Source s(ov);
        void* p = _rg6_ReadPCDIndex(&s.io, &r.w, &r.h, 1, 0);
        r.Take(p, uint64_t(r.w) * r.h * 3);
    }
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.w, 128u);
    EXPECT_EQ(r.h, 192u);
    {
        Source s(ov);
        uint32_t w, h;
        // Pictures count from 0, so 2 is one past the last.
        EXPECT_EQ(_rg6_ReadPCDIndex(&s.io, &w, &h, 2, 0), nullptr);
        EXPECT_EQ(_rg6_GetLastError(), 5u);
    }
    EXPECT_EQ(ReadPcd(ov, 1).code, 64u);
    const Bytes pack = Pack(1, 2, 3, false, 0);
    {
        Source s(pack);
        EXPECT_EQ(_rg6_GetPCDIndexImageCount(&s.io), 0u);
        EXPECT_EQ(_rg6_GetLastError(), 64u);
    }
    Bytes noMark = pack;
    noMark[2048] = 'X';
    EXPECT_EQ(ReadPcd(noMark, 1).code, 63u);
    // 5000 bytes keep the mark but end before the first level at 8192. The next cut, at 100000,
    // passes the header checks but ends before resolution 3 starts at 196608, hence a different
    // code.
    EXPECT_EQ(ReadPcd(Bytes(pack.begin(), pack.begin() + 5000), 1).code, 63u);
    EXPECT_EQ(ReadPcd(Bytes(pack.begin(), pack.begin() + 100000), 3).code, 3u);
}

TEST_F(Pcd, ReadsImageMagicksPacksAsImageMagickDoes)
{
    const std::string png = TempPath("pcd_src.png"), pcd = TempPath("im.pcd"), rgb = TempPath("im.rgb");
    ASSERT_EQ(std::system(("convert -size 768x512 gradient:red-blue -fill lime -draw 'rectangle 100,100 300,200' '" +
                           png + "' && convert '" + png + "' '" + pcd + "' && convert '" + pcd + "' -depth 8 'rgb:" +
                           rgb + "'").c_str()),
              0);
    const Bytes theirs = Load(rgb);
    const Img ours = ReadPcd(Load(pcd), 3);
    ASSERT_EQ(ours.code, 0u);
    ASSERT_EQ(ours.w, 768u);
    ASSERT_EQ(ours.h, 512u);
    // The loop below indexes ours.px by positions in theirs, so the sizes must match first.
    ASSERT_EQ(theirs.size(), ours.px.size());
    // Both decode the same stored values; the two programs' colour conversions and tone curves
    // differ, so each channel is compared by its correlation with ImageMagick's.
    for (int c = 0; c < 3; ++c) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        const double n = double(theirs.size() / 3);
        for (size_t i = size_t(c); i < theirs.size(); i += 3) {
            const double a = theirs[i], b = ours.px[i];
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
        const double cov = sab / n - sa * sb / (n * n);
        // This is the covariance over the product of the standard deviations. A constant gain or
        // offset between the programs leaves it unchanged.
        const double r = cov / std::sqrt((saa / n - sa * sa / (n * n)) * (sbb / n - sb * sb / (n * n)));
        EXPECT_GT(r, 0.97) << "channel " << c;
    }
    // The green rectangle is green in ours.
    const uint8_t* p = &ours.px[(150 * 768 + 200) * 3];
    // Row 150, column 200 lies inside the rectangle drawn from 100,100 to 300,200.
    EXPECT_GT(p[1], 150);
    EXPECT_LT(p[0], 90);
}
