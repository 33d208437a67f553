// Rastergem60 loaded by name: PAX, TLA and CALS files through the DLL, and
// metafiles written from RGB and played back through GDI, also by the generic reader.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Sends generated pictures through the DLL to disk and back, and checks both the pixels and chosen
// header fields of the files. A Lib object holds the module for the length of one test; its Get
// resolves exports and records a failure for a missing one, and the tests stop on such a failure
// before calling anything. TempFile, WriteBytes and FileBytes prepare and inspect the files
// without help from the DLL. Pixel blocks returned by the readers belong to the test, which
// releases them with GlobalFree.
class Lib {
public:
    Lib() : module_(LoadLibraryA("Rastergem60")) {}
    ~Lib()
    {
        if (module_) FreeLibrary(module_);
    }
    // Uses EXPECT, not ASSERT, so that one run names every missing export; the HasFailure check
    // after the lookups then ends the test before a null pointer is called.
    template <class Fn>
    Fn Get(const char* name) const
    {
        auto fn = module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    bool Loaded() const { return module_ != nullptr; }

private:
    HMODULE module_;
};

#define RG_FN(lib, name) auto name##_ = (lib).Get<decltype(&name)>(#name)

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

// Returns an empty vector for a file that cannot be opened as well as for an empty one.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> b;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return b;
    b.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!b.empty()) ReadFile(h, b.data(), DWORD(b.size()), &got, nullptr);
    CloseHandle(h);
    // Cuts the buffer to what was really read; a failed read leaves got at 0 and so an empty
    // result.
    b.resize(got);
    return b;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    // CREATE_ALWAYS empties a file left by an earlier run, so no old tail stays behind the new
    // bytes.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, b.data(), DWORD(b.size()), &put, nullptr);
    CloseHandle(h);
}

// Low byte first: A0 05 gives 0x05A0, which is 1440.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

