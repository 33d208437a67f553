// File-type detection: every signature, the extension rules, the TGA footer and
// the Photo CD mark, as one table of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filetype.h"
#include "rastergem_core.h"

#include <cstdio>

using namespace Rastergem;

namespace {
// Pads with 0x20 and never cuts the head: Bytes("BM") is 64 bytes long, Bytes("B", 1) exactly one.
// A plain literal converted to std::string ends at its first NUL, so heads with zero bytes inside
// are passed as a std::string with an explicit length.
std::vector<uint8_t> Bytes(const std::string& head, size_t size = 64)
{
    std::vector<uint8_t> v(std::max(size, head.size()), 0x20);
    std::copy(head.begin(), head.end(), v.begin());
    return v;
}
// Works on its own copy and grows it only as far as the patch needs, so the cut-short cases keep
// their exact length: "PC" at 2048 in a 2050-byte buffer ends on the last byte.
std::vector<uint8_t> At(std::vector<uint8_t> v, size_t at, const std::string& s)
{
    if (v.size() < at + s.size()) v.resize(at + s.size(), 0x20);
    std::copy(s.begin(), s.end(), v.begin() + long(at));
    return v;
}
// The signature is 17 characters plus a NUL, 18 bytes in all, and has to be the very end of the
// data. For size 100 it starts at offset 82. A size below 18 would put the copy before the start
// of the buffer.
std::vector<uint8_t> WithFooter(size_t size)
{
    auto v = Bytes("", size);
    const std::string f = std::string("TRUEVISION-XFILE.") + '\0';
    std::copy(f.begin(), f.end(), v.end() - 18);
    return v;
}
// The explicit length is needed because the first byte is NUL; without it the string would be
// empty.
const std::string kIco("\x00\x00\x01\x00", 4);
}  // namespace

