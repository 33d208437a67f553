// PAX: round trips in every block mode, the container's layout deciphered by
// Python's own Blowfish and zlib, the thread's ID, texts and tags, and bad files.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/common/tests/format_test_util.h"
#include "formats/pax/ciphers.h"
#include "rastergem.h"

using namespace fmttest;

namespace {

class Pax : public FormatTest {};

// Entries are in the caller's order blue, green, red, 0, and the three channels differ, so a
// swapped channel shows up. Entry 1 is 01 05 FE 00; green wraps modulo 256, so entry 52 has green
// 4.
Bytes Palette()
{
    Bytes p(1024);
    for (int i = 0; i < 256; ++i) p[i * 4] = uint8_t(i), p[i * 4 + 1] = uint8_t(i * 5), p[i * 4 + 2] = uint8_t(255 - i);
    return p;
}

// Rows are passed tightly packed, w * depth / 8 bytes apart. A failed write returns 0 and becomes
// an empty Bytes, so tests check empty() and then the last error.
Bytes Write(const Bytes& px, uint32_t w, uint32_t h, uint32_t depth, uint32_t mode, const char* password,
            const Bytes* pal = nullptr, uint32_t flags = 0, uint32_t* size = nullptr)
{
    Dest d;
    const uint32_t n = _rg6_WritePAX(&d.io, px.data(), w, h, w * depth / 8, password, mode, depth,
                                     pal ? pal->data() : nullptr, flags);
    if (size) *size = n;
    return n ? d.Contents() : Bytes();
}

Img Read(const Bytes& f, uint32_t depth, const char* password, uint32_t flags = 0, Bytes* pal = nullptr)
{
    Img r;
    Bytes p(1024);
    Source s(f);
    void* b = _rg6_ReadPAX(&s.io, &r.w, &r.h, depth, p.data(), password, flags);
    // Flags 2 and 8 both pad rows to four bytes: 5 pixels at 24 bits take 15 bytes and are stored
    // in 16. Flag 2 also puts a 40-byte header in front and, at depth 8, a 1024-byte colour table,
    // so the expected size must include them.
    const uint64_t row = (flags & 10) ? (uint64_t(r.w) * depth / 8 + 3) / 4 * 4 : uint64_t(r.w) * depth / 8;
    r.Take(b, row * r.h + ((flags & 2) ? 40 + (depth == 8 ? 1024 : 0) : 0));
    if (pal) *pal = p;
    return r;
}

}  // namespace

