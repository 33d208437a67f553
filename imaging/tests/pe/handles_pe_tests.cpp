// Rastergem60 loaded by name: made-up, stale and wrong-kind handles given back
// to the library record their code and never crash the calling process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Set at the start of the test and reset to null by its Unload guard; Fetch gives null for every
// name while it is null.
HMODULE gHandlesLib = nullptr;

template <class Fn>
Fn Fetch(const char* name)
{
    // The detour through void* turns the generic FARPROC into the exact function type.
    // GetProcAddress gives null for a name the library does not export, and that null reaches the
    // caller.
    return gHandlesLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gHandlesLib, name))) : nullptr;
}

// RG_FN(_rg6_CloseDest) declares a local _rg6_CloseDest_ whose type comes from the header.
// decltype does not evaluate its operand, so the test needs no import library.
#define RG_FN(name) auto name##_ = Fetch<decltype(&name)>(#name)

}  // namespace

TEST(RastergemPeHandles, BadHandlesOfEveryKindRecordTheirCode)
{
    gHandlesLib = LoadLibraryA("Rastergem60");
    ASSERT_NE(gHandlesLib, nullptr) << GetLastError();
    struct Unload {
        // A failed ASSERT returns from the test at once; the destructor still unloads the library
        // on that path.
        ~Unload()
        {
            FreeLibrary(gHandlesLib);
            gHandlesLib = nullptr;
        }
    } unload;
    RG_FN(_rg6_GetLastError);
    RG_FN(_rg6_OpenDynamicMemoryDest);
    RG_FN(_rg6_OpenNullDest);
    RG_FN(_rg6_OpenFileSource);
    RG_FN(_rg6_OpenFileDest);
    RG_FN(_rg6_CloseSource);
    RG_FN(_rg6_CloseDest);
    RG_FN(_rg6_WriteJPG);
    RG_FN(_rg6_GetJPGDims);
    RG_FN(_rg6_InitReadJPGLines);
    RG_FN(_rg6_ReadNextJPGLine);
    RG_FN(_rg6_DestroyReadJPGLines);
    RG_FN(_rg6_InitWriteJPGLines);
    RG_FN(_rg6_WriteNextJPGLine);
    RG_FN(_rg6_DestroyWriteJPGLines);
    RG_FN(_rg6_EXIFCreateWriter);
    RG_FN(_rg6_EXIFWriterAddTag);
    RG_FN(_rg6_EXIFWriteTags);
    RG_FN(_rg6_EXIFDestroyWriter);
    RG_FN(_rg6_EXIFCreateReaderFromByteArray);
    RG_FN(_rg6_EXIFGetString);
    RG_FN(_rg6_EXIFDestroyReader);
    ASSERT_TRUE(_rg6_GetLastError_ && _rg6_OpenFileSource_ && _rg6_InitReadJPGLines_ && _rg6_InitWriteJPGLines_ &&
                _rg6_EXIFCreateReaderFromByteArray_ && _rg6_EXIFDestroyReader_ && _rg6_DestroyWriteJPGLines_);

    // One live object of every kind.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "rg_pe_handles.jpg";
    std::vector<uint8_t> px(16 * 16 * 3, 128);
    RGManager out = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_GT(_rg6_WriteJPG_(out, px.data(), 16, 16, 24, 16 * 3, 90, nullptr, 0), 0u);
    // The destination is closed before the same path is opened for reading.
    _rg6_CloseDest_(out);
    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    uint32_t w = 0, h = 0;
    RGJpegReader jr = _rg6_InitReadJPGLines_(src, &w, &h, 24, 0);
    ASSERT_NE(jr, nullptr) << _rg6_GetLastError_();
    RGManager sink = _rg6_OpenNullDest_(0);
    RGJpegWriter jw = _rg6_InitWriteJPGLines_(sink, 16, 16, 90, 24, nullptr, 0);
    ASSERT_NE(jw, nullptr) << _rg6_GetLastError_();
    RGExifWriter ew = _rg6_EXIFCreateWriter_(0);
    const uint16_t one = 1;
    // Tag 274 is Orientation; type 3 with count 1 is a single 16-bit SHORT, which is why the value
    // is passed as the address of a uint16_t.
    ASSERT_TRUE(_rg6_EXIFWriterAddTag_(ew, 274, 3, 1, &one, 0, 0));
    ASSERT_TRUE(_rg6_EXIFWriterAddTag_(ew, 40961, 3, 1, &one, 2, 0));
    RGHGLOBAL block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(_rg6_EXIFWriteTags_(ew, &block, &size));
    RGExifReader er = _rg6_EXIFCreateReaderFromByteArray_(block, size, 0);
    ASSERT_NE(er, nullptr);
    // Destroyed while the others live, so that no live object takes its address.
    RGExifWriter staleWriter = _rg6_EXIFCreateWriter_(0);
    ASSERT_TRUE(_rg6_EXIFDestroyWriter_(staleWriter));
    RGManager closed = _rg6_OpenDynamicMemoryDest_(0);
    _rg6_CloseDest_(closed);

    // Two sorts of made-up handle: junk is readable memory without a real object in it, while 0x10
    // lies in the lowest page, which Windows leaves unmapped, so reading through it would fault.
    std::vector<uint8_t> junk(4096, 0xA5);
    void* const wild = reinterpret_cast<void*>(uintptr_t(0x10));
    uint8_t row[16 * 3] = {};
    uint32_t index = 0;
    RGHGLOBAL text = nullptr;
    uint32_t len = 0;
    for (void* bad : {static_cast<void*>(junk.data()), wild}) {
        EXPECT_FALSE(_rg6_ReadNextJPGLine_(bad, row, &index));
        EXPECT_EQ(_rg6_GetLastError_(), 5u);
        EXPECT_FALSE(_rg6_WriteNextJPGLine_(bad, row));
        EXPECT_EQ(_rg6_GetLastError_(), 5u);
        EXPECT_FALSE(_rg6_EXIFGetString_(bad, 274, 63, &text, &len));
        EXPECT_EQ(_rg6_GetLastError_(), 5u);
        EXPECT_FALSE(_rg6_EXIFWriterAddTag_(bad, 274, 3, 1, &one, 0, 0));
        EXPECT_EQ(_rg6_GetLastError_(), 5u);
        // The return value of each destroy call is checked, but the code is read once, after the
        // last of the four.
        EXPECT_FALSE(_rg6_DestroyReadJPGLines_(bad));
        EXPECT_FALSE(_rg6_DestroyWriteJPGLines_(bad));
        EXPECT_FALSE(_rg6_EXIFDestroyReader_(bad));
        EXPECT_FALSE(_rg6_EXIFDestroyWriter_(bad));
        EXPECT_EQ(_rg6_GetLastError_(), 5u);
        uint32_t bw, bh, bb;
        // A bad manager records 38, where the reader and writer handles above record 5.
        EXPECT_FALSE(_rg6_GetJPGDims_(bad, &bw, &bh, &bb, nullptr, nullptr, nullptr));
        EXPECT_EQ(_rg6_GetLastError_(), 38u);
    }
    // Wrong kinds and stale objects.
    EXPECT_FALSE(_rg6_ReadNextJPGLine_(jw, row, &index));
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    EXPECT_FALSE(_rg6_WriteNextJPGLine_(jr, row));
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    EXPECT_FALSE(_rg6_EXIFGetString_(ew, 274, 63, &text, &len));
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    // src must survive this refused destroy, since jr goes on reading from it below.
    EXPECT_FALSE(_rg6_EXIFDestroyReader_(src));
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    EXPECT_FALSE(_rg6_EXIFWriterAddTag_(staleWriter, 274, 3, 1, &one, 0, 0));
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    EXPECT_FALSE(_rg6_EXIFDestroyWriter_(staleWriter));
    EXPECT_EQ(_rg6_GetLastError_(), 5u);
    uint32_t bw, bh, bb;
    // closed was a genuine manager until CloseDest, yet it is answered with 38 just as a made-up
    // pointer is.
    EXPECT_FALSE(_rg6_GetJPGDims_(closed, &bw, &bh, &bb, nullptr, nullptr, nullptr));
    EXPECT_EQ(_rg6_GetLastError_(), 38u);

    // The live objects are untouched and finish normally.
    ASSERT_TRUE(_rg6_EXIFGetString_(er, 274, 63, &text, &len));
    EXPECT_STREQ(static_cast<char*>(text), "1");
    GlobalFree(text);
    for (uint32_t y = 0; y < 16; ++y) ASSERT_TRUE(_rg6_ReadNextJPGLine_(jr, row, &index));
    // row still holds the last line read, and it is written 16 times to match the height given to
    // InitWriteJPGLines.
    for (uint32_t y = 0; y < 16; ++y) ASSERT_TRUE(_rg6_WriteNextJPGLine_(jw, row));
    // The line reader and writer go first, and block, sink and src, on which the objects were
    // built, are released only after them.
    EXPECT_TRUE(_rg6_DestroyReadJPGLines_(jr));
    EXPECT_TRUE(_rg6_DestroyWriteJPGLines_(jw));
    EXPECT_TRUE(_rg6_EXIFDestroyReader_(er));
    EXPECT_TRUE(_rg6_EXIFDestroyWriter_(ew));
    EXPECT_FALSE(_rg6_DestroyReadJPGLines_(jr)) << "a second destroy frees nothing";
    GlobalFree(block);
    _rg6_CloseDest_(sink);
    _rg6_CloseSource_(src);
    DeleteFileA(path.c_str());
}
