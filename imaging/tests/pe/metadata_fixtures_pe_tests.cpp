// Rastergem60 loaded by name on files that PIL, exiftool and tiffcp wrote: animated
// GIF colours, PNG texts after the image, IPTC in TIFF tag 33723 and binary datasets,
// TIFF alpha, a profile handed over as bytes and EXIF without its thumbnail.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test loads the library and frees it again, leaving no thread record behind.
HMODULE gLib = nullptr;

template <class Fn>
Fn Fetch(const char* name)
{
    // Without a loaded library every lookup gives null, which the helpers below test before they
    // call.
    return gLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gLib, name))) : nullptr;
}

// An expression and not a declaration, so it can stand in an if with its own variable, as in the
// Source destructor. Each use looks the name up again.
#define RG_FN(name) Fetch<decltype(&name)>(#name)

Bytes Fixture(const char* name)
{
    // A null module means the running executable, so the fixtures are resources linked into the
    // test program. An unknown name gives an empty vector.
    HRSRC r = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!r) return {};
    // Resource memory stays with the module and needs no release; the bytes are copied out of it.
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, r)));
    return p ? Bytes(p, p + SizeofResource(nullptr, r)) : Bytes{};
}

// A memory source over the bytes, closed when it goes.
struct Source {
    explicit Source(const Bytes& b)
    {
        auto open = RG_FN(_rg6_OpenMemorySource);
        // Only the address and size are handed over, so callers declare the vector before the
        // Source, which makes it outlive the source. io stays null when the function is not found.
        io = open ? open(b.data(), uint32_t(b.size())) : nullptr;
    }
    ~Source()
    {
        // Needs the library still loaded. That holds because each Source is local to a test body,
        // which ends before TearDown frees the module.
        if (auto close = RG_FN(_rg6_CloseSource); close && io) close(io);
    }
    RGManager io = nullptr;
};

// The bytes a writer puts into a file destination in the temporary folder.
template <class Write>
Bytes WrittenFile(const char* name, Write&& write)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + name;
    auto open = RG_FN(_rg6_OpenFileDest);
    auto close = RG_FN(_rg6_CloseDest);
    // Any failure to open gives an empty vector, and write is then never called.
    if (!open || !close) return {};
    RGManager d = open(path.c_str(), 0);
    if (!d) return {};
    write(d);
    // Closed before the file is read back, so that the destination has finished with it.
    close(d);
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        // Reads in pieces of up to 4096 bytes and stops at the first read that yields none.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    DeleteFileA(path.c_str());
    return b;
}

// Copies n bytes out of a block the library returned and frees the block, so h must not be used
// again until another call has refilled it.
Bytes Take(RGHGLOBAL h, uint32_t n)
{
    Bytes b(static_cast<uint8_t*>(h), static_cast<uint8_t*>(h) + n);
    GlobalFree(h);
    return b;
}

class RastergemPeMetadata : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLib = LoadLibraryA("Rastergem60");
        // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
        // TearDown checks for null.
        ASSERT_NE(gLib, nullptr) << GetLastError();
    }
    void TearDown() override
    {
        if (!gLib) return;
        // Must come before FreeLibrary, while the library's code is still mapped.
        if (auto threadExit = RG_FN(_rg6_ThreadExit)) threadExit();
        FreeLibrary(gLib);
        gLib = nullptr;
    }
};

}  // namespace

TEST_F(RastergemPeMetadata, GifFrameWithoutLocalTableUsesTheGlobalOne)
{
    const Bytes gif = Fixture("LOCAL_GIF");
    ASSERT_FALSE(gif.empty());
    auto readAll = RG_FN(_rg6_ReadMultiFrameGIF);
    auto frame = RG_FN(_rg6_GetGIFFrame);
    ASSERT_TRUE(readAll && frame);
    Source s(gif);
    uint32_t count, sw, sh, loops, bg, reserved;
    std::vector<RGPaletteEntry> global(256);
    // GetGIFFrame below takes an index and no source: it draws on what this call left in the
    // library, so this has to run first.
    ASSERT_TRUE(readAll(s.io, &count, &sw, &sh, &loops, &bg, &reserved, reinterpret_cast<void*>(global.data())));
    ASSERT_EQ(count, 3u);
    // Index 1 is lime in the global table, blue in frame 1's own.
    const uint8_t want[3][3] = {{0, 255, 0}, {0, 0, 255}, {0, 255, 0}};
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t* px = nullptr;
        uint32_t w, h, l, t, d, disp, ui, lp, ti, il;
        std::vector<RGPaletteEntry> pal(256);
        ASSERT_TRUE(frame(i, &px, &w, &h, &l, &t, &d, &disp, &ui, &lp, &ti, &il, reinterpret_cast<void*>(pal.data())));
        EXPECT_EQ(lp, i == 1 ? 1u : 0u) << i;
        // Every frame starts with the same index 1, so a difference in colour can come only from
        // the palette returned with it.
        ASSERT_EQ(px[0], 1);
        EXPECT_EQ(pal[1].red, want[i][0]) << i;
        EXPECT_EQ(pal[1].green, want[i][1]) << i;
        EXPECT_EQ(pal[1].blue, want[i][2]) << i;
    }
    auto init = RG_FN(_rg6_AnimatedGIFRenderInit);
    auto next = RG_FN(_rg6_AnimatedGIFRenderNextFrame);
    auto destroy = RG_FN(_rg6_DestroyAnimatedGIFRender);
    ASSERT_TRUE(init && next && destroy);
    // The first source has already been read through, so the renderer gets a new one over the same
    // bytes.
    Source s2(gif);
    uint32_t w = 0, h = 0, delay = 0;
    RGGifRenderer r = init(s2.io, &w, &h);
    ASSERT_NE(r, nullptr);
    Bytes rgba(size_t(w) * h * 4);
    for (uint32_t i = 0; i < 3; ++i) {
        // The one buffer is passed for each frame in turn, and its first pixel must show the
        // colour the palettes gave above.
        next(r, rgba.data(), &delay, 0);
        EXPECT_EQ(rgba[0], want[i][0]) << i;
        EXPECT_EQ(rgba[1], want[i][1]) << i;
        EXPECT_EQ(rgba[2], want[i][2]) << i;
    }
    destroy(r);
}

