// PSD reading and writing, cross-checked with PIL and ImageMagick both ways,
// the resource section, thumbnails, the copy with new resources and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../jpeg/tests/jpeg_test_util.h"
#include "core/io.h"
#include "core/platform.h"
#include "core/thread_state.h"
#include "rastergem.h"
#include "tests/tool_files.h"

using namespace jpegtest;

namespace {

// Checks the PSD reader, writer, thumbnail query and resource copy against an outside script,
// ImageMagick and hand-patched files. The tests go through ReadPsd and WritePsd, which turn the
// manager-based exports into plain byte vectors, so a written file can go straight back into the
// reader or be altered at a known offset. The fixture calls _rg6_ThreadExit around each test.
// State does carry over inside a test: the error code is that of the last call, and the output
// resource block applies to later writes until it is set again.
class Psd : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

std::string Tool(const std::string& args) { return Shell(rgtest::ScriptIn(RG_TOOL_DIR, "psd_tool.py") + " " + args); }

struct Read {
    Bytes pixels;
    uint32_t width = 0, height = 0, code = 0;
    bool got = false;
};

// Keeps got apart from code because a read can return a buffer and still report an error, as the
// PackBits case below expects. The error is fetched straight after the read, before another
// library call could change it.
Read ReadPsd(const Bytes& file, uint32_t depth, uint32_t flags = 0, uint8_t* palette = nullptr, size_t bytesPerPixel = 0)
{
    Read r;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    void* buf = _rg6_ReadPSD(&src, &r.width, &r.height, depth, palette, flags);
    r.code = _rg6_GetLastError();
    if (!buf) return r;
    r.got = true;
    // A packed DIB has a header and padding, so its size is taken from the block itself. Other
    // results are counted from the depth unless bytesPerPixel overrides it: CMYK kept with flag 4
    // is asked for at depth 24 but has 4 bytes a pixel, so 5 x 3 pixels give 60 bytes, not 45.
    const size_t n = (flags & 2) ? size_t(Rastergem::plat::GlobalBlockSize(buf))
                                 : size_t(r.width) * r.height * (bytesPerPixel ? bytesPerPixel : depth / 8);
    r.pixels.assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + n);
    Rastergem::plat::GlobalFreeBlock(buf);
    return r;
}

// A failed write gives an empty vector, which callers can test for because a written file has at
// least a header.
Bytes WritePsd(const void* px, uint32_t w, uint32_t h, uint32_t depth, uint32_t stride, const uint8_t* palette = nullptr,
               uint32_t flags = 0)
{
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    if (!_rg6_WritePSD(&d, px, w, h, depth, stride, palette, flags)) return {};
    return Bytes(d.Data(), d.Data() + d.HighWater());
}

// The first byte is widened before the shift, since 0x80 or more shifted by 24 would not fit a
// signed int. The caller must make sure that four bytes exist at the offset.
uint32_t BE32(const Bytes& b, size_t o) { return uint32_t(b[o]) << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3]; }

// One image resource as stored in a block.
Bytes Resource(uint16_t id, const Bytes& data)
{
    // The two zero bytes after the id are an empty name, padded to an even length.
    Bytes r = {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), 0, 0};
    const uint32_t n = uint32_t(data.size());
    r.insert(r.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    r.insert(r.end(), data.begin(), data.end());
    // The pad byte is not counted in the stored length. The 33-byte thumbnail below is stored with
    // length 33 but takes 34 bytes, 46 with the 12 bytes in front.
    if (n & 1) r.push_back(0);
    return r;
}

}  // namespace