TEST(PaxCiphers, BlowfishKnownAnswersAndHashPrefixes)
{
    // The published zero-key vector and one with a key.
    struct Case {
        Bytes key;
        uint64_t plain, cipher;
    } cases[] = {{Bytes(8, 0), 0, 0x4EF997456198DD78ull},
                 {Bytes(8, 0xFF), 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
                 {FromHex("0123456789ABCDEF"), 0x1111111111111111ull, 0x61F9C3802281B096ull}};
    for (const Case& c : cases) {
        Rastergem::BlowfishCipher bf;
        bf.SetKey(c.key.data(), c.key.size());
        // Blowfish works on two 32-bit halves; the high half of the 64-bit value goes in as the
        // left one.
        uint32_t l = uint32_t(c.plain >> 32), r = uint32_t(c.plain);
        bf.EncryptBlock(l, r);
        EXPECT_EQ((uint64_t(l) << 32) | r, c.cipher);
        // EncryptBlock worked in place, so l and r now hold the ciphertext and decrypting them
        // must give back the plain value.
        bf.DecryptBlock(l, r);
        EXPECT_EQ((uint64_t(l) << 32) | r, c.plain);
    }
    // The 7-byte hash must equal the first 7 bytes of the 32-byte one, so asking for a shorter
    // output only cuts it. The short key form uses 7 bytes.
    uint8_t a[7], b[32];
    Rastergem::SapphireHash(reinterpret_cast<const uint8_t*>("secret"), 6, a, 7);
    Rastergem::SapphireHash(reinterpret_cast<const uint8_t*>("secret"), 6, b, 32);
    EXPECT_EQ(0, std::memcmp(a, b, 7));
    // This overwrites the first 7 bytes of b with the hash of a text that differs in the case of
    // one letter.
    Rastergem::SapphireHash(reinterpret_cast<const uint8_t*>("secreT"), 6, b, 7);
    EXPECT_NE(0, std::memcmp(a, b, 7));
}

TEST_F(Pax, RoundTripsInEveryBlockModeWholeAndByRows)
{
    // Neither row size, 111 bytes at 24 bits or 37 at 8, is a multiple of the 8-byte cipher block,
    // so partial blocks are part of the test.
    const uint32_t w = 37, h = 11;
    const Bytes rgb = Noise(size_t(w) * h * 3, 256, 5), idx = Noise(size_t(w) * h, 256, 6), pal = Palette();
    for (uint32_t mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        const Bytes f24 = Write(rgb, w, h, 24, mode, "pass word");
        ASSERT_FALSE(f24.empty());
        // The signature stays readable although a password is set.
        EXPECT_EQ(0, std::memcmp(f24.data(), "PAX", 3));
        Img r = Read(f24, 24, "pass word");
        EXPECT_EQ(r.code, 0u);
        EXPECT_EQ(r.px, rgb);
        // The row reader gives the same rows.
        Source s(f24);
        uint32_t rw = 0, rh = 0;
        void* lines = _rg6_InitReadPAXLines(&s.io, &rw, &rh, 24, nullptr, "pass word");
        ASSERT_NE(lines, nullptr);
        Bytes row(w * 3);
        for (uint32_t y = 0; y < h; ++y) {
            ASSERT_TRUE(_rg6_ReadNextPAXLine(lines, row.data(), nullptr));
            EXPECT_EQ(0, std::memcmp(row.data(), rgb.data() + y * w * 3, w * 3));
        }
        // The handle from _rg6_InitReadPAXLines is released here, while the source s it reads from
        // is still alive.
        EXPECT_TRUE(_rg6_DestroyReadPAXLines(lines));

        const Bytes f8 = Write(idx, w, h, 8, mode, "x", &pal);
        Bytes got;
        Img i8 = Read(f8, 8, "x", 0, &got);
        EXPECT_EQ(i8.px, idx);
        // The palette comes back in the caller's blue, green, red order, although the file stores
        // red first.
        EXPECT_EQ(got, pal);
        // Read at 24 bits the indices come back through the palette.
        Img c24 = Read(f8, 24, "x");
        // A size mismatch must stop the test here, because the loop below indexes three bytes per
        // palette index.
        ASSERT_EQ(c24.px.size(), idx.size() * 3);
        for (size_t p = 0; p < idx.size(); ++p) {
            // The output is R,G,B while a palette entry is B,G,R,0, so the first byte comes from
            // entry byte 2. Index 10 has the entry 0A 32 F5 00 and must give red 245 and blue 10.
            EXPECT_EQ(c24.px[p * 3], pal[idx[p] * 4 + 2]);
            EXPECT_EQ(c24.px[p * 3 + 2], pal[idx[p] * 4]);
        }
    }
}

TEST_F(Pax, DibAndPaddedFormsBottomUpAndSwappedWrites)
{
    const uint32_t w = 5, h = 3;
    const Bytes rgb = Noise(size_t(w) * h * 3, 256, 9);
    const Bytes f = Write(rgb, w, h, 24, 2, nullptr);
    Img dib = Read(f, 24, nullptr, 2);
    ASSERT_EQ(dib.code, 0u);
    // Five 24-bit pixels are 15 bytes, padded to 16.
    const uint32_t stride = 16;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The pixels follow the 40-byte header with the bottom row first: image row 0 of 3
            // starts at 40 + 2 * 16 = 72.
            const uint8_t* d = dib.px.data() + 40 + (h - 1 - y) * stride + x * 3;
            const uint8_t* s = rgb.data() + (y * w + x) * 3;
            EXPECT_TRUE(d[0] == s[2] && d[1] == s[1] && d[2] == s[0]);
        }
    Img padded = Read(f, 24, nullptr, 8);
    // Flag 8 gives B,G,R rows from the top down with no header, so byte 0 is the blue of the first
    // pixel, and byte 16 the blue of the first pixel of row 1, rgb[17].
    EXPECT_EQ(padded.px[0], rgb[2]);
    EXPECT_EQ(padded.px[stride], rgb[w * 3 + 2]);
    // 10 is flags 2 and 8 together; the two output forms exclude each other and the read fails
    // with code 5.
    EXPECT_EQ(Read(f, 24, nullptr, 10).code, 5u);
    // Bottom-up B,G,R rows written with flags 4 and 8 read back as the R,G,B image.
    Bytes flipped(rgb.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) flipped[((h - 1 - y) * w + x) * 3 + 2 - c] = rgb[(y * w + x) * 3 + c];
    EXPECT_EQ(Read(Write(flipped, w, h, 24, 1, nullptr, nullptr, 12), 24, nullptr).px, rgb);
}

