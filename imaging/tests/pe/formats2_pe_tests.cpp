// Rastergem60 loaded by name: GIF, TGA, PCX, WBMP and PNM files written to
// disk and read back directly and through the generic reader, as the
// standalone programs open them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Writes one small picture to temporary files in five formats, then reads it back through the
// generic reader and compares the pixels. The test puts the module into gLib before the first
// Fetch, and the exports it calls are resolved from there. The indexed picture and the RGB picture
// show the same colours, so one expected buffer serves the four colour formats; the two-level
// picture has its own expected bytes. One open source serves two reads in turn, first as plain
// pixels and then as an HBITMAP.
HMODULE gLib = nullptr;

// Gives null both for an unloaded library and for a missing export, so the pointers must be tested
// before the first call through them.
template <class Fn>
Fn Fetch(const char* name)
{
    return gLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gLib, name))) : nullptr;
}

// Declares a local pointer named after the export plus an underscore; its type comes from the
// declaration in rastergem.h, so calls are checked against that signature.
#define RG_FN(name) auto name##_ = Fetch<decltype(&name)>(#name)

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

}  // namespace

TEST(RastergemPeFormats2, EveryFormatWrittenToAFileReadsBackThroughTheGenericReader)
{
    gLib = LoadLibraryA("Rastergem60");
    ASSERT_NE(gLib, nullptr) << GetLastError();
    // A failed ASSERT returns from the test at once; this destructor still drops the library
    // reference then.
    struct Unload {
        ~Unload()
        {
            FreeLibrary(gLib);
            gLib = nullptr;
        }
    } unload;
    RG_FN(_rg6_OpenFileDest);
    RG_FN(_rg6_OpenFileSource);
    RG_FN(_rg6_CloseDest);
    RG_FN(_rg6_CloseSource);
    RG_FN(_rg6_GetLastError);
    RG_FN(_rg6_WriteGIF);
    RG_FN(_rg6_ReadGIF);
    RG_FN(_rg6_WriteTGA);
    RG_FN(_rg6_WritePCX);
    RG_FN(_rg6_WriteWBMP);
    RG_FN(_rg6_WritePNM);
    RG_FN(_rg6_ReadImage);
    RG_FN(_rg6_ReadImageToHBITMAP);
    ASSERT_TRUE(_rg6_OpenFileDest_ && _rg6_OpenFileSource_ && _rg6_CloseDest_ && _rg6_CloseSource_ &&
                _rg6_GetLastError_ && _rg6_WriteGIF_ && _rg6_ReadGIF_ && _rg6_WriteTGA_ && _rg6_WritePCX_ &&
                _rg6_WriteWBMP_ && _rg6_WritePNM_ && _rg6_ReadImage_ && _rg6_ReadImageToHBITMAP_);

    const uint32_t w = 5, h = 3;
    std::vector<uint8_t> rgb(w * h * 3), idx(w * h), bw(w * h);
    std::vector<RGBQUAD> pal(256);
    // RGBQUAD holds blue, green, red in that order: entry 17 is blue 17, green 238, red 8.
    for (uint32_t i = 0; i < 256; ++i) pal[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    for (uint32_t i = 0; i < w * h; ++i) {
        // Fifteen pixels give indices 0 to 238 without wrapping, so no two pixels share one.
        idx[i] = uint8_t(i * 17);
        bw[i] = i % 3 == 0;
        rgb[i * 3] = pal[idx[i]].rgbRed;
        rgb[i * 3 + 1] = pal[idx[i]].rgbGreen;
        rgb[i * 3 + 2] = pal[idx[i]].rgbBlue;
    }
    struct Case {
        const char* name;
        bool exact;
    } cases[] = {{"rg.gif", true}, {"rg.tga", true}, {"rg.pcx", true}, {"rg.wbmp", false}, {"rg.ppm", true}};
    for (const Case& c : cases) {
        const std::string path = TempFile(c.name);
        RGManager dest = _rg6_OpenFileDest_(path.c_str(), 0);
        ASSERT_NE(dest, nullptr) << c.name;
        uint32_t size = 0;
        const std::string n = c.name;
        if (n == "rg.gif") size = _rg6_WriteGIF_(dest, idx.data(), w, h, w, 0, -1, 8, pal.data(), 0);
        if (n == "rg.tga") size = _rg6_WriteTGA_(dest, rgb.data(), w, h, 24, w * 3, nullptr, 0, 0);
        if (n == "rg.pcx") size = _rg6_WritePCX_(dest, rgb.data(), w, h, 24, w * 3, nullptr, nullptr, 0);
        if (n == "rg.wbmp") size = _rg6_WriteWBMP_(dest, bw.data(), w, h, w, 0);
        if (n == "rg.ppm") size = _rg6_WritePNM_(dest, rgb.data(), w, h, 24, w * 3, 255, 0);
        EXPECT_GT(size, 0u) << c.name << " " << _rg6_GetLastError_();
        _rg6_CloseDest_(dest);

        RGManager src = _rg6_OpenFileSource_(path.c_str());
        ASSERT_NE(src, nullptr) << c.name;
        uint32_t rw = 0, rh = 0;
        void* px = _rg6_ReadImage_(src, &rw, &rh, 0, 0);
        ASSERT_NE(px, nullptr) << c.name << " " << _rg6_GetLastError_();
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        const auto* p = static_cast<const uint8_t*>(px);
        for (uint32_t i = 0; i < w * h * 3; ++i) {
            // The pixels come back as 3 bytes each with no row padding, 45 in all. For the
            // two-level file byte 10 belongs to pixel 3, which is set, so 255 is expected.
            const uint8_t want = c.exact ? rgb[i] : (bw[i / 3] ? 255 : 0);
            ASSERT_EQ(p[i], want) << c.name << " byte " << i;
        }
        GlobalFree(px);
        // There is no seek before this second read: the reader has to find the image again from
        // the same open source.
        void* bmp = _rg6_ReadImageToHBITMAP_(src, nullptr, nullptr);
        ASSERT_NE(bmp, nullptr) << c.name << " " << _rg6_GetLastError_();
        BITMAP info{};
        ASSERT_NE(GetObjectA(static_cast<HBITMAP>(bmp), sizeof info, &info), 0);
        EXPECT_EQ(uint32_t(info.bmWidth), w);
        DeleteObject(static_cast<HBITMAP>(bmp));
        _rg6_CloseSource_(src);
        DeleteFileA(path.c_str());
    }
}
