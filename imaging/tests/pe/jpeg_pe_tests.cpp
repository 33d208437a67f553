// Rastergem60 loaded by name: a JPEG written to a file and read back, with a
// comment and an EXIF orientation, as the standalone programs use them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Loaded for this test only: other tests count on the library's unload.
HMODULE gJpegLib = nullptr;
HMODULE JpegLib() { return gJpegLib; }

template <class Fn>
Fn Fetch(const char* name)
{
    // Gives null both when the library is not loaded and when it lacks the name, so one
    // ASSERT_TRUE over the pointers catches either case.
    return JpegLib() ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(JpegLib(), name))) : nullptr;
}

#define RG_JPEG_FN(name) auto name##_ = Fetch<decltype(&name)>(#name)

// Loads the library for one test and unloads it again.
struct JpegLibrary {
    // A failed load only leaves gJpegLib null; the test has to check JpegLib() itself before it
    // fetches anything.
    JpegLibrary() { gJpegLib = LoadLibraryA("Rastergem60"); }
    ~JpegLibrary()
    {
        // The destructor also runs after a failed load, when there is no module to free.
        if (gJpegLib) FreeLibrary(gJpegLib);
        gJpegLib = nullptr;
    }
};

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA returns a path that ends in a backslash, so the name is appended as it is.
    return std::string(dir) + name;
}

}  // namespace