TEST_F(Pax, LayoutDecipheredByPythonBlowfishAndZlib)
{
    // Without a password the key is 16 zero bytes; modes 1 and 2 are Blowfish alone.
    const uint32_t w = 40, h = 4;
    const Bytes idx = Noise(size_t(w) * h, 200, 3), pal = Palette();
    // Tags and output info are set once for both passes of the loop below; each written file must
    // carry them, so a write does not use them up.
    ASSERT_TRUE(_rg6_AddPAXOutputTag("GPS", "hello", 5));
    ASSERT_TRUE(_rg6_SetPAXOutputInfo("first text", "second", Bytes(128, 7).data()));
    for (uint32_t mode : {1u, 2u}) {
        const std::string path = TempPath("layout.pax");
        Save(path, Write(idx, w, h, 8, mode, nullptr, &pal));
        // The script walks the file by offsets: 3 signature and 128 ID bytes, the 80-byte header
        // at 131, the palette at 211, the tag, then the rows. Each call builds a new decryptor
        // because every unit starts from the same cipher state. A row is an 8-byte unit with the
        // compressed length c and the stored size s, then s bytes, of which the first c are a
        // complete zlib stream and the rest padding.
        const std::string out = Python(
            "import warnings, zlib, struct\n"
            "warnings.filterwarnings('ignore')\n"
            "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
            "key = bytes(16)\n"
            "def ecb(b): return Cipher(algorithms.Blowfish(key), modes.ECB()).decryptor().update(b)\n"
            "def blk(b): return ecb(b) if " + std::to_string(mode) + " == 1 else "
            "Cipher(algorithms.Blowfish(key), modes.CBC(key[:8])).decryptor().update(b)\n"
            "d = open('" + path + "','rb').read()\n"
            "assert d[:3] == b'PAX' and d[3:131] == bytes([7]*128)\n"
            "hd = ecb(d[131:211])\n"
            "L, W, H, T, C, M = struct.unpack('<HHHHHB', hd[:11])\n"
            "print(L, W, H, T, C, M, hd[16:26].decode(), hd[48:54].decode())\n"
            "pal = ecb(d[211:211+C*4]); p = 211 + C*4\n"
            "code, n = struct.unpack('<II', ecb(d[p:p+8])); tag = ecb(d[p+8:p+8+n]); p += 8 + n\n"
            "print(struct.pack('<I', code).rstrip(b'\\0').decode(), n, tag.hex())\n"
            "print(pal[:8].hex(), L == 80 + C*4 + 8 + n)\n"
            "rows = b''\n"
            "for y in range(H):\n"
            "    c, s = struct.unpack('<II', blk(d[p:p+8])); p += 8\n"
            "    rows += zlib.decompress(blk(d[p:p+s])[:c]); p += s\n"
            "print(rows.hex(), p == len(d))\n");
        const auto lines = Lines(out);
        ASSERT_EQ(lines.size(), 4u) << out;
        // The header's length field covers header, palette and tag: 80 + 1024 + 8 + 8 = 1120.
        EXPECT_EQ(lines[0], "1120 40 4 1 256 " + std::to_string(mode) + " first text second");
        // The 5 bytes of "hello" are stored as 8, filled with zeros to a whole cipher block, and
        // the recorded length is the padded one.
        EXPECT_EQ(lines[1], "GPS 8 68656c6c6f000000");
        // Stored entries are {red, green, blue, 0}.
        EXPECT_EQ(lines[2], "ff000000fe050100 True");
        // The final True means the last row ends exactly at the end of the file.
        EXPECT_EQ(lines[3], Hex(idx) + " True");
    }
}