TEST_F(Psd, ReadsWhatImageMagickWrites)
{
    const std::string dir = TempPath("pmk");
    // Files left by an earlier run would otherwise be listed and tested too.
    Shell("rm -rf " + dir);
    Tool("make " + dir);
    const std::vector<std::string> names = rgtest::FilesWithExtension(dir, ".psd");
    // Without this check an empty directory would let the loop below pass without testing
    // anything.
    ASSERT_GE(names.size(), 6u) << "the tool script made no files";
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        // The file name carries the read parameters: depth stands between the first underscore at
        // or after position 3 and the last one, flags after the last. A name such as rgb_24_0
        // gives a = 3, b = 6, depth 24 and flags 0.
        const size_t a = n.find('_', 3), b = n.rfind('_');
        const uint32_t depth = uint32_t(std::stoul(n.substr(a + 1, b - a - 1)));
        const uint32_t flags = uint32_t(std::stoul(n.substr(b + 1)));
        const Bytes file = Load(dir + "/" + n + ".psd");
        const Bytes want = Load(dir + "/" + n + ".raw");
        uint8_t pal[1024];
        // The bytes per pixel come from the reference data: for 41 x 19 = 779 pixels, 2337 bytes
        // mean 3 a pixel.
        const Read r = ReadPsd(file, depth, flags, pal, want.size() / (41 * 19));
        ASSERT_TRUE(r.got) << r.code;
        EXPECT_EQ(r.code, 0u);
        EXPECT_EQ(r.pixels, want);
        Rastergem::CRGIO_Memory src;
        src.OpenSource(file.data(), uint32_t(file.size()));
        uint32_t w, h, bpp, mode;
        // Starts with values that no check below accepts, so the test fails if the call leaves the
        // structure alone.
        RGResolution res{-1, -1, 9};
        ASSERT_TRUE(_rg6_GetPSDDims(&src, &w, &h, &bpp, &mode, &res));
        EXPECT_TRUE(w == 41 && h == 19);
        // ImageMagick stores 1/65536 pixels per inch when it knows none: the integer part is 0 (as exiftool says).
        EXPECT_EQ(res.unit, 1u);
        EXPECT_EQ(res.x, 0.0);
        // The packed DIB gives the same colours (8-bit and RGB files).
        if (depth == 24 && flags == 0) {
            const Read dib = ReadPsd(file, 0, 2);
            ASSERT_TRUE(dib.got) << dib.code;
            // ReadPsd has already freed the block it got, and _rg6_DIBToRGB takes a global block,
            // so the copied bytes go into a new one.
            RGHGLOBAL block = Rastergem::plat::GlobalAllocZeroed(dib.pixels.size());
            std::memcpy(block, dib.pixels.data(), dib.pixels.size());
            Bytes rgb(want.size());
            EXPECT_TRUE(_rg6_DIBToRGB(block, rgb.data()));
            EXPECT_EQ(rgb, want);
            Rastergem::plat::GlobalFreeBlock(block);
        }
    }
    Shell("rm -rf " + dir);
}

TEST_F(Psd, WritesFilesPilAndImageMagickRead)
{
    // 23 pixels of 3 bytes make rows of 69 bytes, not a multiple of 4, so padding wrongly added or
    // expected would shift the pixels.
    const uint32_t w = 23, h = 11;
    Bytes grey(w * h), rgb(w * h * 3), cmyk(w * h * 4);
    std::vector<uint16_t> rgb16(w * h * 3);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 5);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + i / 9);
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = uint8_t(i * 3);
    // The first sample is 0x0102, whose two bytes differ, so the byte order can be read off the
    // file at the end of this test.
    for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = uint16_t(i * 977 + 0x0102);
    uint8_t pal[1024];
    // Palette entries are stored blue, green, red, reserved. Index 5 is blue 5, green 250, red 2,
    // and the loop below expands it to the RGB bytes 2, 250, 5.
    for (int i = 0; i < 256; ++i) pal[i * 4] = uint8_t(i), pal[i * 4 + 1] = uint8_t(255 - i), pal[i * 4 + 2] = uint8_t(i / 2), pal[i * 4 + 3] = 0;
    Bytes indexedRgb;
    for (uint8_t v : grey) indexedRgb.insert(indexedRgb.end(), {pal[v * 4 + 2], pal[v * 4 + 1], pal[v * 4]});
    Bytes bgr = rgb;
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    const Bytes rgb16le(reinterpret_cast<const uint8_t*>(rgb16.data()),
                        reinterpret_cast<const uint8_t*>(rgb16.data()) + rgb16.size() * 2);
    // Each case pairs a written file with the pixels expected from it. The BGR case passes flag 8
    // and expects the same RGB as the plain one. The 48-bit case passes w * 3 as its stride, which
    // is the number of samples in a row, where the other cases pass bytes.
    struct Case {
        Bytes file, want;
        const char* kind;
    } cases[] = {
        {WritePsd(grey.data(), w, h, 8, w), grey, "grey8"},
        {WritePsd(grey.data(), w, h, 8, w, pal), indexedRgb, "indexed8"},
        {WritePsd(rgb.data(), w, h, 24, w * 3), rgb, "rgb8"},
        {WritePsd(bgr.data(), w, h, 24, w * 3, nullptr, 8), rgb, "rgb8"},
        {WritePsd(cmyk.data(), w, h, 32, w * 4), cmyk, "cmyk8"},
        {WritePsd(rgb16.data(), w, h, 48, w * 3), rgb16le, "rgb16"},
    };
    std::string args;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty());
        // Two paths are added for each case, so half the count is the case number.
        const std::string n = std::to_string(paths.size() / 2);
        paths.push_back(TempPath("p" + n + ".psd"));
        paths.push_back(TempPath("p" + n + ".raw"));
        Save(paths[paths.size() - 2], c.file);
        Save(paths.back(), c.want);
        args += " " + paths[paths.size() - 2] + " " + paths.back() + " " + c.kind;
    }
    // The script answers one line per case in argument order, so the report also shows which case
    // failed.
    const std::string report = Tool("check" + args);
    EXPECT_EQ(report, "ok\nok\nok\nok\nok\nok\n") << report;
    for (const auto& p : paths) std::remove(p.c_str());
    // And back here, in every delivered form.
    EXPECT_EQ(ReadPsd(cases[2].file, 24).pixels, rgb);
    EXPECT_EQ(ReadPsd(cases[4].file, 24, 4, nullptr, 4).pixels, cmyk);
    EXPECT_EQ(ReadPsd(cases[5].file, 48).pixels, rgb16le);
    uint8_t p2[1024];
    const Read idx = ReadPsd(cases[1].file, 8, 0, p2);
    EXPECT_EQ(idx.pixels, grey);
    EXPECT_EQ(0, std::memcmp(p2, pal, 1024));
    // Layout: 768 bytes of colour data for the indexed file, 10 bytes of empty sections otherwise;
    // 16-bit samples big-endian.
    EXPECT_EQ(BE32(cases[1].file, 26), 768u);
    // 26 bytes of header, three empty section lengths of 4 and the compression field of 2 put the
    // first pixel at offset 40. With 23 x 11 x 3 = 759 bytes of pixels the file has 799.
    EXPECT_EQ(cases[2].file.size(), 26u + 4 + 4 + 4 + 2 + w * h * 3);
    EXPECT_EQ(cases[5].file[40], 0x01);
    EXPECT_EQ(cases[5].file[41], 0x02);
    // Bottom-up rows with flag 4.
    Bytes flipped;
    // The row counter has to be signed, or y >= 0 would hold for ever.
    for (int y = int(h) - 1; y >= 0; --y) flipped.insert(flipped.end(), rgb.begin() + y * w * 3, rgb.begin() + (y + 1) * w * 3);
    EXPECT_EQ(WritePsd(flipped.data(), w, h, 24, w * 3, nullptr, 4), cases[2].file);
}

