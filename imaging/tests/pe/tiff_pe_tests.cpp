// Rastergem60 loaded by name: TIFF files written and read through file
// managers, tags passed as Windows variable arguments, a tag as an OLE VARIANT,
// GeoTIFF coordinates and a compressed buffer, as the standalone programs use them.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Fetch reads this handle. The test sets it first and its Unload guard resets it, so the function
// pointers are fetched and used only in between.
HMODULE gTiffLib = nullptr;

template <class Fn>
Fn Fetch(const char* name)
{
    // GetProcAddress returns one generic function type, so the address passes through void* to the
    // wanted one. An unloaded library or a missing export gives null.
    return gTiffLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gTiffLib, name))) : nullptr;
}

// Declares a local pointer named like the export plus an underscore. decltype takes the type from
// rastergem.h without calling or linking the function, so a changed declaration there reaches this
// test by itself.
#define RG_TIFF_FN(name) auto name##_ = Fetch<decltype(&name)>(#name)

std::string TempFile(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

}  // namespace

TEST(RastergemPeTiff, WritesAndReadsTiffFilesTagsAndKeys)
{
    gTiffLib = LoadLibraryA("Rastergem60");
    ASSERT_NE(gTiffLib, nullptr) << GetLastError();
    // A failed ASSERT returns from the test at once; this guard frees the library on each such
    // exit. It is declared after the load check, so it never frees a null handle.
    struct Unload {
        ~Unload()
        {
            FreeLibrary(gTiffLib);
            gTiffLib = nullptr;
        }
    } unload;
    RG_TIFF_FN(_rg6_OpenFileDest);
    RG_TIFF_FN(_rg6_OpenFileSource);
    RG_TIFF_FN(_rg6_CloseDest);
    RG_TIFF_FN(_rg6_CloseSource);
    RG_TIFF_FN(_rg6_GetLastError);
    RG_TIFF_FN(_rg6_WriteTIFF);
    RG_TIFF_FN(_rg6_ReadTIFF);
    RG_TIFF_FN(_rg6_GetTIFFDims);
    RG_TIFF_FN(_rg6_GetTIFFPageCount);
    RG_TIFF_FN(_rg6_CreateTIFFWriter_TW);
    RG_TIFF_FN(_rg6_InitializeTIFFWriter_TW);
    RG_TIFF_FN(_rg6_SetTIFFTag_TW);
    RG_TIFF_FN(_rg6_WriteTIFF_TW);
    RG_TIFF_FN(_rg6_WriteDirectory_TW);
    RG_TIFF_FN(_rg6_DestroyTIFFWriter_TW);
    RG_TIFF_FN(_rg6_CreateTIFFReader_TR);
    RG_TIFF_FN(_rg6_GetTIFFTag_TR);
    RG_TIFF_FN(_rg6_DestroyTIFFReader_TR);
    RG_TIFF_FN(_rg6_GetTIFFTag);
    RG_TIFF_FN(_rg6_SetTIFFSoftwareString);
    RG_TIFF_FN(_rg6_GeoTIFFCreateReader);
    RG_TIFF_FN(_rg6_GeoTIFFTranslateCoordinates);
    RG_TIFF_FN(_rg6_DestroyGEOTIFFReader);
    RG_TIFF_FN(_rg6_ZDeflateBuffer);
    RG_TIFF_FN(_rg6_ZInflateBuffer);
    ASSERT_TRUE(_rg6_OpenFileDest_ && _rg6_WriteTIFF_ && _rg6_ReadTIFF_ && _rg6_GetTIFFTag_TR_ && _rg6_SetTIFFTag_TW_ &&
                _rg6_GetTIFFTag_ && _rg6_GeoTIFFCreateReader_ && _rg6_ZDeflateBuffer_ && _rg6_GetLastError_);

    const uint32_t W = 33, H = 17;
    std::vector<uint8_t> rgb(W * H * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + i / 5);
    std::vector<uint16_t> wide(W * H * 3);
    // 2311 is odd, so the 1683 samples are distinct modulo 65536; sample 29, for example, is 67019
    // - 65536 = 1483.
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint16_t(i * 2311);

    // One-shot write and read of an LZW file with a software text.
    const std::string path = TempFile("rg_pe_tiff.tif");
    _rg6_SetTIFFSoftwareString_("Wine darkroom");
    RGManager dest = _rg6_OpenFileDest_(path.c_str(), 0);
    ASSERT_NE(dest, nullptr);
    const RGResolution res{240, 240, 2};
    EXPECT_GT(_rg6_WriteTIFF_(dest, rgb.data(), W, H, 24, W * 3, nullptr, 5, &res, 0x40), 0u);
    EXPECT_EQ(_rg6_GetLastError_(), 0u);
    _rg6_CloseDest_(dest);
    RGManager src = _rg6_OpenFileSource_(path.c_str());
    ASSERT_NE(src, nullptr);
    uint32_t w = 0, h = 0, depth = 0;
    RGResolution got{};
    ASSERT_TRUE(_rg6_GetTIFFDims_(src, 0, &w, &h, &depth, &got));
    EXPECT_EQ(w, W);
    EXPECT_EQ(depth, 24u);
    EXPECT_EQ(got.x, 240.0);
    RGPaletteEntry palette[256];
    auto* px = static_cast<uint8_t*>(_rg6_ReadTIFF_(src, &w, &h, 24, palette, 0, 0));
    ASSERT_NE(px, nullptr) << _rg6_GetLastError_();
    // A row is 33 * 3 = 99 bytes: comparing all 1683 bytes passes only if the rows come back
    // tightly packed, not padded to 100.
    EXPECT_EQ(std::memcmp(px, rgb.data(), rgb.size()), 0);
    GlobalFree(px);
    // The Software tag as a VARIANT holding a BSTR from OLE Automation.
    // OLE Automation's own functions judge and free it.
    HMODULE ole = LoadLibraryA("oleaut32");
    ASSERT_NE(ole, nullptr);
    auto sysStringLen = reinterpret_cast<UINT(WINAPI*)(BSTR)>(reinterpret_cast<void*>(GetProcAddress(ole, "SysStringLen")));
    auto variantClear =
        reinterpret_cast<HRESULT(WINAPI*)(VARIANT*)>(reinterpret_cast<void*>(GetProcAddress(ole, "VariantClear")));
    ASSERT_TRUE(sysStringLen && variantClear);
    VARIANT v;
    std::memset(&v, 0, sizeof v);
    ASSERT_TRUE(_rg6_GetTIFFTag_(src, 0, 305, &v));
    // This must stop the test: bstrVal is the valid member of the union only when vt is VT_BSTR.
    ASSERT_EQ(v.vt, VT_BSTR);
    // SysStringLen reads the length stored in front of a BSTR's characters, so a pointer to
    // ordinary wide text would not reliably give the expected 13.
    EXPECT_EQ(std::wstring(v.bstrVal, sysStringLen(v.bstrVal)), L"Wine darkroom");
    EXPECT_EQ(variantClear(&v), S_OK);
    FreeLibrary(ole);
    _rg6_CloseSource_(src);

    // Two pages through the writer object, with tags passed as variable arguments (a double among them).
    dest = _rg6_OpenFileDest_(path.c_str(), 0);
    RGTiffWriter tw = _rg6_CreateTIFFWriter_TW_(dest, 0);
    ASSERT_NE(tw, nullptr);
    // Raster point (0, 0) is tied to model point (500, 800) at 2 units a pixel; the coordinate
    // check near the end rests on these values.
    const double scale[3] = {2, 2, 0}, tie[6] = {0, 0, 0, 500, 800, 0};
    const uint16_t keys[8] = {1, 1, 0, 1, 1024, 0, 1, 2};
    ASSERT_TRUE(_rg6_InitializeTIFFWriter_TW_(tw, W, H, 48, nullptr, 8, nullptr, 0));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW_(tw, 286, 0, 1.75));                 // XPosition: a double
    ASSERT_TRUE(_rg6_SetTIFFTag_TW_(tw, 269, 0, "first page"));         // DocumentName: a text
    // A counted tag takes the count and then the pointer. The compiler cannot check variable
    // arguments, so the count must match the array length.
    ASSERT_TRUE(_rg6_SetTIFFTag_TW_(tw, 33550, 0, 3, scale));           // counted doubles
    ASSERT_TRUE(_rg6_SetTIFFTag_TW_(tw, 33922, 0, 6, tie));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW_(tw, 34735, 0, 8, keys));
    EXPECT_GT(_rg6_WriteTIFF_TW_(tw, wide.data(), W * 6, 0), 0u);       // bytes at 48 bits
    ASSERT_TRUE(_rg6_WriteDirectory_TW_(tw));
    ASSERT_TRUE(_rg6_InitializeTIFFWriter_TW_(tw, W, H, 24, nullptr, 1, nullptr, 0));
    EXPECT_GT(_rg6_WriteTIFF_TW_(tw, rgb.data(), W * 3, 0), 0u);
    // The second page gets no _rg6_WriteDirectory_TW call of its own; the page count of 2 below
    // shows that it is in the file all the same. The writer goes before the manager it was created
    // on.
    ASSERT_TRUE(_rg6_DestroyTIFFWriter_TW_(tw));
    _rg6_CloseDest_(dest);

    src = _rg6_OpenFileSource_(path.c_str());
    EXPECT_EQ(_rg6_GetTIFFPageCount_(src), 2u);
    auto* px48 = static_cast<uint8_t*>(_rg6_ReadTIFF_(src, &w, &h, 48, palette, 0, 0));
    ASSERT_NE(px48, nullptr);
    EXPECT_EQ(std::memcmp(px48, wide.data(), wide.size() * 2), 0);
    GlobalFree(px48);
    RGTiffReader tr = _rg6_CreateTIFFReader_TR_(src, 0, 0);
    ASSERT_NE(tr, nullptr);
    uint32_t width = 0;
    // The value is stored through an untyped argument, so the variable needs the type the reader
    // writes: set from a double, the tag comes back as a float. 1.75 is exact in both.
    float xpos = 0;
    char* name = nullptr;
    EXPECT_EQ(_rg6_GetTIFFTag_TR_(tr, 256, 0, &width), 1);
    EXPECT_EQ(width, W);
    EXPECT_EQ(_rg6_GetTIFFTag_TR_(tr, 286, 0, &xpos), 1);
    EXPECT_EQ(xpos, 1.75f);
    EXPECT_EQ(_rg6_GetTIFFTag_TR_(tr, 269, 0, &name), 1);
    EXPECT_STREQ(name, "first page");
    RGGeoTiffReader g = _rg6_GeoTIFFCreateReader_(tr);
    ASSERT_NE(g, nullptr);
    double x = 10, y = 5;
    ASSERT_TRUE(_rg6_GeoTIFFTranslateCoordinates_(g, &x, &y, 1));
    // 500 + 10 * 2 = 520 and 800 - 5 * 2 = 790: model y falls as the raster row grows. The call
    // has overwritten x and y in place.
    EXPECT_DOUBLE_EQ(x, 520);
    EXPECT_DOUBLE_EQ(y, 790);
    EXPECT_TRUE(_rg6_DestroyGEOTIFFReader_(g));
    EXPECT_TRUE(_rg6_DestroyTIFFReader_TR_(tr, 0));
    _rg6_CloseSource_(src);
    DeleteFileA(path.c_str());

    // A compressed buffer round trip.
    std::vector<uint8_t> z(rgb.size() + 64), back(rgb.size());
    const uint32_t n = _rg6_ZDeflateBuffer_(rgb.data(), uint32_t(rgb.size()), z.data(), uint32_t(z.size()), 9, 0);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(_rg6_ZInflateBuffer_(z.data(), n, back.data(), uint32_t(back.size()), 0), rgb.size());
    EXPECT_EQ(back, rgb);
}
