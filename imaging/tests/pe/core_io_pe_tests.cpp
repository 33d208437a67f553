// Rastergem60 loaded by name: managers and the worker pool's exports seen
// across the DLL boundary (Windows paths, handles and callbacks).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// The local static loads the DLL at the first call and keeps it loaded, so pointers fetched in one
// test stay valid in the next.
HMODULE Lib()
{
    static HMODULE lib = LoadLibraryA("Rastergem60");
    return lib;
}

template <class Fn>
Fn Get(const char* name)
{
    return Lib() ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Lib(), name))) : nullptr;
}

// Declares a local named after the export with a trailing underscore, then asserts it. It expands
// to two statements, so it can't be the body of an if without braces, and the ASSERT needs a
// function returning void.
#define RG_FN(name) const auto name##_ = Get<decltype(&name)>(#name); ASSERT_NE(name##_, nullptr) << #name

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string p = std::string(dir) + "rg_pe_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    // Clears a leftover from an earlier process with the same id. The result is ignored, since
    // usually there is nothing to delete.
    DeleteFileA(p.c_str());
    return p;
}

struct Bytes {
    std::string data;
    uint32_t pos = 0;
};
// The user value is the address of a Bytes object, which has to outlive the source opened on it.
Bytes& B(RGUserValue u) { return *reinterpret_cast<Bytes*>(u); }
RGBOOL RG_CALL UOpen(RGUserValue) { return 1; }
uint32_t RG_CALL URead(void* b, uint32_t n, RGUserValue u)
{
    Bytes& s = B(u);
    // Hands out no more than what is left: of 9 bytes, a request for 4 gets 4 and a following
    // request for 16 gets 5. At the end it returns 0.
    const uint32_t k = n < s.data.size() - s.pos ? n : static_cast<uint32_t>(s.data.size() - s.pos);
    memcpy(b, s.data.data() + s.pos, k);
    s.pos += k;
    return k;
}
// Only absolute seeks (origin 0) are served; other origins return 0 and leave the position alone.
RGBOOL RG_CALL USeek(int32_t off, uint32_t origin, RGUserValue u) { return origin == 0 ? (B(u).pos = off, 1) : 0; }
RGBOOL RG_CALL UPos(RGUserValue u, uint32_t* p) { return *p = B(u).pos, 1; }
RGBOOL RG_CALL USize(RGUserValue u, uint32_t* p) { return *p = static_cast<uint32_t>(B(u).data.size()), 1; }
// True as soon as the position reaches the size, without a failed read first.
RGBOOL RG_CALL UEof(RGUserValue u) { return B(u).pos >= B(u).data.size(); }
RGBOOL RG_CALL UClose(RGUserValue) { return 1; }

}  // namespace