TEST_F(RastergemPeMetadata, PngTextsAfterTheImageDataAreRead)
{
    auto read = RG_FN(_rg6_PNGReadPNGText);
    auto count = RG_FN(_rg6_GetPNGInputTextCount);
    auto get = RG_FN(_rg6_GetPNGInputText);
    ASSERT_TRUE(read && count && get);
    const Bytes png = Fixture("LATE_XMP_PNG");
    Source s(png);
    ASSERT_TRUE(read(s.io, 0));
    ASSERT_EQ(count(), 2u);
    RGHGLOBAL key = nullptr, text = nullptr;
    uint32_t compressed = 0;
    // Index 1 is the second and last of the two texts.
    ASSERT_TRUE(get(1, &key, &text, &compressed));
    EXPECT_STREQ(static_cast<char*>(key), "XML:com.adobe.xmp");
    EXPECT_NE(std::string(static_cast<char*>(text)).find("Quay at dusk"), std::string::npos);
    GlobalFree(key);
    GlobalFree(text);
}

TEST_F(RastergemPeMetadata, IptcFromTiffTagAndBinaryDatasetsTravelWhole)
{
    auto init = RG_FN(_rg6_IPTCInitialize);
    auto tag = RG_FN(_rg6_IPTCGetTag);
    auto release = RG_FN(_rg6_IPTCRelease);
    auto writerInit = RG_FN(_rg6_IPTCWriteInit);
    auto copy = RG_FN(_rg6_IPTCCopyTagsFromInputToOutput);
    auto exportBlock = RG_FN(_rg6_IPTCExport);
    auto writerDestroy = RG_FN(_rg6_IPTCWriteDestroy);
    auto setTag = RG_FN(_rg6_SetTIFFBinaryTag);
    auto getTag = RG_FN(_rg6_GetTIFFBinaryTag);
    auto writeTiff = RG_FN(_rg6_WriteTIFF);
    ASSERT_TRUE(init && tag && release && writerInit && copy && exportBlock && writerDestroy && setTag && getTag &&
                writeTiff);
    // The same checks run on little-endian and big-endian TIFF and on JPEG, so byte order and
    // container must not change the result.
    for (const char* name : {"IPTC_LE_TIF", "IPTC_BE_TIF", "IPTC_JPG"}) {
        SCOPED_TRACE(name);
        const Bytes file = Fixture(name);
        Source s(file);
        RGIptcReader r = init(s.io, 0, 0);
        ASSERT_NE(r, nullptr);
        RGHGLOBAL h = nullptr;
        uint32_t n = 0;
        ASSERT_TRUE(tag(r, 2, 0, 0, &h, &n));
        ASSERT_NE(h, nullptr);
        // The value begins with a zero byte, so code that treated it as a C string would return
        // nothing; the length has to carry it.
        EXPECT_EQ(Take(h, n), (Bytes{0, 4}));
        // Copied to a writer by length: the record version keeps its two bytes.
        RGIptcWriter w = writerInit();
        ASSERT_TRUE(copy(w, r));
        ASSERT_TRUE(exportBlock(w, &h, &n, 7));
        const Bytes bare = Take(h, n);
        ASSERT_GE(bare.size(), 7u);
        // An IPTC dataset is the marker 0x1C, record 2, dataset 0, the length 0, 2 in big-endian
        // order, then the two data bytes 0, 4.
        EXPECT_EQ(Bytes(bare.begin(), bare.begin() + 7), (Bytes{0x1C, 2, 0, 0, 2, 0, 4}));
        writerDestroy(w);
        release(r);
        if (std::string(name) == "IPTC_JPG") continue;
        // Written back into tag 33723 and read from there again.
        setTag(33723, bare.data(), uint32_t(bare.size()));
        const uint8_t rgb[4 * 2 * 3] = {};
        const Bytes written = WrittenFile("rg_pe_iptc.tif", [&](RGManager d) {
            EXPECT_GT(writeTiff(d, rgb, 4, 2, 24, 12, nullptr, 1, nullptr, 0), 0u);
        });
        setTag(33723, nullptr, 0);
        Source again(written);
        ASSERT_TRUE(getTag(again.io, 0, 33723, &h, &n));
        const Bytes back = Take(h, n);
        // The tag may come back longer than what was written, so only the leading bytes are
        // compared, and this check keeps that range inside back.
        ASSERT_GE(back.size(), bare.size());
        EXPECT_EQ(Bytes(back.begin(), back.begin() + bare.size()), bare);
    }
}