TEST(GuessFileType, SignaturesExtensionsFootersAndMarks)
{
    // Rows with type 0 differ in their code. Unrecognised data too short to hold three bytes at
    // offset 2048 expects 3, while 3000 bytes without a mark expect 0. 2051 bytes is the shortest
    // input that can carry the mark, and 2050 is one short. Likewise " EMF" at offset 40 needs 44
    // bytes, and the short emf row has 43.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        // The path decides whether extension rules can apply: the same "zz" bytes are type 14
        // under a .tga name and type 0 with a null path. A signature wins over the name, as in the
        // bmp named tga.
        const char* path;  // null: a memory source
        uint32_t type;
        uint32_t code;
    } cases[] = {
        {"bmp", Bytes("BM"), nullptr, 1, 0},
        {"bmp named tga", Bytes("BM"), "x.TGA", 1, 0},
        {"pax", Bytes("PAX"), nullptr, 9, 0},
        {"gif89a", Bytes("GIF89a"), nullptr, 2, 0},
        {"gif87a", Bytes("GIF87a"), nullptr, 2, 0},
        {"gif86 is not", Bytes("GIF86a"), nullptr, 0, 3},
        {"jfif", Bytes("\xFF\xD8\xFF\xE0"), nullptr, 3, 0},
        {"jpeg", Bytes("\xFF\xD8\xFF\xE1"), nullptr, 3, 0},
        {"pcx 0", Bytes(std::string("\x0A\x00", 2)), nullptr, 5, 0},
        {"pcx 2", Bytes("\x0A\x02"), nullptr, 5, 0},
        {"pcx 3", Bytes("\x0A\x03"), nullptr, 5, 0},
        {"pcx 5", Bytes("\x0A\x05"), nullptr, 5, 0},
        {"pcx 4 is not", Bytes("\x0A\x04"), nullptr, 0, 3},
        {"tiff mm", Bytes("MM"), nullptr, 6, 0},
        {"tiff ii", Bytes("II"), nullptr, 6, 0},
        {"png", Bytes("\x89PNG\r\n\x1A\n"), nullptr, 4, 0},
        {"wmf", Bytes(std::string("\x01\x00\x09\x00\x00", 5)), nullptr, 7, 0},
        {"placeable wmf", Bytes("\xD7\xCD\xC6\x9A"), nullptr, 7, 0},
        {"emf", At(Bytes("\x01"), 40, " EMF"), nullptr, 8, 0},
        {"short emf", Bytes(std::string(40, '\x01') + " EM", 43), nullptr, 0, 3},
        {"psd", Bytes("8BPS"), nullptr, 10, 0},
        {"tla password", Bytes("TLA\x01"), nullptr, 11, 0},
        {"tla", Bytes("TLAU"), nullptr, 12, 0},
        {"pcd overview", Bytes("PCD_OPA"), nullptr, 15, 0},
        {"jp2", Bytes(std::string("\x00\x00\x00\x0CjP  \x0D", 9)), nullptr, 17, 0},
        {"j2k", Bytes("\xFF\x4F\xFF\x51"), nullptr, 17, 0},
        {"j2k four in", Bytes(std::string("\x00\x00\x00\x00\xFF\x4F", 6)), nullptr, 18, 0},
        {"ole", Bytes("\xD0\xCF\x11\xE0"), nullptr, 19, 0},
        {"pbm", Bytes("P1"), nullptr, 20, 0},
        {"pbm raw", Bytes("P4"), nullptr, 20, 0},
        {"pgm", Bytes("P2"), nullptr, 21, 0},
        {"pgm raw", Bytes("P5"), nullptr, 21, 0},
        {"ppm", Bytes("P3"), nullptr, 22, 0},
        {"ppm raw", Bytes("P6"), nullptr, 22, 0},
        // Extensions of file sources only.
        {"tga by name, no footer read", Bytes("zz", 5), "a/b.tga", 14, 0},
        {"tga in memory without footer", Bytes("zz"), nullptr, 0, 3},
        {"tga footer", WithFooter(100), nullptr, 14, 0},
        {"wbmp", Bytes("zz"), "x.wbmp", 13, 0},
        {"wbm", Bytes("zz"), "x.WBM", 13, 0},
        {"cals", Bytes("zz"), "x.cals", 23, 0},
        {"cal", Bytes("zz"), "x.Cal", 23, 0},
        {"ico", Bytes(kIco), "x.ico", 24, 0},
        {"cur signature named ico", Bytes(std::string("\x00\x00\x02\x00", 4)), "x.ico", 24, 0},
        {"ico bytes in memory", Bytes(kIco, 3000), nullptr, 0, 0},
        {"ico bytes with footer", At(WithFooter(100), 0, kIco), nullptr, 14, 0},
        {"ico name, no signature, short", Bytes("zz"), "x.ico", 0, 3},
        {"ico name, pcd mark", At(Bytes("zz", 3000), 2048, "PCD"), "x.ico", 16, 0},
        {"other extension", Bytes("zz"), "x.dir/name", 0, 3},
        {"ten bytes", Bytes("zz", 10), nullptr, 0, 3},
        {"pcd mark", At(Bytes("zz", 2051), 2048, "PCD"), nullptr, 16, 0},
        {"pcd mark cut short", At(Bytes("zz", 2050), 2048, "PC"), nullptr, 0, 3},
        {"no mark", Bytes("zz", 3000), nullptr, 0, 0},
        {"empty", {}, nullptr, 0, 3},
        {"one byte B", Bytes("B", 1), nullptr, 0, 3},
    };
    for (const Case& c : cases) {
        MemoryFileTypeSource src(c.data.data(), c.data.size(), c.path);
        // No row expects 99, so a detection that left the code unwritten would fail even where 0
        // is expected.
        uint32_t code = 99;
        // Detection runs once per row, and the next line checks the code this call left. EXPECT
        // rather than ASSERT lets the remaining rows run after a mismatch, with the row name in
        // the message.
        EXPECT_EQ(GuessFileTypeImpl(code, src), c.type) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(GuessFileType, ThroughSourceManagers)
{
    const std::string tga = ::testing::TempDir() + "guess_filetype_case.tga";
    {
        std::FILE* f = std::fopen(tga.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Four bytes of z match no signature and are too few for a footer, so type 14 below can
        // come only from the file name.
        std::fwrite("zzzz", 1, 4, f);
        // Closing flushes the bytes to disk before the source manager opens the same path.
        std::fclose(f);
    }
    RGManager file = _rg6_OpenFileSource(tga.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(_rg6_GuessFileType(file), 14u);  // by its name, without a footer
    _rg6_CloseSource(file);
    std::remove(tga.c_str());

    const uint8_t bm[4] = {'B', 'M', 0, 0};
    RGManager mem = _rg6_OpenMemorySource(bm, 4);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(_rg6_GuessFileType(mem), 1u);
    // Ten zero bytes match nothing. The export is expected to return 0 and leave the last error at
    // 0, although GuessFileTypeImpl gives code 3 for the ten-byte row of the table above.
    const uint8_t none[10] = {};
    RGManager mem2 = _rg6_OpenMemorySource(none, 10);
    EXPECT_EQ(_rg6_GuessFileType(mem2), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);  // the detection's own read failures are not recorded
    _rg6_CloseSource(mem2);
    _rg6_CloseSource(mem);
    EXPECT_EQ(_rg6_GuessFileType(nullptr), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // The address of a plain int is non-null but is no source manager, which gives code 38 instead
    // of the 5 for null.
    int notAManager = 0;
    EXPECT_EQ(_rg6_GuessFileType(&notAManager), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 38u);
}