TEST_F(Psd, DeliveredFormsAndRefusals)
{
    const uint32_t w = 5, h = 3;
    std::vector<uint16_t> rgb16(w * h * 3);
    for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = uint16_t(0x1234 + i * 0x101);
    // The patches below rely on this file having no resources: version ends at byte 5, channels at
    // 13, depth at 23 and colour mode at 25, the resource length starts at 30, compression ends at
    // 39 and pixels start at 40. Its full size is 40 + 90 = 130 bytes.
    const Bytes file16 = WritePsd(rgb16.data(), w, h, 48, w * 3);
    // High bytes at 24 bits.
    const Read r24 = ReadPsd(file16, 24);
    ASSERT_TRUE(r24.got);
    EXPECT_EQ(r24.pixels[0], rgb16[0] >> 8);
    EXPECT_EQ(ReadPsd(file16, 8).code, 47u);
    // Five-channel CMYK: four kept with flag 4, RGB from the first four without.
    Bytes cmyk(w * h * 4, 0);
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = uint8_t(100 + i);
    Bytes five = WritePsd(cmyk.data(), w, h, 32, w * 4);
    // Channels are stored as whole planes one after another, so a fifth one needs just the new
    // count and w * h more bytes at the end.
    five[13] = 5;  // channels
    Bytes extraPlane(w * h, 9);
    five.insert(five.end(), extraPlane.begin(), extraPlane.end());
    Read r = ReadPsd(five, 24, 4, nullptr, 4);
    EXPECT_EQ(r.pixels, cmyk);
    r = ReadPsd(five, 24, 0, nullptr, 3);
    ASSERT_TRUE(r.got);
    // Stored CMYK has 255 for no ink, so red is the product of the C and K bytes: 100 * 103 / 255
    // = 40.
    EXPECT_EQ(r.pixels[0], uint8_t(cmyk[0] * cmyk[3] / 255));
    // Damaged and refused files.
    Bytes bad = file16;
    bad[0] = 'X';
    EXPECT_EQ(ReadPsd(bad, 24).code, 46u);
    bad = file16;
    // Version 2 is the large document format, which this reader refuses like a wrong signature.
    bad[5] = 2;
    EXPECT_EQ(ReadPsd(bad, 24).code, 46u);
    bad = file16;
    bad[23] = 12;
    EXPECT_EQ(ReadPsd(bad, 24).code, 47u);
    bad = file16;
    bad[25] = 9;  // Lab
    EXPECT_EQ(ReadPsd(bad, 24).code, 47u);
    bad = file16;
    bad[39] = 1;  // PackBits
    EXPECT_EQ(ReadPsd(bad, 24).code, 46u);
    EXPECT_EQ(ReadPsd(bad, 48).code, 46u);
    bad = file16;
    bad[30] = 0xFF;  // a resource section of 4 GB
    EXPECT_EQ(ReadPsd(bad, 48).code, 3u);
    // Cuts the 130-byte file at 1, 8, 15 and so on up to 127, which falls in the header, the
    // section lengths and the pixels. Even the last cut, 3 bytes short, must give an error.
    for (size_t n = 1; n < file16.size(); n += 7) {
        const Read t = ReadPsd(Bytes(file16.begin(), file16.begin() + long(n)), 48);
        EXPECT_NE(t.code, 0u) << n;
    }
    // PackBits rows that run past their counts or the row: 3, and the buffer so far.
    const Bytes grey(w * h, 7);
    Bytes packed = WritePsd(grey.data(), w, h, 8, w);
    // Drops the raw pixels, which leaves the compression field as the last two bytes, ready to be
    // switched to PackBits.
    packed.resize(packed.size() - grey.size());
    packed[packed.size() - 1] = 1;  // compression
    for (uint32_t y = 0; y < h; ++y) packed.insert(packed.end(), {0, 2});
    // 0xFC is -4, a run of 5 copies and so exactly one row of 7s. In the last row 100 announces
    // 101 literal bytes where the row count allows 2 and just one follows.
    for (uint32_t y = 0; y < h; ++y) packed.insert(packed.end(), {uint8_t(y == 2 ? 100 : 0xFC), 7});
    uint8_t pal[1024];
    r = ReadPsd(packed, 8, 0, pal, 1);
    EXPECT_TRUE(r.got);
    EXPECT_EQ(r.code, 3u);
    EXPECT_EQ(r.pixels[0], 7);
}

