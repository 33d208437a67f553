// CALS: pages ImageMagick codes in T.6 decoded to the source's pixels, the
// header rules, partial and faulty streams.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;

namespace {

class Cals : public FormatTest {};

Img ReadCals(const Bytes& f)
{
    Img r;
    Source s(f);
    void* p = _rg6_ReadCALS(&s.io, &r.w, &r.h, 0);
    r.Take(p, (uint64_t(r.w) + 7) / 8 * r.h);
    return r;
}

// Sixteen 128-byte records from the given lines, then the coded data at 2048.
Bytes Page(const std::vector<std::string>& records, const Bytes& data)
{
    Bytes f(2048, ' ');
    for (size_t i = 0; i < records.size() && i < 16; ++i)
        std::memcpy(&f[i * 128], records[i].data(), records[i].size());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}


}  // namespace

TEST_F(Cals, DecodesWhatImageMagickCodes)
{
    // Noise (every mode), shapes with long runs, a width past the make-up codes, odd widths.
    const std::string dir = TempPath("");
    const std::string out = Python(
        "from PIL import Image, ImageDraw\n"
        "import random, subprocess\n"
        "random.seed(7)\n"
        "pages = []\n"
        "a = Image.new('1', (61, 40), 1)\n"
        "a.putdata([random.random() < 0.5 for i in range(61*40)])\n"
        "pages.append(a)\n"
        "b = Image.new('1', (300, 120), 1); d = ImageDraw.Draw(b)\n"
        "for i in range(12): d.ellipse([i*20, i*7, i*20+60, i*7+30], outline=0, width=3)\n"
        "d.rectangle([10, 80, 290, 110], fill=0); d.rectangle([40, 90, 80, 100], fill=1)\n"
        "pages.append(b)\n"
        "c = Image.new('1', (2900, 6), 1); d = ImageDraw.Draw(c)\n"
        "d.line([0, 1, 2899, 1], fill=0); d.rectangle([5, 3, 2700, 4], fill=0); d.point([2899, 5], fill=0)\n"
        "pages.append(c)\n"
        "e = Image.new('1', (9, 3), 0)\n"
        "pages.append(e)\n"
        "for i, p in enumerate(pages):\n"
        "    p.save('" + dir + "cals%d.png' % i)\n"
        "    subprocess.run(['convert', '" + dir + "cals%d.png' % i, 'CALS:" + dir + "cals%d.cal' % i], check=True)\n"
        "    print(p.width, p.height, p.tobytes().hex())\n");
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes f = Load(dir + "cals" + std::to_string(i) + ".cal");
        ASSERT_GT(f.size(), 2048u);
        Img r = ReadCals(f);
        ASSERT_EQ(r.code, 0u);
        // Our rows are padded with white bits, PIL's with zeros.
        const uint32_t stride = (r.w + 7) / 8;
        if (r.w % 8)
            for (uint32_t y = 0; y < r.h; ++y) r.px[y * stride + stride - 1] &= uint8_t(0xFF << (8 - r.w % 8));
        EXPECT_EQ(std::to_string(r.w) + " " + std::to_string(r.h) + " " + Hex(r.px), lines[i]);
        Source s(f);
        uint32_t w, h;
        RGResolution res{};
        ASSERT_TRUE(_rg6_GetCALSDims(&s.io, &w, &h, &res, 0));
        EXPECT_EQ(res.unit, 2u);
        EXPECT_EQ(res.x, res.y);
    }
}

TEST_F(Cals, HeaderRules)
{
    const Bytes eofb = {0x00, 0x10, 0x01};
    struct Case {
        std::vector<std::string> records;
        uint32_t code;
        double density;
    } cases[] = {
        {{"rtype: 1", "rpelcnt: 000008,000002", "rdensty: 0200"}, 0, 200},
        {{"rtype: 1", "rpelcnt: 8,2", "rdensty: 0"}, 0, 300},
        {{"dtype: 1", "rpelcnt: 8,2", "rdensity: 150", "rdensity: 400"}, 0, 400},  // the later record holds
        {{"rtype: 1", "rpelcnt: 000008", "rdensty: 200"}, 85, 0},
        {{"rtype: 1", "rpelcnt: 8,2"}, 85, 0},
        {{"rpelcnt: 8,2", "rdensty: 200"}, 85, 0},
        {{"RTYPE: 1", "rpelcnt: 8,2", "rdensty: 200"}, 85, 0},  // keywords are case-sensitive
        {{"rtype: 4", "rpelcnt: 8,2", "rdensty: 200"}, 86, 0},
        {{"rtype: 2", "rpelcnt: 8,2", "rdensty: 200"}, 86, 0},
        {{"rtype: 1", "rpelcnt: 40000,2", "rdensty: 200"}, 85, 0},  // wider than the decoder holds
        {{"rtype: 1", "rpelcnt: 0,2", "rdensty: 200"}, 85, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records[1]);
        const Bytes f = Page(c.records, eofb);
        Source s(f);
        uint32_t w = 0, h = 0;
        RGResolution res{};
        EXPECT_EQ(bool(_rg6_GetCALSDims(&s.io, &w, &h, &res, 0)), c.code == 0);
        EXPECT_EQ(_rg6_GetLastError(), c.code);
        if (c.code == 0) EXPECT_EQ(res.x, c.density);
        EXPECT_EQ(ReadCals(f).code, c.code);
    }
    // A short header record.
    EXPECT_EQ(ReadCals(Bytes(1000, ' ')).code, 85u);
}

TEST_F(Cals, PartialAndFaultyStreams)
{
    const std::vector<std::string> head = {"rtype: 1", "rpelcnt: 16,4", "rdensty: 300"};
    // One V0 per row over the imaginary white line: all white, then EOFB.
    const Img white = ReadCals(Page(head, {0xF0, 0x01, 0x00, 0x10}));
    ASSERT_EQ(white.code, 0u);
    EXPECT_EQ(white.px, Bytes(8, 0xFF));
    // Row 0: horizontal, white 4 (1011) black 8 (000101), then V0 (1) to the end; each
    // further row three V0 over the row above: 001 1011 000101 1 | 111 111 111.
    const Bytes rows = {0x36, 0x2F, 0xFE};
    const Img r = ReadCals(Page(head, rows));
    ASSERT_EQ(r.code, 0u);
    const Bytes bar = {0xF0, 0x0F};
    EXPECT_EQ(r.px, (Bytes{0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F}));
    // Cut after the first row: full size, the rest white, no error.
    const Img cut = ReadCals(Page(head, {0x36, 0x2E}));
    EXPECT_EQ(cut.code, 0u);
    EXPECT_EQ(cut.px, (Bytes{0xF0, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A code that is in no tree ends the page there, without an error.
    const Img junk = ReadCals(Page(head, {0x36, 0x2C, 0x00, 0x00}));
    EXPECT_EQ(junk.code, 0u);
    EXPECT_EQ(Bytes(junk.px.begin(), junk.px.begin() + 2), bar);
    // VR3 on the first row puts a1 past the width: no image.
    const Img past = ReadCals(Page(head, {0x06}));
    EXPECT_EQ(past.px.size(), 0u);
    EXPECT_EQ(past.code, 17u);
    // A horizontal run past the width: white 64 (11011) + white 2 (0111).
    EXPECT_EQ(ReadCals(Page(head, {0x3B, 0x70})).px.size(), 0u);
    uint32_t w, h;
    EXPECT_EQ(_rg6_ReadCALS(nullptr, &w, &h, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}