TEST_F(RastergemPeMetadata, TiffAlphaIsUnassociatedAndRoundTrips)
{
    auto read = RG_FN(_rg6_ReadTIFF);
    auto write = RG_FN(_rg6_WriteTIFF);
    ASSERT_TRUE(read && write);
    const Bytes file = Fixture("RGBA_TIF"), want = Fixture("RGBA_RAW");
    // 4 x 3 pixels of four bytes, 48 in all; this size also sets how much is copied from the
    // decoded images below.
    ASSERT_EQ(want.size(), 4u * 3 * 4);
    Source s(file);
    uint32_t w = 0, h = 0;
    void* px = read(s.io, &w, &h, 32, nullptr, 0, 0);
    ASSERT_NE(px, nullptr);
    const Bytes first(static_cast<uint8_t*>(px), static_cast<uint8_t*>(px) + want.size());
    GlobalFree(px);
    EXPECT_EQ(first, want);
    // Rows are w * 4 = 16 bytes. Multiplying colour by alpha on either the way out or the way in
    // would alter partly transparent pixels and fail the second comparison.
    const Bytes written = WrittenFile("rg_pe_alpha.tif", [&](RGManager d) {
        EXPECT_GT(write(d, first.data(), w, h, 32, w * 4, nullptr, 1, nullptr, 0), 0u);
    });
    Source again(written);
    px = read(again.io, &w, &h, 32, nullptr, 0, 0);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(px), static_cast<uint8_t*>(px) + want.size()), want);
    GlobalFree(px);
}

TEST_F(RastergemPeMetadata, ProfileBytesAndExifWithoutThumbnail)
{
    auto profile = RG_FN(_rg6_GetICCProfile);
    ASSERT_TRUE(profile);
    const Bytes jpg = Fixture("ODD_ICC_JPG");
    Source s(jpg);
    RGHGLOBAL h = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(profile(s.io, 0, &h, &n, 0));
    // The profile must match the separate raw fixture byte for byte, including its length.
    EXPECT_EQ(Take(h, n), Fixture("ODD_ICC"));

    auto create = RG_FN(_rg6_EXIFCreateReader);
    auto fromBytes = RG_FN(_rg6_EXIFCreateReaderFromByteArray);
    auto getData = RG_FN(_rg6_EXIFGetTagData);
    auto destroyReader = RG_FN(_rg6_EXIFDestroyReader);
    auto createWriter = RG_FN(_rg6_EXIFCreateWriter);
    auto copyTags = RG_FN(_rg6_EXIFCopyTagsToWriter);
    auto writeTags = RG_FN(_rg6_EXIFWriteTags);
    auto destroyWriter = RG_FN(_rg6_EXIFDestroyWriter);
    ASSERT_TRUE(create && fromBytes && getData && destroyReader && createWriter && copyTags && writeTags &&
                destroyWriter);
    // Read as the standalone programs read (flags 0: no thumbnail): the new block names none.
    const Bytes camera = Fixture("THUMB_JPG");
    for (const uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        Source c(camera);
        RGExifReader r = create(c.io, 0, flags);
        ASSERT_NE(r, nullptr);
        RGExifWriter w = createWriter(0);
        ASSERT_TRUE(copyTags(w, r));
        RGHGLOBAL block = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(writeTags(w, &block, &size));
        RGExifReader back = fromBytes(block, size, 0);
        ASSERT_NE(back, nullptr);
        uint32_t type = 0, bytes = 0;
        RGHGLOBAL value = nullptr;
        // Tag 513 holds the offset of the JPEG thumbnail. It may exist in the new block only if
        // the camera file was read with flags 1.
        const bool hasOffset = getData(back, 513, 8, &type, &value, &bytes);
        if (value) GlobalFree(value);
        EXPECT_EQ(hasOffset, flags == 1);
        // The reader goes before the block it was made from, and the writer before the reader its
        // tags were copied from.
        destroyReader(back);
        GlobalFree(block);
        destroyWriter(w);
        destroyReader(r);
    }
}