TEST_F(Psd, CmykBuffersFollowEachFormatsOwnConvention)
{
    // PSD keeps CMYK as Photoshop stores it (255 = no ink), TIFF as ink amounts (0 = no ink): one
    // buffer means opposite inks in the two writers, and the header says so. ImageMagick, reading
    // both files as ink amounts, sees the buffer in the TIFF and its complement in the PSD.
    const uint32_t w = 5, h = 3;
    Bytes cmyk(w * h * 4);
    // No byte equals its own complement, since 255 is odd, so a mixed-up convention shows in each
    // sample.
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = uint8_t(i * 17 + 3);
    Bytes inverted(cmyk);
    for (auto& v : inverted) v = uint8_t(255 - v);
    const std::string psd = TempPath("conv.psd"), tif = TempPath("conv.tif"), raw = TempPath("conv.cmyk");
    Save(psd, WritePsd(cmyk.data(), w, h, 32, w * 4));
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    ASSERT_GT(_rg6_WriteTIFF(&d, cmyk.data(), w, h, 32, w * 4, nullptr, 1, nullptr, 0x10), 0u);
    Save(tif, Bytes(d.Data(), d.Data() + d.HighWater()));
    for (const auto& [file, expect] : {std::pair{tif, cmyk}, std::pair{psd, inverted}}) {
        // The error stream is joined to the output, so a mere warning from ImageMagick fails the
        // test as well.
        ASSERT_EQ(Shell("convert " + file + " -depth 8 cmyk:" + raw + " 2>&1"), "") << file;
        EXPECT_EQ(Load(raw), expect) << file;
    }
    // Each format's own read gives its buffer back.
    EXPECT_EQ(ReadPsd(Load(psd), 24, 4, nullptr, 4).pixels, cmyk);
    Rastergem::CRGIO_Memory src;
    const Bytes tiffFile = Load(tif);
    src.OpenSource(tiffFile.data(), uint32_t(tiffFile.size()));
    uint32_t tw = 0, th = 0;
    void* back = _rg6_ReadTIFF(&src, &tw, &th, 32, nullptr, 0, 0x04);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(back), static_cast<uint8_t*>(back) + cmyk.size()), cmyk);
    Rastergem::plat::GlobalFreeBlock(back);
    for (const std::string& f : {psd, tif, raw}) std::remove(f.c_str());
}

