// TLA: round trips of every pixel type, filter and strip size, with and without
// a password, the chunk layout checked by Python's zlib, the output conversions,
// tags, and bad files.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;

namespace {

class Tla : public FormatTest {};

Bytes WriteTla(const Bytes& px, uint32_t w, uint32_t h, uint32_t type, uint32_t rowsPerStrip, uint32_t filter,
               const char* password, const Bytes* pal = nullptr, uint32_t flags = 0, void** tags = nullptr,
               uint32_t* sizes = nullptr, uint32_t tagCount = 0)
{
    Dest d;
    const uint32_t n = _rg6_WriteTLA(&d.io, px.data(), w, h, type * 8, w * type, rowsPerStrip, filter,
                                     pal ? 256 : 0, pal ? pal->data() : nullptr, password, tags, sizes, tagCount,
                                     flags);
    return n ? d.Contents() : Bytes();
}

Img ReadTla(const Bytes& f, uint32_t bpp, const char* password, uint32_t flags = 0, Bytes* pal = nullptr)
{
    Img r;
    Bytes p(1024);
    Source s(f);
    void* b = _rg6_ReadTLA(&s.io, &r.w, &r.h, password, bpp, p.data(), flags);
    r.Take(b, RowBytes(r.w, bpp * 8, flags & 8) * r.h);
    if (pal) *pal = p;
    return r;
}

Bytes Palette()
{
    Bytes p(1024);
    for (int i = 0; i < 256; ++i)
        p[i * 4] = uint8_t(i), p[i * 4 + 1] = uint8_t(i * 3), p[i * 4 + 2] = uint8_t(~i), p[i * 4 + 3] = uint8_t(i * 7);
    return p;
}

}  // namespace

TEST_F(Tla, RoundTripsEveryTypeFilterAndStripSize)
{
    const uint32_t w = 13, h = 45;
    const Bytes pal = Palette();
    for (uint32_t type = 1; type <= 4; ++type)
        for (uint32_t filter = 0; filter < 8; ++filter)
            for (const char* password : {static_cast<const char*>(nullptr), "key"}) {
                SCOPED_TRACE(testing::Message() << type << " " << filter << " " << (password ? password : "-"));
                // Smooth gradients with noise, where each filter has work to do.
                Bytes px(size_t(w) * h * type);
                for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i / type % w * 9 + i / (w * type) * 5 + i % 3);
                const Bytes f = WriteTla(px, w, h, type, 20, filter, password, type == 1 ? &pal : nullptr);
                ASSERT_FALSE(f.empty());
                EXPECT_EQ(0, std::memcmp(f.data(), password ? "TLA\x01" : "TLAU", 4));
                const Img r = ReadTla(f, type == 2 ? 2 : type, password);
                EXPECT_EQ(r.code, 0u);
                EXPECT_EQ(r.px, px);
            }
    // A file without a password opens with any password.
    const Bytes plain = WriteTla(Noise(w * h * 3, 256), w, h, 3, 7, 1, nullptr);
    EXPECT_EQ(ReadTla(plain, 3, "anything").code, 0u);
}