TEST_F(Pax, ThreadInfoTagsAndIds)
{
    const Bytes rgb = Noise(8 * 2 * 3, 256);
    uint8_t id[128];
    // The ID contains random bytes, so the test compares with the array it passed in and not with
    // a constant.
    ASSERT_TRUE(_rg6_MakePAXID("a", "b", id));
    ASSERT_TRUE(_rg6_SetPAXOutputInfo("text one", "text two", id));
    ASSERT_TRUE(_rg6_AddPAXOutputTag("ABCDE", "12345", 5));  // the code keeps 4 characters
    ASSERT_TRUE(_rg6_AddPAXOutputTag("Z", "0123456789", 10));
    // A tag of length 0 is refused and must not be counted; the reader below finds two tags.
    EXPECT_FALSE(_rg6_AddPAXOutputTag("Q", "x", 0));
    Bytes f = Write(rgb, 8, 2, 24, 3, "pw");
    ASSERT_FALSE(f.empty());
    // Clearing the output tags before reading shows that the tags found below come from the file.
    _rg6_ClearPAXOutputTags();
    Source s(f);
    uint32_t w, h, d;
    // The info and tag calls below take no source; they report what this header read left for the
    // thread, so it must come first.
    ASSERT_TRUE(_rg6_GetPAXDims(&s.io, &w, &h, &d, "pw"));
    // One sum checks all three values: 8, 2 and 24 give 844.
    EXPECT_EQ(w * 100 + h * 10 + d, 8u * 100 + 2 * 10 + 24);
    char t1[33] = {}, t2[33] = {};
    uint8_t got[128];
    ASSERT_TRUE(_rg6_GetPAXInputInfo(t1, t2, got));
    EXPECT_STREQ(t1, "text one");
    EXPECT_STREQ(t2, "text two");
    EXPECT_EQ(0, std::memcmp(got, id, 128));
    ASSERT_EQ(_rg6_GetPAXInputTagCount(), 2u);
    struct Want {
        const char* code;
        Bytes data;
    } want[] = {{"ABCD", {'1', '2', '3', '4', '5', 0, 0, 0}},
                {"Z", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0}}};
    for (uint32_t i = 0; i < 2; ++i) {
        char code[5];
        RGHGLOBAL block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(_rg6_GetPAXInputTag(i, code, &block, &size));
        EXPECT_STREQ(code, want[i].code);
        // Data come back with their padding, 5 bytes as 8 and 10 as 16; the original length is not
        // kept.
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), want[i].data);
        // Each returned block belongs to the caller and must be freed.
        Rastergem::plat::GlobalFreeBlock(block);
    }
    // Past the end: FALSE and the last error as it was.
    _rg6_SetLastError(77, "test");
    char code[5];
    RGHGLOBAL block;
    uint32_t size;
    EXPECT_FALSE(_rg6_GetPAXInputTag(2, code, &block, &size));
    EXPECT_EQ(_rg6_GetLastError(), 77u);
    // The ID is read without the password and is not checked when reading.
    Source s2(f);
    ASSERT_TRUE(_rg6_GetPAXID(&s2.io, got));
    EXPECT_EQ(0, std::memcmp(got, id, 128));
    // Byte 10 lies inside the ID, which occupies bytes 3 to 130, so the pixels must still decode.
    f[10] ^= 0xFF;
    EXPECT_EQ(Read(f, 24, "pw").px, rgb);
    // 16-bit rows through the row writer: pixel type 2, read back with the low bits set.
    Dest dd;
    void* wr = _rg6_InitWritePAXLines(&dd.io, 16, 1, nullptr, 16, nullptr, 1, 0);
    ASSERT_NE(wr, nullptr);
    Bytes px16(32);
    // Five bits per channel with red on top: 0x7C00 is red 31 and 0x03E0 green 31, stored low byte
    // first. The other 14 pixels stay 0.
    px16[0] = 0x00, px16[1] = 0x7C;  // pure red, then pure green
    px16[2] = 0xE0, px16[3] = 0x03;
    ASSERT_TRUE(_rg6_WriteNextPAXLine(wr, px16.data()));
    ASSERT_TRUE(_rg6_DestroyWritePAXLines(wr));
    const Bytes f16 = dd.Contents();
    Source s3(f16);
    ASSERT_TRUE(_rg6_GetPAXDims(&s3.io, &w, &h, &d, nullptr));
    EXPECT_EQ(d, 16u);
    const Bytes back = Read(f16, 24, nullptr).px;
    ASSERT_EQ(back.size(), 48u);
    // Each 5-bit value is shifted up by three and the low three bits are set: 31 becomes 255 and 0
    // becomes 7, so black reads as 7,7,7.
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 9), (Bytes{255, 7, 7, 7, 255, 7, 7, 7, 7}));
}