TEST(RastergemPeFormats3, PaxTlaAndCalsFilesThroughTheDll)
{
    Lib lib;
    ASSERT_TRUE(lib.Loaded()) << GetLastError();
    RG_FN(lib, _rg6_OpenFileDest);
    RG_FN(lib, _rg6_OpenFileSource);
    RG_FN(lib, _rg6_CloseDest);
    RG_FN(lib, _rg6_CloseSource);
    RG_FN(lib, _rg6_GetLastError);
    RG_FN(lib, _rg6_WritePAX);
    RG_FN(lib, _rg6_ReadPAX);
    RG_FN(lib, _rg6_SetPAXOutputInfo);
    RG_FN(lib, _rg6_GetPAXInputInfo);
    RG_FN(lib, _rg6_MakePAXID);
    RG_FN(lib, _rg6_WriteTLA);
    RG_FN(lib, _rg6_ReadTLA);
    RG_FN(lib, _rg6_ReadImage);
    RG_FN(lib, _rg6_ReadCALS);
    RG_FN(lib, _rg6_GetCALSDims);
    RG_FN(lib, _rg6_Seek);
    ASSERT_FALSE(::testing::Test::HasFailure());

    const uint32_t w = 33, h = 7;
    std::vector<uint8_t> rgb(w * h * 3);
    // The i / 7 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, byte 256 is
    // 36. Shifted rows would therefore show.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 29 + i / 7);
    const std::string pax = TempFile("rg3 image.pax"), tla = TempFile("rg3 image.tla");
    uint8_t id[128];
    ASSERT_TRUE(_rg6_MakePAXID_("maker", "model", id));
    // The output information has to be set before WritePAX; the same 128 bytes are expected back
    // from GetPAXInputInfo after the file is read.
    ASSERT_TRUE(_rg6_SetPAXOutputInfo_("studio", "session", id));
    RGManager d = _rg6_OpenFileDest_(pax.c_str(), 0);
    ASSERT_NE(d, nullptr);
    // The password given here must be the one passed to ReadPAX below.
    EXPECT_GT(_rg6_WritePAX_(d, rgb.data(), w, h, w * 3, "pass", 6, 24, nullptr, 0), 0u) << _rg6_GetLastError_();
    _rg6_CloseDest_(d);
    d = _rg6_OpenFileDest_(tla.c_str(), 0);
    EXPECT_GT(_rg6_WriteTLA_(d, rgb.data(), w, h, 24, w * 3, 3, 7, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), 0u);
    _rg6_CloseDest_(d);

    RGManager s = _rg6_OpenFileSource_(pax.c_str());
    uint32_t rw = 0, rh = 0;
    void* px = _rg6_ReadPAX_(s, &rw, &rh, 24, nullptr, "pass", 0);
    ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
    EXPECT_EQ(0, std::memcmp(px, rgb.data(), rgb.size()));
    GlobalFree(px);
    _rg6_CloseSource_(s);
    char t1[33] = {}, t2[33] = {};
    uint8_t got[128];
    // Asked only after the read, and with the source already closed: the information outlives the
    // source.
    ASSERT_TRUE(_rg6_GetPAXInputInfo_(t1, t2, got));
    EXPECT_STREQ(t1, "studio");
    EXPECT_EQ(0, std::memcmp(got, id, 128));

    s = _rg6_OpenFileSource_(tla.c_str());
    // Form 0 returns 3 bytes per pixel and form 1 returns 4. Only the first three are compared, so
    // the fourth byte of form 1 is left open. Both reads use the same source with no seek between
    // them.
    for (uint32_t form : {0u, 1u}) {
        px = _rg6_ReadImage_(s, &rw, &rh, form, 0);
        ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
        const auto* p = static_cast<const uint8_t*>(px);
        for (uint32_t i = 0; i < w * h; ++i)
            ASSERT_EQ(0, std::memcmp(p + i * (form ? 4 : 3), rgb.data() + i * 3, 3)) << form << " " << i;
        GlobalFree(px);
    }
    _rg6_CloseSource_(s);

    // A CALS page: one horizontal pair (white 4, black 8) and V0 per row, on a 16 x 2 page.
    std::vector<uint8_t> page(2048, ' ');
    const char* records[] = {"rtype: 1", "rpelcnt: 16,2", "rdensty: 0"};
    // Records start 128 bytes apart. Only the text is copied, without its terminating zero, so the
    // rest of each slot keeps its spaces.
    for (int i = 0; i < 3; ++i) std::memcpy(&page[i * 128], records[i], std::strlen(records[i]));
    // The first row reads 001 (horizontal), 1011 (white 4), 000101 (black 8), 1 (V0 to the row's
    // end). The second row equals the first, so V0 codes, single 1 bits, are enough for it.
    page.insert(page.end(), {0x36, 0x2F, 0xC0});
    const std::string cal = TempFile("rg3 page.cal");
    WriteBytes(cal, page);
    s = _rg6_OpenFileSource_(cal.c_str());
    RGResolution res{};
    ASSERT_TRUE(_rg6_GetCALSDims_(s, &rw, &rh, &res, 0));
    // The header's density of 0 is reported as 300.
    EXPECT_EQ(res.x, 300.0);
    // Reading the dimensions moves the source, so it is set back to the start before the page
    // itself is read.
    ASSERT_TRUE(_rg6_Seek_(s, 0, 0));
    px = _rg6_ReadCALS_(s, &rw, &rh, 0);
    ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
    const auto* bits = static_cast<const uint8_t*>(px);
    // White is a 1 bit: 4 white, 8 black, 4 white is 1111 0000 0000 1111, or F0 0F, twice. Rows of
    // 16 pixels take two bytes with no padding.
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t>{0xF0, 0x0F, 0xF0, 0x0F}));
    GlobalFree(px);
    _rg6_CloseSource_(s);
    for (const std::string& p : {pax, tla, cal}) DeleteFileA(p.c_str());
}