TEST_F(Psd, ResourcesThumbnailAndCopy)
{
    // Resolution 300 x 300, horizontal unit 1, vertical unit 2; a thumbnail resource.
    const Bytes resolution = {0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0x01, 0x2C, 0, 0, 0, 2, 0, 1};
    // The 28-byte header says format 1, 4 x 2 pixels, 12 bytes a row, 24 bytes unpacked, 5 bytes
    // compressed, 24 bits and 1 plane. The data is no real picture, just a JPEG start and end
    // marker and one more byte that makes the length odd, so the padding is tested too.
    Bytes thumb = {0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 24, 0, 0, 0, 5, 0, 24, 0, 1};
    thumb.insert(thumb.end(), {0xFF, 0xD8, 0xFF, 0xD9, 0x00});
    Bytes block = Resource(1005, resolution);
    const Bytes t = Resource(1036, thumb);
    block.insert(block.end(), t.begin(), t.end());
    // The block is set apart from the write: the writer puts in whatever was set last, so it has
    // to come before WritePsd.
    _rg6_SetPSDOutputResourceBlock(block.data(), uint32_t(block.size()));
    const Bytes grey(6 * 4, 50);
    const Bytes file = WritePsd(grey.data(), 6, 4, 8, 6);
    EXPECT_EQ(BE32(file, 30), block.size());
    Rastergem::CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    uint32_t w, h, bpp, mode;
    RGResolution res{};
    ASSERT_TRUE(_rg6_GetPSDDims(&src, &w, &h, &bpp, &mode, &res));
    EXPECT_EQ(res.x, 300.0);
    // Unit 2 is pixels per centimetre, yet one unit is reported for both axes: 300 / 2.54 =
    // 118.11, and the whole part is expected.
    EXPECT_EQ(res.y, 118.0);
    EXPECT_EQ(res.unit, 1u);
    // The source is opened again before each call, so that reading starts at the first byte and
    // not where the last call stopped.
    src.OpenSource(file.data(), uint32_t(file.size()));
    RGPsdThumbnail info{};
    RGHGLOBAL jpeg = _rg6_GetPSDThumbnail(&src, &info, 0);
    ASSERT_NE(jpeg, nullptr) << _rg6_GetLastError();
    EXPECT_EQ(info.rgbOrder, 1u);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.compressedSize, 5u);
    EXPECT_EQ(static_cast<uint8_t*>(jpeg)[1], 0xD8);
    Rastergem::plat::GlobalFreeBlock(jpeg);
    // exiftool sees the resolution resource.
    if (HaveTool("exiftool")) {
        const std::string path = TempPath("r.psd");
        Save(path, file);
        EXPECT_NE(Shell("exiftool -s -XResolution -DisplayedUnitsX " + path).find("300"), std::string::npos);
        std::remove(path.c_str());
    }
    // A new resource section; everything else byte for byte.
    const Bytes other = Resource(1028, {0x1C, 2, 120, 0, 3, 'S', 'e', 'a'});
    _rg6_SetPSDOutputResourceBlock(other.data(), uint32_t(other.size()));
    src.OpenSource(file.data(), uint32_t(file.size()));
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    ASSERT_TRUE(_rg6_CopyPSDWithNewResources(&src, &d, 0));
    const Bytes copy(d.Data(), d.Data() + d.HighWater());
    // The first 30 bytes are the header and the empty colour section, then comes the new length.
    // The old block has 28 + 46 = 74 bytes and the new one 20, so the unchanged rest starts at 108
    // in the file and at 54 in the copy.
    EXPECT_EQ(Bytes(copy.begin(), copy.begin() + 30), Bytes(file.begin(), file.begin() + 30));
    EXPECT_EQ(BE32(copy, 30), other.size());
    EXPECT_EQ(Bytes(copy.begin() + 34 + long(other.size()), copy.end()), Bytes(file.begin() + 34 + long(block.size()), file.end()));
    // Without resources: 72 for the thumbnail, the resolution record untouched.
    _rg6_SetPSDOutputResourceBlock(nullptr, 0);
    const Bytes bare = WritePsd(grey.data(), 6, 4, 8, 6);
    src.OpenSource(bare.data(), uint32_t(bare.size()));
    EXPECT_EQ(_rg6_GetPSDThumbnail(&src, &info, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 72u);
    src.OpenSource(bare.data(), uint32_t(bare.size()));
    // These values must survive the call, which shows that a file without a resolution resource
    // does not overwrite them.
    res = RGResolution{1, 2, 3};
    ASSERT_TRUE(_rg6_GetPSDDims(&src, &w, &h, &bpp, &mode, &res));
    EXPECT_TRUE(res.x == 1 && res.y == 2 && res.unit == 3);
    EXPECT_EQ(bpp, 8u);
    EXPECT_EQ(mode, 1u);
}