TEST_F(Pax, BadFilesAndArguments)
{
    const uint32_t w = 16, h = 6;
    const Bytes rgb = Noise(size_t(w) * h * 3, 256, 2);
    const Bytes f = Write(rgb, w, h, 24, 4, "right");
    ASSERT_FALSE(f.empty());
    // Every cut of the file is refused or delivers the rows it has.
    for (size_t n = 0; n < f.size(); n += 3) {
        Img r = Read(Bytes(f.begin(), f.begin() + n), 24, "right");
        EXPECT_NE(r.code, 0u) << n;
    }
    const uint32_t wrong = Read(f, 24, "wrong").code;
    // A wrong key turns the header into noise, and the code depends on which check the noise fails
    // first, so several are accepted.
    EXPECT_TRUE(wrong == 43 || wrong == 3 || wrong == 51) << wrong;
    Bytes notPax = f;
    notPax[0] = 'Q';
    EXPECT_EQ(Read(notPax, 24, "right").code, 44u);
    EXPECT_TRUE(Write(Noise(w * h, 256), w, h, 8, 1, nullptr, nullptr).empty());  // no palette
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    uint32_t size = 1;
    // Block modes run from 1 to 6; 7 is the first value above them.
    EXPECT_TRUE(Write(rgb, w, h, 24, 7, nullptr, nullptr, 0, &size).empty());
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // The whole-image writer refuses depth 16, which the row writer accepts.
    EXPECT_TRUE(Write(rgb, w, h, 16, 1, nullptr).empty());
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // A row whose stream cannot fit twice the row bytes is refused.
    EXPECT_TRUE(Write(Noise(3, 256), 1, 1, 24, 1, nullptr).empty());
    EXPECT_EQ(_rg6_GetLastError(), 4u);
    // A 24-bit file has no palette; an 8-bit read of it is refused.
    EXPECT_EQ(Read(f, 8, "right").code, 28u);
    Source s(f);
    // The count starts at 9 so that the 0 expected below proves the failing call wrote it.
    uint32_t count = 9;
    Bytes pal(1024);
    EXPECT_FALSE(_rg6_GetPAXPalette(&s.io, "right", &count, pal.data()));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(_rg6_GetLastError(), 28u);
    EXPECT_FALSE(_rg6_ReadNextPAXLine(nullptr, pal.data(), nullptr));
    // The pointer is readable memory but not a row reader's handle, and the call must return FALSE
    // for it.
    EXPECT_FALSE(_rg6_DestroyReadPAXLines(pal.data()));
}
