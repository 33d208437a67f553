// Rastergem60 loaded by name: a PNG with a text and a BMP written to files and read back,
// and a PSD carrying IPTC in its resource section.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Set and cleared by Loaded. Fetch reads it, so exports are looked up after a Loaded exists.
HMODULE gPngLib = nullptr;

template <class Fn>
Fn Fetch(const char* name)
{
    return gPngLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gPngLib, name))) : nullptr;
}

// Declares a local variable named after the export with an underscore added, typed from the
// header. It is null when the lookup fails.
#define RG_PNG_FN(name) auto name##_ = Fetch<decltype(&name)>(#name)

// Loaded for one test only: other tests count on the library's unload.
struct Loaded {
    Loaded() { gPngLib = LoadLibraryA("Rastergem60"); }
    // Also runs when a failed ASSERT returns early from the test, so the reference is dropped on
    // that path as well.
    ~Loaded()
    {
        if (gPngLib) FreeLibrary(gPngLib);
        gPngLib = nullptr;
    }
    // A copy would free the same handle a second time and drop a reference it never took.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA ends the directory with a backslash, so the name can follow directly.
    return std::string(dir) + name;
}

}  // namespace

TEST(RastergemPePng, WritesAndReadsPngAndBmpFiles)
{
    // Named, so it lives to the end of the test; an unnamed temporary would unload the library at
    // the semicolon.
    const Loaded library;
    ASSERT_NE(gPngLib, nullptr) << GetLastError();
    RG_PNG_FN(_rg6_OpenFileDest);
    RG_PNG_FN(_rg6_OpenFileSource);
    RG_PNG_FN(_rg6_CloseDest);
    RG_PNG_FN(_rg6_CloseSource);
    RG_PNG_FN(_rg6_Seek);
    RG_PNG_FN(_rg6_WritePNG);
    RG_PNG_FN(_rg6_GetPNGDims);
    RG_PNG_FN(_rg6_ReadPNG);
    RG_PNG_FN(_rg6_AddPNGOutputText);
    RG_PNG_FN(_rg6_ClearPNGOutputText);
    RG_PNG_FN(_rg6_PNGReadPNGText);
    RG_PNG_FN(_rg6_GetPNGInputText);
    RG_PNG_FN(_rg6_WriteBMP);
    RG_PNG_FN(_rg6_ReadBMP);
    RG_PNG_FN(_rg6_GetLastError);
    ASSERT_TRUE(_rg6_OpenFileDest_ && _rg6_WritePNG_ && _rg6_ReadPNG_ && _rg6_GetPNGDims_ && _rg6_PNGReadPNGText_ &&
                _rg6_GetPNGInputText_ && _rg6_WriteBMP_ && _rg6_ReadBMP_ && _rg6_GetLastError_);
    // A row is 33 x 3 = 99 bytes, not a multiple of four. BMP pads its rows to 100 in the file, so
    // the padding is exercised too.
    const uint32_t W = 33, H = 20;
    std::vector<uint8_t> px(W * H * 3);
    for (uint32_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
    // The text is held by the library and goes into the next PNG written, so this has to precede
    // the write.
    ASSERT_TRUE(_rg6_AddPNGOutputText_("written under Wine", "Comment", 1));
    const std::string path = TempFile("rg_pe_png.png");
    RGManager dest = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(dest, nullptr);
    const RGResolution res{3780, 3780, 1};
    EXPECT_GT(_rg6_WritePNG_(dest, px.data(), W, H, W * 3, 8, 0, nullptr, 2, 0.0, &res, 1), 0u);
    EXPECT_EQ(_rg6_GetLastError_(), 0u);
    // Closed before the path is opened for reading, so that the source sees a finished file.
    _rg6_CloseDest_(dest);
    // Without this the text would stay queued for later PNG writes.
    _rg6_ClearPNGOutputText_();

    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    uint32_t w, h, d, t, il, tr, tg, tb, tgr;
    RGResolution got{};
    ASSERT_TRUE(_rg6_GetPNGDims_(src, &w, &h, &d, &t, &il, nullptr, &tr, &tg, &tb, &tgr, &got));
    // Colour type 2 is PNG's RGB without a palette, and the depth of 8 counts bits per sample, not
    // per pixel.
    EXPECT_TRUE(w == W && h == H && d == 8 && t == 2 && il == 1);
    EXPECT_EQ(got.x, 3780.0);
    // The header call has already read from this source, so it goes back to the start before the
    // full read.
    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    auto* pixels = static_cast<uint8_t*>(_rg6_ReadPNG_(src, &w, &h, 24, nullptr, 0));
    ASSERT_NE(pixels, nullptr) << _rg6_GetLastError_();
    // PNG is lossless, so the pixels must return byte for byte, in tight rows of 99 bytes with the
    // same channel order.
    EXPECT_EQ(0, memcmp(pixels, px.data(), px.size()));
    // The returned image belongs to the caller and is released with GlobalFree, like the text
    // buffers below.
    GlobalFree(pixels);
    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    // Two steps: this collects the file's texts, then the getter hands them out by index. The file
    // holds one, at index 0.
    ASSERT_TRUE(_rg6_PNGReadPNGText_(src, 0));
    RGHGLOBAL k = nullptr, text = nullptr;
    uint32_t compressed = 0;
    ASSERT_TRUE(_rg6_GetPNGInputText_(0, &k, &text, &compressed));
    // Key and text are compared as C strings, so both must come back null-terminated.
    EXPECT_STREQ(static_cast<char*>(k), "Comment");
    EXPECT_STREQ(static_cast<char*>(text), "written under Wine");
    EXPECT_EQ(compressed, 1u);
    GlobalFree(k);
    GlobalFree(text);
    _rg6_CloseSource_(src);
    DeleteFileA(path.c_str());

    const std::string bmp = TempFile("rg_pe_bmp.bmp");
    dest = _rg6_OpenFileDest_(bmp.c_str(), 0);
    EXPECT_GT(_rg6_WriteBMP_(dest, px.data(), W, H, 24, W * 3, 0, nullptr, nullptr, 0), 0u);
    _rg6_CloseDest_(dest);
    src = _rg6_OpenFileSource_(bmp.c_str());
    pixels = static_cast<uint8_t*>(_rg6_ReadBMP_(src, &w, &h, 24, nullptr, 0));
    ASSERT_NE(pixels, nullptr) << _rg6_GetLastError_();
    // The size compared is 99 x 20 = 1980 bytes, so the reader has to drop the file's row padding
    // and return the rows in the order they were given.
    EXPECT_EQ(0, memcmp(pixels, px.data(), px.size()));
    GlobalFree(pixels);
    _rg6_CloseSource_(src);
    DeleteFileA(bmp.c_str());
}

TEST(RastergemPePng, PsdWithIptcThroughTheResourceManager)
{
    const Loaded library;
    ASSERT_NE(gPngLib, nullptr) << GetLastError();
    RG_PNG_FN(_rg6_OpenFileDest);
    RG_PNG_FN(_rg6_OpenFileSource);
    RG_PNG_FN(_rg6_CloseDest);
    RG_PNG_FN(_rg6_CloseSource);
    RG_PNG_FN(_rg6_Seek);
    RG_PNG_FN(_rg6_IPTCWriteInit);
    RG_PNG_FN(_rg6_IPTCWriteAddTagData);
    RG_PNG_FN(_rg6_IPTCExport);
    RG_PNG_FN(_rg6_IPTCWriteDestroy);
    RG_PNG_FN(_rg6_IPTCInitialize);
    RG_PNG_FN(_rg6_IPTCGetTag);
    RG_PNG_FN(_rg6_IPTCRelease);
    RG_PNG_FN(_rg6_InitializePSDResourceManager);
    RG_PNG_FN(_rg6_AddPSDResource);
    RG_PNG_FN(_rg6_ExportPSDResourceBlock);
    RG_PNG_FN(_rg6_DestroyPSDResourceManager);
    RG_PNG_FN(_rg6_SetPSDOutputResourceBlock);
    RG_PNG_FN(_rg6_WritePSD);
    RG_PNG_FN(_rg6_GetPSDDims);
    RG_PNG_FN(_rg6_ReadPSD);
    RG_PNG_FN(_rg6_GetLastError);
    ASSERT_TRUE(_rg6_IPTCWriteInit_ && _rg6_IPTCExport_ && _rg6_IPTCInitialize_ && _rg6_AddPSDResource_ &&
                _rg6_ExportPSDResourceBlock_ && _rg6_SetPSDOutputResourceBlock_ && _rg6_WritePSD_ && _rg6_ReadPSD_);
    // A caption as IPTC, put into the PSD's resource section as resource 1028.
    RGIptcWriter w = _rg6_IPTCWriteInit_();
    ASSERT_NE(w, nullptr);
    // Dataset 2:120 is the IPTC caption. The length 10 covers the characters without a terminator.
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData_(w, 2, 120, "Under Wine", 10));
    RGHGLOBAL iptc = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(_rg6_IPTCExport_(w, &iptc, &size, 7));  // bare datasets
    _rg6_IPTCWriteDestroy_(w);
    RGPsdResources m = _rg6_InitializePSDResourceManager_();
    ASSERT_TRUE(_rg6_AddPSDResource_(m, 1028, iptc, size, nullptr));
    // Freed before the block is exported, so the manager has to hold its own copy of the data by
    // now.
    GlobalFree(iptc);
    RGHGLOBAL block = nullptr;
    // size is reused: until here it was the IPTC length, from here on the length of the whole
    // block.
    ASSERT_TRUE(_rg6_ExportPSDResourceBlock_(m, &block, &size, 0));
    _rg6_DestroyPSDResourceManager_(m);
    // Has to come before the PSD write that should carry the block. The block is freed right
    // after, so the library can't keep pointing to it.
    _rg6_SetPSDOutputResourceBlock_(block, size);
    GlobalFree(block);

    const uint32_t W = 12, H = 7;
    std::vector<uint8_t> px(W * H * 3);
    // 12 x 7 x 3 is 252 bytes, and multiples of 5 don't repeat modulo 256 before 256 steps. No two
    // bytes are equal, so any swapped channel, row or pixel shows.
    for (uint32_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 5);
    const std::string path = TempFile("rg_pe_psd.psd");
    RGManager dest = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(dest, nullptr);
    EXPECT_GT(_rg6_WritePSD_(dest, px.data(), W, H, 24, W * 3, nullptr, 0), 0u);
    _rg6_CloseDest_(dest);
    // Takes the block away again, so that later PSD writes don't carry this caption.
    _rg6_SetPSDOutputResourceBlock_(nullptr, 0);

    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    uint32_t w0, h0, bpp, mode;
    ASSERT_TRUE(_rg6_GetPSDDims_(src, &w0, &h0, &bpp, &mode, nullptr));
    // Mode 3 is RGB in the PSD header; bpp counts the whole pixel, three channels of 8 bits.
    EXPECT_TRUE(w0 == W && h0 == H && bpp == 24 && mode == 3);
    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    auto* pixels = static_cast<uint8_t*>(_rg6_ReadPSD_(src, &w0, &h0, 24, nullptr, 0));
    ASSERT_NE(pixels, nullptr) << _rg6_GetLastError_();
    EXPECT_EQ(0, memcmp(pixels, px.data(), px.size()));
    GlobalFree(pixels);
    ASSERT_TRUE(_rg6_Seek_(src, 0, 0));
    // Reads from the PSD itself, so the caption has to be found inside the resource section.
    RGIptcReader r = _rg6_IPTCInitialize_(src, 0, 0);
    ASSERT_NE(r, nullptr) << _rg6_GetLastError_();
    RGHGLOBAL caption = nullptr;
    ASSERT_TRUE(_rg6_IPTCGetTag_(r, 2, 120, 0, &caption, &size));
    ASSERT_NE(caption, nullptr);
    // Built from pointer and length, so the tag data needs no terminator.
    EXPECT_EQ(std::string(static_cast<char*>(caption), size), "Under Wine");
    GlobalFree(caption);
    // The reader is released before the source it was made from is closed.
    _rg6_IPTCRelease_(r);
    _rg6_CloseSource_(src);
    DeleteFileA(path.c_str());
}