TEST(RastergemPeJpeg, WritesAndReadsAJpegFileWithItsMetadata)
{
    gJpegLib = LoadLibraryA("Rastergem60");
    ASSERT_NE(JpegLib(), nullptr) << GetLastError();
    struct Unload {
        // Declared after the ASSERT on the handle, so this runs only with a loaded library, and on
        // every later early return too.
        ~Unload()
        {
            FreeLibrary(gJpegLib);
            gJpegLib = nullptr;
        }
    } unload;
    RG_JPEG_FN(_rg6_OpenFileDest);
    RG_JPEG_FN(_rg6_OpenFileSource);
    RG_JPEG_FN(_rg6_CloseDest);
    RG_JPEG_FN(_rg6_CloseSource);
    RG_JPEG_FN(_rg6_Seek);
    RG_JPEG_FN(_rg6_WriteJPG);
    RG_JPEG_FN(_rg6_GetJPGDims);
    RG_JPEG_FN(_rg6_ReadJPG);
    RG_JPEG_FN(_rg6_ReadJPGMarkers);
    RG_JPEG_FN(_rg6_GetJPGInputText);
    RG_JPEG_FN(_rg6_GetJPGInputTextCount);
    RG_JPEG_FN(_rg6_AddJPGOutputText);
    RG_JPEG_FN(_rg6_AddJPGOutputMarker);
    RG_JPEG_FN(_rg6_ClearJPGOutputText);
    RG_JPEG_FN(_rg6_ClearJPGOutputMarkers);
    RG_JPEG_FN(_rg6_EXIFCreateWriter);
    RG_JPEG_FN(_rg6_EXIFWriterAddTag);
    RG_JPEG_FN(_rg6_EXIFWriteTags);
    RG_JPEG_FN(_rg6_EXIFDestroyWriter);
    RG_JPEG_FN(_rg6_EXIFCreateReader);
    RG_JPEG_FN(_rg6_EXIFGetString);
    RG_JPEG_FN(_rg6_EXIFDestroyReader);
    RG_JPEG_FN(_rg6_GetLastError);
    ASSERT_TRUE(_rg6_OpenFileDest_ && _rg6_WriteJPG_ && _rg6_ReadJPG_ && _rg6_ReadJPGMarkers_ && _rg6_EXIFCreateReader_ &&
                _rg6_EXIFGetString_ && _rg6_GetLastError_ && _rg6_GetJPGDims_ && _rg6_EXIFWriteTags_);

    // EXIF with Orientation 6, and a comment.
    RGExifWriter w = _rg6_EXIFCreateWriter_(0);
    const uint16_t six = 6, space = 1;
    ASSERT_TRUE(_rg6_EXIFWriterAddTag_(w, 274, 3, 1, &six, 0, 0));
    ASSERT_TRUE(_rg6_EXIFWriterAddTag_(w, 40961, 3, 1, &space, 2, 0));
    RGHGLOBAL block = nullptr;
    uint32_t blockSize = 0;
    ASSERT_TRUE(_rg6_EXIFWriteTags_(w, &block, &blockSize));
    _rg6_EXIFDestroyWriter_(w);
    // The block's first four bytes, the size of a JPEG marker and its length field, are left out
    // and the size is cut to match. The marker code 0xE1 (APP1, where JPEG files carry EXIF) is
    // passed separately.
    ASSERT_TRUE(_rg6_AddJPGOutputMarker_(static_cast<uint8_t*>(block) + 4, blockSize - 4, 0xE1));
    GlobalFree(block);
    // Neither this call nor AddJPGOutputMarker takes a handle: the library holds text and markers
    // until a later WriteJPG, so both must come before it.
    ASSERT_TRUE(_rg6_AddJPGOutputText_("written under Wine"));

    const uint32_t W = 40, H = 24;
    std::vector<uint8_t> px(W * H * 3);
    for (uint32_t i = 0; i < W * H; ++i) {
        // Only the first channel differs between the halves. With W = 40, pixel 60 is column 20 of
        // row 1 and gets 220, while pixel 59 is column 19 and gets 30.
        px[i * 3] = uint8_t((i % W) < W / 2 ? 30 : 220);
        px[i * 3 + 1] = 120;
        px[i * 3 + 2] = 60;
    }
    const std::string path = TempFile("rg_pe_jpeg.jpg");
    RGManager dest = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(dest, nullptr);
    const RGResolution res{300, 300, 1};
    EXPECT_GT(_rg6_WriteJPG_(dest, px.data(), W, H, 24, W * 3, 95, &res, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError_(), 0u);
    _rg6_CloseDest_(dest);
    // The pending text and markers outlast the destination, so they are cleared here to keep them
    // out of any later JPEG.
    _rg6_ClearJPGOutputText_();
    _rg6_ClearJPGOutputMarkers_();

    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    uint32_t w0 = 0, h0 = 0, bpp = 0;
    RGResolution got{};
    ASSERT_TRUE(_rg6_GetJPGDims_(src, &w0, &h0, &bpp, nullptr, nullptr, &got));
    EXPECT_EQ(w0, W);
    EXPECT_EQ(h0, H);
    EXPECT_EQ(got.x, 300.0);
    EXPECT_EQ(got.unit, 1u);
    // Reading the dimensions has moved the source, so it is rewound here and again before each
    // further read that starts from the head of the file.
    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    uint32_t rw = 0, rh = 0;
    auto* pixels = static_cast<uint8_t*>(_rg6_ReadJPG_(src, &rw, &rh, 24, 64));
    ASSERT_NE(pixels, nullptr) << _rg6_GetLastError_();
    // Orientation 6 is shown with a quarter turn clockwise, so the stored 40 x 24 image comes back
    // as 24 x 40.
    EXPECT_EQ(rw, H) << "orientation 6 turns the image";
    EXPECT_EQ(rh, W);
    // After a clockwise quarter turn the left half (dark red) is the top half.
    EXPECT_LT(pixels[0], 80);
    // First pixel of the bottom row: (40 - 1) * 24 * 3 = 2808, with rows of 72 bytes and no
    // padding. It was 220 before compression and the top one 30; the limits 170 and 80 leave room
    // for JPEG loss.
    EXPECT_GT(pixels[(size_t(rh - 1) * rw) * 3], 170);
    GlobalFree(pixels);

    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    ASSERT_TRUE(_rg6_ReadJPGMarkers_(src, 0));
    ASSERT_EQ(_rg6_GetJPGInputTextCount_(), 1u);
    RGHGLOBAL text = _rg6_GetJPGInputText_(0);
    EXPECT_STREQ(static_cast<char*>(text), "written under Wine");
    GlobalFree(text);

    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    RGExifReader r = _rg6_EXIFCreateReader_(src, 0, 0);
    ASSERT_NE(r, nullptr) << _rg6_GetLastError_();
    RGHGLOBAL value = nullptr;
    uint32_t len = 0;
    // The numeric SHORT written above comes back as text, hence the comparison with "6".
    ASSERT_TRUE(_rg6_EXIFGetString_(r, 274, 1, &value, &len));
    EXPECT_STREQ(static_cast<char*>(value), "6");
    GlobalFree(value);
    _rg6_EXIFDestroyReader_(r);
    _rg6_CloseSource_(src);
    DeleteFileA(path.c_str());
}

// A file source of the user manager that counts its reads.
struct CountedFile {
    // Borrowed from the test, which opens it and closes it; the callbacks never close it.
    HANDLE file = INVALID_HANDLE_VALUE;
    uint32_t reads = 0;
    // The user value carries the address of the CountedFile, so the object must outlive every
    // source opened with it.
    static CountedFile& Of(RGUserValue u) { return *reinterpret_cast<CountedFile*>(static_cast<uintptr_t>(u)); }
    static RGBOOL RG_CALL Open(RGUserValue) { return 1; }
    static uint32_t RG_CALL Read(void* buffer, uint32_t count, RGUserValue u)
    {
        CountedFile& f = Of(u);
        // Counted before the read, so calls that return nothing at the end of the file count as
        // well; those are the ones the test wants to limit.
        ++f.reads;
        DWORD got = 0;
        // A failed read and the end of the file both give 0.
        return ReadFile(f.file, buffer, count, &got, nullptr) ? got : 0;
    }
    static RGBOOL RG_CALL Seek(int32_t offset, uint32_t origin, RGUserValue u)
    {
        // The origin goes straight to Windows, so it has to use the values 0, 1 and 2 of
        // FILE_BEGIN, FILE_CURRENT and FILE_END.
        return SetFilePointer(Of(u).file, offset, nullptr, origin) != INVALID_SET_FILE_POINTER;
    }
    static RGBOOL RG_CALL GetPos(RGUserValue u, uint32_t* position)
    {
        *position = SetFilePointer(Of(u).file, 0, nullptr, FILE_CURRENT);
        return 1;
    }
    static RGBOOL RG_CALL GetSize(RGUserValue u, uint32_t* size)
    {
        *size = GetFileSize(Of(u).file, nullptr);
        return 1;
    }
    static RGBOOL RG_CALL Eof(RGUserValue u)
    {
        uint32_t pos = 0, size = 0;
        GetPos(u, &pos);
        GetSize(u, &size);
        // Windows lets a file pointer be set beyond the end, so a position greater than the size
        // must count as the end too, not just an equal one.
        return pos >= size;
    }
    // Leaves the handle open, because the test reads the same file through a second source
    // afterwards.
    static RGBOOL RG_CALL Close(RGUserValue) { return 1; }
};

// An 8 KB file whose APP0 length points about 23 KB past its end: once the
// sources have met the end they answer at once, through the file manager
// and through a user manager reading the same file (whose reads are counted).
TEST(RastergemPeJpeg, App0PastTheEndOfAnEightKilobyteFileEndsTheReadAtOnce)
{
    // Declared first and so destroyed last, after everything else in the test, on early returns
    // too.
    JpegLibrary lib;
    ASSERT_NE(JpegLib(), nullptr) << GetLastError();
    RG_JPEG_FN(_rg6_OpenFileDest);
    RG_JPEG_FN(_rg6_OpenFileSource);
    RG_JPEG_FN(_rg6_OpenUserSource);
    RG_JPEG_FN(_rg6_CloseDest);
    RG_JPEG_FN(_rg6_CloseSource);
    RG_JPEG_FN(_rg6_WriteJPG);
    RG_JPEG_FN(_rg6_GetJPGDims);
    RG_JPEG_FN(_rg6_ReadJPG);
    RG_JPEG_FN(_rg6_GetLastError);
    ASSERT_TRUE(_rg6_OpenFileDest_ && _rg6_OpenFileSource_ && _rg6_OpenUserSource_ && _rg6_WriteJPG_ &&
                _rg6_GetJPGDims_ && _rg6_ReadJPG_ && _rg6_GetLastError_);

    // Noise compresses poorly: 96 x 72 pixels at quality 92 come to about 8 KB.
    const uint32_t W = 96, H = 72;
    std::vector<uint8_t> px(W * H * 3);
    uint32_t seed = 12345;
    // A fixed seed gives the same noise in every run. The unsigned multiplication may wrap, and
    // bits 16 to 23 are taken because the low bits of such a generator repeat after short periods.
    for (auto& b : px) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    const std::string path = TempFile("rg_pe_jpeg_app0.jpg");
    RGManager dest = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(dest, nullptr);
    ASSERT_GT(_rg6_WriteJPG_(dest, px.data(), W, H, 24, W * 3, 92, nullptr, 0), 0u);
    _rg6_CloseDest_(dest);

    // Share mode 0 keeps the file exclusive: the destination has to be closed before this, and the
    // file source further down can open the path only after CloseHandle.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const DWORD size = GetFileSize(h, nullptr);
    ASSERT_GT(size, 5000u);
    // The upper limit also keeps the forged length within its 16-bit field: 14000 + 23000 = 37000,
    // below 65536.
    ASSERT_LT(size, 14000u);
    uint8_t head[6] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, head, 6, &got, nullptr) && got == 6);
    ASSERT_EQ(head[3], 0xE0) << "the writer starts with APP0";
    const uint32_t length = size + 23000;
    // JPEG lengths are big-endian and sit right after the marker. A size of 8000 gives 31000, or
    // 0x7918, stored as 0x79 and 0x18; counted from offset 4, the segment would end at 31004,
    // 23004 bytes past the end.
    head[4] = uint8_t(length >> 8);
    head[5] = uint8_t(length);
    // The read has moved the pointer by six bytes; going back overwrites the header in place and
    // leaves the file size as it was.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(h, head, 6, &got, nullptr) && got == 6);

    // For 8000 bytes this is 1 + 1 = 2 fills, so at most 4 reads pass below. Asking again and
    // again for the 23 KB that are not there would exceed that.
    const uint32_t fills = size / 4096 + 1;
    CountedFile counted;
    counted.file = h;
    const RGUserValue user = static_cast<RGUserValue>(reinterpret_cast<uintptr_t>(&counted));
    uint32_t w = 0, hh = 0, bpp = 0;
    for (int call = 0; call < 2; ++call) {
        // Both passes share one handle and one counter, so the pointer and the count start afresh
        // for each source.
        SetFilePointer(h, 0, nullptr, FILE_BEGIN);
        counted.reads = 0;
        RGManager src = _rg6_OpenUserSource_(&CountedFile::Open, &CountedFile::Read, &CountedFile::Seek,
                                              &CountedFile::GetPos, &CountedFile::GetSize, &CountedFile::Eof,
                                              &CountedFile::Close, user);
        ASSERT_NE(src, nullptr);
        if (call == 0) {
            EXPECT_FALSE(_rg6_GetJPGDims_(src, &w, &hh, &bpp, nullptr, nullptr, nullptr));
        } else {
            void* pixels = _rg6_ReadJPG_(src, &w, &hh, 24, 0);
            EXPECT_EQ(pixels, nullptr);
            if (pixels) GlobalFree(pixels);
        }
        // Any code but 0 will do; the test does not fix which error is recorded.
        EXPECT_NE(_rg6_GetLastError_(), 0u);
        EXPECT_LE(counted.reads, fills + 2) << (call ? "ReadJPG" : "GetJPGDims");
        _rg6_CloseSource_(src);
    }
    CloseHandle(h);

    // The file manager opens the path itself, so there is no read count here; only the failure and
    // its code are checked, with a fresh source for each call.
    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    EXPECT_FALSE(_rg6_GetJPGDims_(src, &w, &hh, &bpp, nullptr, nullptr, nullptr));
    EXPECT_NE(_rg6_GetLastError_(), 0u);
    _rg6_CloseSource_(src);
    src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(_rg6_ReadJPG_(src, &w, &hh, 24, 0), nullptr);
    EXPECT_NE(_rg6_GetLastError_(), 0u);
    _rg6_CloseSource_(src);
    DeleteFileA(path.c_str());
}
