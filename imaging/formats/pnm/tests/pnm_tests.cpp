// PBM/PGM/PPM: netpbm's own tools as the independent judge (plain and raw,
// 16-bit), the scaling by maxval, layouts and bad input.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;

namespace {

class Pnm : public FormatTest {};

// stride describes the expected result and is not sent to the reader. A padded read must pass it,
// since the default assumes packed rows.
Img ReadPnm(const Bytes& f, uint32_t depth, uint32_t flags = 0, uint64_t stride = 0)
{
    Img r;
    Source s(f);
    void* p = _rg6_ReadPNM(&s.io, &r.w, &r.h, depth, flags);
    r.Take(p, (stride ? stride : RowBytes(r.w, depth, false)) * r.h);
    return r;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Has Netpbm rewrite f in plain form, then turns each run of spaces and newlines into one space.
// The final newline becomes a space too, which is why the expected strings end in one. Each call
// overwrites the same in.pnm.
std::string Plain(const Bytes& f)
{
    Save(TempPath("in.pnm"), f);
    return jpegtest::Shell("pnmtoplainpnm '" + TempPath("in.pnm") + "' | tr -s ' \\n' ' '");
}

// Besides returning the file, this checks on every use that the export's return value matches the
// destination's high-water mark.
Bytes Write(const Bytes& px, uint32_t w, uint32_t h, uint32_t depth, uint32_t stride, uint32_t maxval, uint32_t flags)
{
    Dest d;
    const uint32_t n = _rg6_WritePNM(&d.io, px.data(), w, h, depth, stride, maxval, flags);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(n, d.io.HighWater());
    return d.Contents();
}

}  // namespace

TEST_F(Pnm, NetpbmToolsReadWhatWeWrite)
{
    // 3 x 2 PPM, raw and plain; netpbm's plain form of both is the same.
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 250, 251, 252, 253, 254, 255};
    const Bytes raw = Write(rgb, 3, 2, 24, 9, 255, 0);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 2), "P6");
    const Bytes plain = Write(rgb, 3, 2, 24, 9, 255, 0x400);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 2), "P3");
    EXPECT_EQ(Plain(raw), "P3 3 2 255 1 2 3 4 5 6 7 8 9 10 11 12 250 251 252 253 254 255 ");
    EXPECT_EQ(Plain(plain), Plain(raw));
    // 16-bit grey with maxval 1000, bottom-up rows, stride in 16-bit units.
    const uint16_t grey[4] = {0, 999, 1000, 500};
    const Bytes g(reinterpret_cast<const uint8_t*>(grey), reinterpret_cast<const uint8_t*>(grey) + 8);
    // Depth 8 with maxval 1000 means 16-bit samples, so stride 2 is 4 bytes. Flag 4 reads the rows
    // bottom-up, so 1000 500 comes out ahead of 0 999.
    const Bytes pgm = Write(g, 2, 2, 8, 2, 1000, 4);
    EXPECT_EQ(Plain(pgm), "P2 2 2 1000 1000 500 0 999 ");
    // PBM: set bits are black (1); plain output is plain through and through.
    const Bytes bits = {0xA0, 0x40};
    // Three pixels use the top three bits of each byte: 0xA0 gives 101 and 0x40 gives 010.
    const Bytes pbm = Write(bits, 3, 2, 1, 1, 1, 0x400);
    EXPECT_EQ(std::string(pbm.begin(), pbm.end()).substr(0, 2), "P1");
    EXPECT_EQ(Plain(pbm), "P1 3 2 101 010 ");
    EXPECT_EQ(Plain(Write(bits, 3, 2, 1, 1, 1, 0)), "P1 3 2 101 010 ");
}

TEST_F(Pnm, WeReadWhatNetpbmWritesPlainAndRaw)
{
    Save(TempPath("ramp.pgm"), {});
    ASSERT_EQ(std::system(("pgmramp -lr -maxval 1023 7 3 > '" + TempPath("ramp.pgm") + "'").c_str()), 0);
    const Bytes raw = Load(TempPath("ramp.pgm"));
    const Bytes plain = Text(jpegtest::Shell("pnmtoplainpnm '" + TempPath("ramp.pgm") + "'"));
    const std::string numbers = Plain(raw);  // "P2 7 3 1023 v v v ..."
    std::vector<uint32_t> v;
    {
        size_t pos = 0;
        // Skips the magic number, width, height and maxval, leaving pos on the first sample.
        for (int skip = 0; skip < 4; ++skip) pos = numbers.find(' ', pos) + 1;
        while (pos < numbers.size()) {
            // This relies on the trailing space Plain leaves. Without it the last find would
            // return npos, pos would wrap to 0 and the loop would start over.
            const size_t e = numbers.find(' ', pos);
            v.push_back(uint32_t(std::stoul(numbers.substr(pos, e - pos))));
            pos = e + 1;
        }
    }
    ASSERT_EQ(v.size(), 21u);
    // The plain and raw files must give identical samples. A maxval of 1023 makes the raw one use
    // two bytes per sample.
    for (const Bytes* f : {&raw, &plain}) {
        Img r8 = ReadPnm(*f, 8);
        ASSERT_EQ(r8.code, 0u);
        Img r16 = ReadPnm(*f, 16);
        // Flag 8 turns scaling off, so these must equal the file's own numbers.
        Img rawValues = ReadPnm(*f, 16, 8);
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(r8.px[i], v[i] * 255 / 1023) << i;
            uint16_t s16, sraw;
            std::memcpy(&s16, &r16.px[i * 2], 2);
            std::memcpy(&sraw, &rawValues.px[i * 2], 2);
            EXPECT_EQ(s16, v[i] * 65535 / 1023) << i;
            EXPECT_EQ(sraw, v[i]) << i;
        }
    }
    uint32_t w, h, maxval, format;
    Source s(plain);
    ASSERT_TRUE(_rg6_GetPNMDims(&s.io, &w, &h, &maxval, &format, 0));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(maxval, 1023u);
    // The characters P and 2 as two bytes, since the plain file was the one opened.
    EXPECT_EQ(format, 0x5032u);
}