TEST(RastergemPeIo, MemorySourceReadSeekAndStaleHandles)
{
    RG_FN(_rg6_OpenMemorySource);
    RG_FN(_rg6_Read);
    RG_FN(_rg6_Seek);
    RG_FN(_rg6_GetPos);
    RG_FN(_rg6_EOF);
    RG_FN(_rg6_CloseSource);
    RG_FN(_rg6_IsValidManagerNoErr);
    // The type is written out by hand here, so it must match the export's calling convention and
    // result.
    const auto lastError = Get<uint32_t(RG_CALL*)(void)>("_rg6_GetLastError");
    ASSERT_NE(lastError, nullptr);

    unsigned char data[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    RGManager src = _rg6_OpenMemorySource_(data, 10);
    ASSERT_NE(src, nullptr);
    // Position 10 is one past the last of 10 bytes and is refused.
    EXPECT_FALSE(_rg6_Seek_(src, 10, 0));
    // Origin 2 counts from the end: 10 - 18 lies before the start.
    EXPECT_FALSE(_rg6_Seek_(src, -18, 2));
    // 10 - 4 = 6, so the next read finds 4 bytes, the first being 16, although 8 are asked for.
    ASSERT_TRUE(_rg6_Seek_(src, -4, 2));
    unsigned char out[8] = {};
    EXPECT_EQ(_rg6_Read_(src, out, 8), 4u);
    EXPECT_EQ(out[0], 16);
    EXPECT_TRUE(_rg6_EOF_(src));
    // The result is the final position, which here equals the size. The callback test closes after
    // 4 of 9 bytes and gets 4.
    EXPECT_EQ(_rg6_CloseSource_(src), 10u);

    // Closed and made-up handles are refused with 38, never followed.
    std::vector<uint32_t> fake(8, 2);
    // src was closed just above, so its value is stale. fake is readable memory that no open call
    // returned.
    for (RGManager h : {src, static_cast<RGManager>(fake.data())}) {
        EXPECT_FALSE(_rg6_IsValidManagerNoErr_(h));
        uint32_t pos = 0;
        EXPECT_FALSE(_rg6_GetPos_(h, &pos));
        EXPECT_EQ(lastError(), 38u);
    }
}

TEST(RastergemPeIo, FileAndHandleDestinations)
{
    RG_FN(_rg6_OpenFileDest);
    RG_FN(_rg6_OpenFileSource);
    RG_FN(_rg6_OpenHandleDest);
    RG_FN(_rg6_Write);
    RG_FN(_rg6_Read);
    RG_FN(_rg6_CloseDest);
    RG_FN(_rg6_CloseSource);

    const std::string path = TempFile("dest.bin");
    RGManager dst = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(dst, nullptr) << path;
    EXPECT_TRUE(_rg6_Write_(dst, "windows path", 12));
    EXPECT_EQ(_rg6_CloseDest_(dst), 12u);
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(info.nFileSizeLow, 12u);
    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    // The file holds 12 characters and no terminator, so the zeroed buffer is what ends the string
    // for EXPECT_STREQ.
    char back[32] = {};
    EXPECT_EQ(_rg6_Read_(src, back, 32), 12u);
    EXPECT_STREQ(back, "windows path");
    _rg6_CloseSource_(src);

    // Share mode 0 can't be granted while another handle has the file open, so the source above
    // must be closed first. CREATE_ALWAYS empties the file before the 3 bytes go in.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    RGManager hd = _rg6_OpenHandleDest_(h, 0);
    ASSERT_NE(hd, nullptr);
    EXPECT_TRUE(_rg6_Write_(hd, "abc", 3));
    EXPECT_EQ(_rg6_CloseDest_(hd), 3u);
    EXPECT_TRUE(CloseHandle(h)) << "the handle stays the caller's";
    DeleteFileA(path.c_str());
}

TEST(RastergemPeIo, UserCallbacksAndThePool)
{
    RG_FN(_rg6_OpenUserSource);
    RG_FN(_rg6_Read);
    RG_FN(_rg6_CloseSource);
    RG_FN(_rg6_Initialize);
    RG_FN(_rg6_InitializeEx);
    RG_FN(_rg6_Exit);

    Bytes s;
    s.data = "callbacks";
    // Argument order matters: open, read, seek, position, size, end test and close, then the user
    // value handed to each.
    RGManager src = _rg6_OpenUserSource_(UOpen, URead, USeek, UPos, USize, UEof, UClose, reinterpret_cast<RGUserValue>(&s));
    ASSERT_NE(src, nullptr);
    char buf[16] = {};
    EXPECT_EQ(_rg6_Read_(src, buf, 4), 4u);
    EXPECT_EQ(std::string(buf), "call");
    EXPECT_EQ(_rg6_CloseSource_(src), 4u);

    EXPECT_TRUE(_rg6_Initialize_("app"));
    EXPECT_TRUE(_rg6_InitializeEx_("app", 0));
    _rg6_Exit_();
    EXPECT_TRUE(_rg6_Initialize_("app"));  // no restart, still a clean answer
}