TEST_F(Tla, StripsAndChunksAsPythonZlibReadsThem)
{
    // 45 rows in strips of 20: 20, 20 and 5 rows, each one zlib stream of the filtered rows.
    const uint32_t w = 6, h = 45;
    const Bytes px = Noise(size_t(w) * h * 3, 256, 4);
    uint8_t tag[3] = {'a', 'b', 'c'};
    void* tags[1] = {tag};
    uint32_t sizes[1] = {3};
    const std::string path = TempPath("strips.tla");
    Save(path, WriteTla(px, w, h, 3, 20, 0, nullptr, nullptr, 0, tags, sizes, 1));
    const std::string out = Python(
        "import struct, zlib\n"
        "d = open('" + path + "','rb').read(); p = 4; out = []\n"
        "def chunk():\n"
        "    global p\n"
        "    z, t, n = struct.unpack('<BHI', d[p:p+7]); b = d[p+7:p+7+n]; p += 7 + n\n"
        "    return t, b\n"
        "for want in range(6):\n"
        "    t, b = chunk(); out.append('%d:%s' % (t, b.hex()))\n"
        "rows = b''\n"
        "while p < len(d):\n"
        "    t, b = chunk(); c, r, f = struct.unpack('<IHH', b)\n"
        "    rows += zlib.decompress(d[p:p+c]); p += c; out.append('%d:%d/%d' % (t, r, f))\n"
        "print(' '.join(out)); print(rows.hex())\n");
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0], "100:0100 101:06002d0003000000 104: 102:0100 105:616263 103:00 106:20/0 106:20/0 106:5/0");
    EXPECT_EQ(lines[1], Hex(px));
    EXPECT_EQ(_rg6_GetTLAInputTagCount(), 0u);
    const Bytes file = Load(path);
    Source s(file);
    uint32_t ww, hh, d;
    ASSERT_TRUE(_rg6_GetTLADims(&s.io, &ww, &hh, &d, nullptr));
    EXPECT_EQ(ww * 1000 + hh * 10 + d / 8, 6u * 1000 + 45 * 10 + 3);
    ASSERT_EQ(_rg6_GetTLAInputTagCount(), 1u);
    RGHGLOBAL block;
    uint32_t size;
    ASSERT_TRUE(_rg6_GetTLAInputTag(0, &block, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(0, std::memcmp(block, "abc", 3));
    Rastergem::plat::GlobalFreeBlock(block);
    _rg6_SetLastError(33, "test");
    EXPECT_FALSE(_rg6_GetTLAInputTag(1, &block, &size));
    EXPECT_EQ(_rg6_GetLastError(), 33u);
}

TEST_F(Tla, OutputConversionsAndDibs)
{
    // One pixel of each kind, as the conversion table gives it.
    const Bytes pal = Palette();
    struct Case {
        uint32_t type;
        Bytes stored;
        uint32_t bpp;
        Bytes want;
    } cases[] = {
        {1, {5}, 3, {250, 15, 5}},
        {1, {20}, 4, {235, 60, 20, 140}},
        {1, {20}, 2, {0xE2, 0xF4}},  // alpha 140 > 128: bit 15; red 235>>3=29, green 60>>3=7, blue 20>>3=2
        {2, {0xFF, 0x7F}, 3, {248, 248, 248}},
        {2, {0x1F, 0x80}, 4, {0, 0, 248, 255}},
        {3, {200, 100, 50}, 2, {0x86, 0xE5}},
        {3, {200, 100, 50}, 4, {200, 100, 50, 255}},
        {4, {200, 100, 50, 100}, 2, {0x86, 0x65}},
        {4, {200, 100, 50, 100}, 3, {200, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " -> " << c.bpp);
        // 40 copies of the pixel: one is enough, more make a real strip.
        Bytes px;
        for (int i = 0; i < 40; ++i) px.insert(px.end(), c.stored.begin(), c.stored.end());
        const Bytes f = WriteTla(px, 40, 1, c.type, 1, 0, "pw", c.type == 1 ? &pal : nullptr);
        const Img r = ReadTla(f, c.bpp, "pw");
        ASSERT_EQ(r.code, 0u);
        EXPECT_EQ(Bytes(r.px.begin(), r.px.begin() + c.want.size()), c.want);
    }
    // The palette query: the stored count and 256 entries, zero past the count.
    Bytes idx = Noise(40, 4, 3);
    Dest dp;
    ASSERT_NE(_rg6_WriteTLA(&dp.io, idx.data(), 40, 1, 8, 40, 1, 0, 3, pal.data(), "pw", nullptr, nullptr, 0, 0), 0u);
    const Bytes withPalette = dp.Contents();
    Source ps(withPalette);
    uint32_t colours = 0;
    Bytes got(1024, 0xEE);
    ASSERT_TRUE(_rg6_GetTLAPalette(&ps.io, "pw", &colours, got.data()));
    EXPECT_EQ(colours, 3u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 12), Bytes(pal.begin(), pal.begin() + 12));
    EXPECT_EQ(Bytes(got.begin() + 12, got.end()), Bytes(1012, 0));
    // An RGB file read as 8-bit indices: conversion not possible.
    EXPECT_EQ(ReadTla(WriteTla(Noise(30, 256), 10, 1, 3, 1, 0, nullptr), 1, nullptr).code, 17u);
    // A 16-bit file as a DIB is 32-bit B,G,R,A with alpha from bit 15, bottom row first.
    const Bytes p16 = {0x00, 0xFC, 0x1F, 0x00, 0xE0, 0x83, 0x00, 0x00};
    const Bytes f16 = WriteTla(p16, 2, 2, 2, 2, 0, nullptr);
    Source s(f16);
    uint32_t w, h;
    void* dib = _rg6_ReadTLA(&s.io, &w, &h, nullptr, 0, nullptr, 2);
    ASSERT_NE(dib, nullptr);
    const uint8_t* b = static_cast<uint8_t*>(dib);
    EXPECT_EQ(b[14], 32);
    const Bytes rows(b + 40, b + 56);
    // Bottom row (green with bit 15, black) first, then red with bit 15, blue without.
    EXPECT_EQ(rows, (Bytes{0, 248, 0, 255, 0, 0, 0, 0, 0, 0, 248, 255, 248, 0, 0, 0}));
    Rastergem::plat::GlobalFreeBlock(dib);
}

TEST_F(Tla, RowInterfacesAndBadInput)
{
    const uint32_t w = 8, h = 5;
    const Bytes px = Noise(size_t(w) * h * 3, 256, 8);
    // Rows written one by one, B,G,R swapped to R,G,B; too few rows report 24.
    Dest d;
    void* wr = _rg6_InitWriteTLALines(&d.io, w, h, "k", 3, 2, 5, 0, nullptr, nullptr, nullptr, 0, 8);
    ASSERT_NE(wr, nullptr);
    for (uint32_t y = 0; y < h; ++y) {
        Bytes row(px.begin() + y * w * 3, px.begin() + (y + 1) * w * 3);
        for (uint32_t x = 0; x < w; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
        ASSERT_TRUE(_rg6_WriteNextTLALine(wr, row.data()));
    }
    EXPECT_TRUE(_rg6_WriteNextTLALine(wr, px.data()));  // past the height: ignored
    ASSERT_TRUE(_rg6_DestroyWriteTLALines(wr));
    const Bytes f = d.Contents();
    EXPECT_EQ(ReadTla(f, 3, "k").px, px);
    Source s(f);
    uint32_t rw, rh, index = 99;
    void* rd = _rg6_InitReadTLALines(&s.io, &rw, &rh, 3, nullptr, "k");
    ASSERT_NE(rd, nullptr);
    Bytes row(w * 3);
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_TRUE(_rg6_ReadNextTLALine(rd, row.data(), &index));
        EXPECT_EQ(index, y);
    }
    EXPECT_FALSE(_rg6_ReadNextTLALine(rd, row.data(), &index));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyReadTLALines(rd));
    EXPECT_FALSE(_rg6_DestroyReadTLALines(rd));
    Dest d2;
    wr = _rg6_InitWriteTLALines(&d2.io, w, h, nullptr, 3, 2, 0, 0, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(_rg6_WriteNextTLALine(wr, px.data()));
    EXPECT_FALSE(_rg6_DestroyWriteTLALines(wr));
    EXPECT_EQ(_rg6_GetLastError(), 24u);

    // Wrong password, cut files, damaged fields: codes, never a crash.
    const uint32_t wrong = ReadTla(f, 3, "K").code;
    EXPECT_TRUE(wrong == 52 || wrong == 51 || wrong == 3) << wrong;
    for (size_t n = 0; n < f.size(); ++n) EXPECT_NE(ReadTla(Bytes(f.begin(), f.begin() + n), 3, "k").code, 0u) << n;
    const Bytes plain = WriteTla(px, w, h, 3, 2, 0, nullptr);
    struct Damage {
        size_t at;
        uint8_t value;
        uint32_t code;
    } damage[] = {{0, 'X', 52},   // magic
                  {11, 2, 52},    // version 2
                  {24, 9, 52},    // pixel type 9
                  {22, 9, 3},     // height 9: the rows run out
                  {5, 99, 52}};   // chunk type
    for (const Damage& dm : damage) {
        Bytes b = plain;
        b[dm.at] = dm.value;
        EXPECT_EQ(ReadTla(b, 3, nullptr).code, dm.code) << dm.at;
    }
    Dest d3;
    EXPECT_EQ(_rg6_InitWriteTLALines(&d3.io, w, h, nullptr, 5, 2, 0, 0, nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_InitWriteTLALines(&d3.io, w, h, nullptr, 1, 2, 0, 16, nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_InitWriteTLALines(&d3.io, w, h, nullptr, 3, 2, 8, 0, nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // A palette chunk longer than the colours is read; the surplus is skipped.
    const Bytes pal = Palette();
    Bytes idx = Noise(w * h, 4, 2);
    Dest d4;
    ASSERT_NE(_rg6_WriteTLA(&d4.io, idx.data(), w, h, 8, w, 2, 0, 4, pal.data(), nullptr, nullptr, nullptr, 0, 0), 0u);
    Bytes longer = d4.Contents();
    const size_t at = 4 + 9 + 15;  // the palette chunk's header
    longer[at + 3] = 20;           // 20 bytes instead of 16
    longer.insert(longer.begin() + at + 7 + 16, {9, 9, 9, 9});
    Bytes got;
    const Img r = ReadTla(longer, 1, nullptr, 0, &got);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.px, idx);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 16), Bytes(pal.begin(), pal.begin() + 16));
}