TEST_F(Pnm, LayoutsAndDepthChecks)
{
    const Bytes pbm = Text("P1\n5 2\n1 0 0 0 1\n0 1 1 1 0\n");
    // Row 10001 fills its byte as 10001000, which is 0x88, and 01110 becomes 0x70.
    EXPECT_EQ(Hex(ReadPnm(pbm, 1).px), "8870");
    EXPECT_EQ(Hex(ReadPnm(pbm, 1, 0x80000000u, 4).px), "88000000" "70000000");
    EXPECT_EQ(ReadPnm(pbm, 8).code, 28u);
    const Bytes ppm = Text("P3 2 2 255 1 2 3 4 5 6 7 8 9 10 11 12\n");
    EXPECT_EQ(ReadPnm(ppm, 1).code, 28u);
    // Flag 16 swaps red and blue and flag 32 turns the rows over: the second row, 7 to 12, comes
    // first as 9 8 7 12 11 10.
    const Img swapped = ReadPnm(ppm, 24, 16 | 32);
    EXPECT_EQ(swapped.code, 0u);
    EXPECT_EQ(Hex(swapped.px), "0908070c0b0a" "030201060504");
    Source s(ppm);
    uint32_t w, h;
    void* dib = _rg6_ReadPNM(&s.io, &w, &h, 0, 2);
    ASSERT_NE(dib, nullptr);
    const auto* b = static_cast<const uint8_t*>(dib);
    // Byte 14 is the low byte of the bit count in the 40-byte bitmap header. A 24-bit DIB has no
    // colour table, so the pixels start at byte 40, each 6-byte row padded to 8.
    EXPECT_EQ(b[14], 24);
    EXPECT_EQ(Hex(Bytes(b + 40, b + 56)), "0908070c0b0a0000" "0302010605040000");
    Rastergem::plat::GlobalFreeBlock(dib);
    // Padding is refused for 48 bits before the source is opened, hence the parameter code 5.
    EXPECT_EQ(ReadPnm(ppm, 48, 0x80000000u).code, 5u);
}

TEST_F(Pnm, BadInputGives78)
{
    struct Case {
        const char* what;
        std::string file;
        uint32_t depth, code;
    } cases[] = {
        {"PAM", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01", 8, 78},
        {"not netpbm", "GIF89a", 8, 78},
        {"premature end", "P5 4 4 255 abc", 8, 78},
        {"huge claim", "P5 2000000000 2000000000 255 x", 8, 78},
        {"sample above maxval", "P2 2 1 10 5 11", 8, 78},
        {"bad header", "P2 x y", 8, 78},
        {"zero width", "P2 0 1 10 ", 8, 78},
        {"maxval 0", "P2 1 1 0 0", 8, 78},
        {"empty", "", 8, 38},
    };
    // The cases fail at different stages. "P5 4 4 255 abc" has a valid header but is 14 bytes long
    // for 16 samples, so the size check stops it. The sample 11 over maxval 10 gets past that
    // check and fails inside Netpbm while a row is being read, after the result block has been
    // allocated.
    for (const Case& c : cases) EXPECT_EQ(ReadPnm(Text(c.file), c.depth).code, c.code) << c.what;
    const Bytes pam = Text("P7\n");
    Source s(pam);
    uint32_t w, h, m, f;
    EXPECT_FALSE(_rg6_GetPNMDims(&s.io, &w, &h, &m, &f, 0));
    EXPECT_EQ(_rg6_GetLastError(), 78u);
    EXPECT_EQ(_rg6_WritePNM(nullptr, nullptr, 1, 1, 8, 1, 255, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    Dest d;
    const Bytes one = {1};
    // Depth 12 matches no kind, so it is refused before Netpbm is started.
    EXPECT_EQ(_rg6_WritePNM(&d.io, one.data(), 1, 1, 12, 1, 255, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}