TEST(RastergemPeFormats3, MetafilesWrittenFromRgbAndPlayedBack)
{
    Lib lib;
    ASSERT_TRUE(lib.Loaded()) << GetLastError();
    RG_FN(lib, _rg6_OpenFileDest);
    RG_FN(lib, _rg6_OpenFileSource);
    RG_FN(lib, _rg6_OpenMemorySource);
    RG_FN(lib, _rg6_CloseDest);
    RG_FN(lib, _rg6_CloseSource);
    RG_FN(lib, _rg6_GetLastError);
    RG_FN(lib, _rg6_WriteRGBToMetafile);
    RG_FN(lib, _rg6_ReadMetafile);
    RG_FN(lib, _rg6_ReadMetafileHandle);
    RG_FN(lib, _rg6_ReadImage);
    RG_FN(lib, _rg6_SetDefaultMetafileInfo);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // Four colour blocks: the picture must come back where it was drawn.
    const uint32_t w = 40, h = 20;
    std::vector<uint8_t> rgb(w * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(y * w + x) * 3];
            // Red tells left from right and green tells top from bottom, so a mirrored, flipped or
            // channel-swapped picture fails: the top left is 250, 200, 90 and the bottom right 10,
            // 30, 90.
            p[0] = x < w / 2 ? 250 : 10;
            p[1] = y < h / 2 ? 200 : 30;
            p[2] = 90;
        }
    // The index is the mode passed to the writer: 0 for a plain WMF, 1 for an EMF, 2 for a WMF
    // with the placeable header.
    const char* names[] = {"rg3.wmf", "rg3.emf", "rg3p.wmf"};
    for (uint32_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        const std::string path = TempFile(names[mode]);
        RGManager d = _rg6_OpenFileDest_(path.c_str(), 0);
        ASSERT_NE(d, nullptr);
        const uint32_t size = _rg6_WriteRGBToMetafile_(d, rgb.data(), w, h, w * 3, mode, 0);
        // Closed before FileBytes opens the file, because that open does not share the file with a
        // writer.
        _rg6_CloseDest_(d);
        ASSERT_GT(size, 0u) << _rg6_GetLastError_();
        const std::vector<uint8_t> f = FileBytes(path);
        // The size returned by the writer must count the whole file, headers included.
        ASSERT_EQ(f.size(), size);
        if (mode == 2) {
            // The placeable header starts with the key 0x9AC6CDD7, low byte first. After it come
            // the handle word at 4, the units per inch at 14 and the checksum at 20.
            EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 4), (std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A}));
            EXPECT_EQ(Le16(&f[4]), 0);
            EXPECT_EQ(Le16(&f[14]), 1000);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten words before it, bytes 0 to 19.
            for (int i = 0; i < 10; ++i) sum ^= Le16(&f[2 * i]);
            EXPECT_EQ(Le16(&f[20]), sum);
        }
        // The signature stands at byte 40 of an enhanced metafile header.
        if (mode == 1) EXPECT_EQ(f[40] | f[41] << 8 | f[42] << 16 | f[43] << 24, 0x464D4520);  // " EMF"
        // Played at its own size on a background the picture covers.
        uint32_t rw = 0, rh = 0;
        void* px = _rg6_ReadMetafile_(path.c_str(), &rw, &rh, w, h, RGB(1, 2, 3), 1);
        ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
        // One number checks both sides: 40 x 20 becomes 40020, and swapped sides would give 20040.
        EXPECT_EQ(rw * 1000 + rh, w * 1000 + h);
        const auto* p = static_cast<const uint8_t*>(px);
        // Probes one point in each block, two pixels in from the corners and so away from the
        // borders between colours. GDI playback may shift a value a little, hence the tolerance of
        // 8.
        for (uint32_t y : {2u, h - 3}) {
            for (uint32_t x : {2u, w - 3}) {
                const uint8_t* q = p + (y * w + x) * 3;
                const uint8_t* r = &rgb[(y * w + x) * 3];
                EXPECT_NEAR(q[0], r[0], 8) << x << "," << y;
                EXPECT_NEAR(q[1], r[1], 8) << x << "," << y;
                EXPECT_NEAR(q[2], r[2], 8) << x << "," << y;
            }
        }
        GlobalFree(px);
        // Flags 1 and 4: the given size, then scaled by the two percentages.
        px = _rg6_ReadMetafile_(path.c_str(), &rw, &rh, 200, 100, 0, 5);
        ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
        EXPECT_EQ(rw * 1000 + rh, 400u * 1000 + 100);
        GlobalFree(px);
        // As a packed DIB.
        px = _rg6_ReadMetafile_(path.c_str(), &rw, &rh, 30, 10, 0, 3);
        ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
        EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(px)->biWidth, 30);
        GlobalFree(px);
        // The generic reader plays it at the thread's default size from a file, never from memory.
        ASSERT_TRUE(_rg6_SetDefaultMetafileInfo_(RGB(255, 255, 255), 64, 32));
        RGManager s = _rg6_OpenFileSource_(path.c_str());
        px = _rg6_ReadImage_(s, &rw, &rh, 0, 0);
        ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
        EXPECT_EQ(rw * 1000 + rh, 64u * 1000 + 32);
        GlobalFree(px);
        _rg6_CloseSource_(s);
        // The same bytes that just played from the file are refused from memory, with code 5.
        s = _rg6_OpenMemorySource_(f.data(), uint32_t(f.size()));
        EXPECT_EQ(_rg6_ReadImage_(s, &rw, &rh, 0, 0), nullptr);
        EXPECT_EQ(_rg6_GetLastError_(), 5u);
        _rg6_CloseSource_(s);
        DeleteFileA(path.c_str());
    }

    // A placeable box of 1440 x 720 at 1440 units per inch on a 96-dpi screen: 95 x 47.
    std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0, 0x02, 0xA0, 0x05,
                                0, 0, 0, 0, 0, 0};
    // Computed last, once the header's other words are in place. Here the two 0x05A0 words cancel
    // out and the sum is 0x55C1, stored as C1 55.
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= Le16(&wmf[2 * i]);
    wmf[20] = uint8_t(sum), wmf[21] = uint8_t(sum >> 8);
    // The metafile header (18 bytes) and the end record.
    const uint8_t body[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    wmf.insert(wmf.end(), body, body + sizeof body);
    const std::string placeable = TempFile("rg3 box.wmf");
    WriteBytes(placeable, wmf);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    uint32_t rw = 0, rh = 0;
    // With no size and no flags the picture takes its size from the box and the screen's
    // resolution.
    void* px = _rg6_ReadMetafile_(placeable.c_str(), &rw, &rh, 0, 0, 0, 0);
    ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
    // The box alone would give 96 x 48 at 96 dpi; the reader returns one less on both sides. At
    // another resolution only the success of the call is checked.
    if (dpi == 96) EXPECT_EQ(rw * 1000 + rh, 95u * 1000 + 47);
    GlobalFree(px);
    DeleteFileA(placeable.c_str());

    // Refusals: no file, not a metafile, no handle, a bad mode.
    EXPECT_EQ(_rg6_ReadMetafile_(TempFile("rg3 missing.emf").c_str(), &rw, &rh, 10, 10, 0, 1), nullptr);
    EXPECT_EQ(_rg6_GetLastError_(), 2u);
    const std::string text = TempFile("rg3 text.emf");
    const char* words = "not a picture at all, only some words in a file";
    WriteBytes(text, std::vector<uint8_t>(words, words + std::strlen(words)));
    EXPECT_EQ(_rg6_ReadMetafile_(text.c_str(), &rw, &rh, 10, 10, 0, 1), nullptr);
    const uint32_t textCode = _rg6_GetLastError_();
    EXPECT_TRUE(textCode == 27 || textCode == 41) << textCode;
    DeleteFileA(text.c_str());
    EXPECT_EQ(_rg6_ReadMetafileHandle_(nullptr, &rw, &rh, 10, 10, 0, 1), nullptr);
    EXPECT_EQ(_rg6_GetLastError_(), 27u);
    // A value that is not null but no metafile handle either is refused with the same code as
    // null.
    EXPECT_EQ(_rg6_ReadMetafileHandle_(reinterpret_cast<void*>(0x4321), &rw, &rh, 10, 10, 0, 1), nullptr);
    EXPECT_EQ(_rg6_GetLastError_(), 27u);
    // The caller's own enhanced metafile: red on the left half, green on the right.
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), green = CreateSolidBrush(RGB(0, 255, 0));
    RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
    FillRect(rec, &left, red);
    FillRect(rec, &right, green);
    // FillRect has finished with the brushes, so they can go before the recording is closed.
    DeleteObject(red);
    DeleteObject(green);
    // Closing ends the recording context and gives the metafile handle, which this test must
    // delete.
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, nullptr);
    // The blue background is in neither half, so any uncovered spot would stand out in the two
    // pixels checked.
    px = _rg6_ReadMetafileHandle_(emf, &rw, &rh, 20, 20, RGB(0, 0, 255), 1);
    ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
    EXPECT_EQ(rw * 1000 + rh, 20u * 1000 + 20);
    const auto* q = static_cast<const uint8_t*>(px);
    // Bytes come as red, green, blue. These are the first pixel of the top row and, at offset 57,
    // the last one.
    EXPECT_EQ(q[0] * 65536 + q[1] * 256 + q[2], 0xFF0000) << "left";
    EXPECT_EQ(q[19 * 3] * 65536 + q[19 * 3 + 1] * 256 + q[19 * 3 + 2], 0x00FF00) << "right";
    GlobalFree(px);
    EXPECT_NE(GetEnhMetaFileHeader(emf, 0, nullptr), 0u);  // still the caller's
    DeleteEnhMetaFile(emf);
    const std::string bad = TempFile("rg3 bad.wmf");
    RGManager d = _rg6_OpenFileDest_(bad.c_str(), 0);
    // The loop above used modes 0 to 2; mode 3 must fail with code 5 and leave no bytes in the
    // opened file.
    EXPECT_EQ(_rg6_WriteRGBToMetafile_(d, rgb.data(), w, h, w * 3, 3, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    _rg6_CloseDest_(d);
    EXPECT_EQ(FileBytes(bad).size(), 0u);
    DeleteFileA(bad.c_str());
}
